/*
 * Implements the shared page protocol and its helpers. cycleEnter binds the form once, on the
 * first entry in manual mode: it latches data, reads the measure unit, calls bindWidgets and makes
 * a timer. It then starts the device cycle and, for specs that ask for it, waits on the setup
 * status. startTimer and stopTimer set m_running, which makes a repeated enter answer true and a
 * repeated leave do nothing. The readers turn a failed device call into 0 or a no-value record
 * rather than stale data.
 */
#include "r7ktdashbase.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariant>
#include <QtDebug>

#include "clickabledynamiclabel.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "r7zzguiutils.h"
#include "widgetutils.h"

namespace {

constexpr std::uint32_t kManualState = 12;
constexpr std::int32_t kCycleCommand = 24;
constexpr std::int32_t kLatchRequest = 19;
constexpr std::int32_t kMeasureUnitItem = 63;
constexpr std::int32_t kSetupStatusItem = 112;

}  // namespace

r7ktDashBase::r7ktDashBase(int pageKind, QWidget* parent) : DashboardViewer(pageKind, parent) {}

r7ktDashBase::~r7ktDashBase() = default;

bool r7ktDashBase::cycleEnter(const CycleSpec& spec) {
  // Checked before binding, so the form's widgets are bound only on an entry made in manual mode.
  if (deviceState() != kManualState) return false;
  if (m_timer == nullptr) {
    // The latch comes first so that the measure unit read next, which picks the vibration icon in
    // bindWidgets, comes from a fresh data image.
    latch();
    bindWidgets(readMeasureUnit(3));
    // A page that made no timer of its own still gets one, so that it is
    // bound once only.
    if (m_timer == nullptr) makeTimer(nullptr);
  }
  // Stops a second start command when enterDash is called on a page that already runs.
  if (m_running) return true;

  bool started = sendCycle(spec, true) == R7ZZSRVI_OK;
  if (started && spec.awaitsSetupStatus) started = waitSetupStatus(spec.setupStatus);
  if (!started) {
    // The stop is sent even when the start command itself failed, so that a start the device half
    // took does not go on running.
    sendCycle(spec, false);
    showFailure(spec.failTextId);
    return false;
  }
  // Values show at once instead of after the first refresh period.
  refresh();
  startTimer();
  return true;
}

void r7ktDashBase::cycleLeave(const CycleSpec& spec) {
  // A page that never started, or has already left, sends no stop command.
  if (!m_running) return;
  stopTimer();
  sendCycle(spec, false);
}

std::uint32_t r7ktDashBase::latch() { return r7ktDashDevice().request(kLatchRequest); }

std::uint32_t r7ktDashBase::readMeasureUnit(int subIndex) {
  // The sub-index is cut to 8 bits and moved to byte 1: sub-index 3 gives index word 0x300.
  return dataItem(kMeasureUnitItem, (static_cast<std::uint32_t>(subIndex) & 0xFFu) << 8);
}

void r7ktDashBase::makeTimer(const char* slot) {
  if (m_timer != nullptr) return;
  // Parented to the page, so it is deleted with it; a non-null m_timer is what cycleEnter takes as
  // already bound.
  m_timer = new QTimer(this);
  if (slot != nullptr) connect(m_timer, SIGNAL(timeout()), this, slot);
}

void r7ktDashBase::startTimer() {
  if (m_timer != nullptr) m_timer->start(static_cast<int>(r7ktdash::kRefreshPeriodMs));
  // The page counts as running even without a timer.
  m_running = true;
}

void r7ktDashBase::stopTimer() {
  if (m_timer != nullptr) m_timer->stop();
  m_running = false;
}

std::uint32_t r7ktDashBase::sendCycle(const CycleSpec& spec, bool start) {
  return r7ktDashDevice().command(kCycleCommand, r7ktDashCycleWord(spec.cycle), spec.argument, 0, start ? 1u : 0u);
}

bool r7ktDashBase::waitSetupStatus(std::uint32_t expected) {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  const std::uint32_t start = dev.msTick();
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
  while (dev.msTick() - start < r7ktdash::kSetupStatusWaitMs) {
    const std::uint32_t s = setupStatus();
    if (s == expected) return true;
    // Any value other than idle or the expected one ends the wait at once with false.
    if (s != r7ktDashSetupIdle) return false;
    dev.sleepMs(r7ktdash::kSetupStatusPollMs);
  }
  // Still idle after the whole wait counts as started.
  return true;
}

std::uint32_t r7ktDashBase::setupStatus() {
  std::uint32_t v = 0;
  // A read that fails answers 0, which the wait treats like a status not yet set.
  if (r7ktDashDevice().statGet(kSetupStatusItem, &v) != R7ZZSRVI_OK) return 0;
  return v;
}

std::uint32_t r7ktDashBase::deviceState() { return r7ktDashDevice().devStateGet(0); }

bool r7ktDashBase::statusRecord(R7ZZServerI_StatusRecS& rec) {
  // Zeroed before and after the call, so a failed read never leaves partly filled fields.
  rec = R7ZZServerI_StatusRecS{};
  if (r7ktDashDevice().statusRecGet(0, &rec)) return true;
  rec = R7ZZServerI_StatusRecS{};
  return false;
}

std::uint32_t r7ktDashBase::dataItem(std::int32_t item, std::uint32_t index) {
  std::uint32_t v = 0;
  if (r7ktDashDevice().dataGet(item, index, 0, 0, 0, &v) != R7ZZSRVI_OK) return 0;
  return v;
}

R7ZZSrvCliMeasS r7ktDashBase::measured(std::uint8_t item) {
  R7ZZSrvCliMeasS rec{0, r7ktDashNoValue};
  // A failed read may have written into rec, so the no-value record is set again.
  if (!r7ktDashDevice().measValueGet(0, item, &rec)) rec = R7ZZSrvCliMeasS{0, r7ktDashNoValue};
  return rec;
}

void r7ktDashBase::pause(std::uint32_t ms) { r7ktDashDevice().sleepMs(ms); }

void r7ktDashBase::showFailure(const char* textId) { showMessageBox(messageError, text(textId), this, -1); }

QString r7ktDashBase::text(const char* textId) const {
  return QCoreApplication::translate(metaObject()->className(), textId);
}

void r7ktDashBase::setupValue(mwAdvValue* w, const QString& iconPath) {
  if (w == nullptr) return;
  w->setLabelPos(QvxWidget::LabelBottom);
  w->setFunctBtnVisible(false);
  w->setUnitIcon(iconPath);
}

QString r7ktDashBase::vibIconPath(std::uint32_t vibUnit) {
  return vibUnit == 4 ? WidgetUtils::getUnitIconPath(4, 3, 0) : WidgetUtils::getUnitIconPath(2, 6, 0);
}

QString r7ktDashBase::speedIconPath() { return WidgetUtils::getUnitIconPath(30, 0, 0); }

QString r7ktDashBase::phaseIconPath() { return WidgetUtils::getUnitIconPath(10, 0, 0); }

QString r7ktDashBase::valueText(std::int32_t raw, int decimals) {
  QString t;
  valueFormat(raw, 1000, static_cast<uint8_t>(decimals), t);
  return t;
}

void r7ktDashBase::showValue(mwAdvValue* w, std::int32_t raw, int decimals) {
  if (w == nullptr) return;
  w->advValue()->valueLabel()->setText(valueText(raw, decimals));
}

void r7ktDashBase::showValueAlt(mwAdvValue* w, std::int32_t raw, int decimals) {
  if (w == nullptr) return;
  QString t;
  valueFormatAlt(raw, 1000, static_cast<uint8_t>(decimals), t);
  w->advValue()->valueLabel()->setText(t);
}

void r7ktDashBase::showState(mwAdvValue* w, int state) {
  if (w == nullptr) return;
  w->advValue()->setStatusValue(static_cast<AdvValue::AdvValStatusValueE>(state));
}

void r7ktDashBase::showGauge(mwAnalogGauge* w, std::int32_t raw) {
  if (w == nullptr) return;
  // Markers clear the gauge; any other value is scaled by 1000, so 12500 shows 12.5.
  if (raw == rawNoValue || raw == rawUnderRange || raw == rawOverRange)
    w->gauge()->clearGaugeValue();
  else
    w->gauge()->setGaugeValue(raw / 1000.0);
}

void r7ktDashBase::applyCaption(QWidget* w) {
  auto* q = qobject_cast<QvxWidget*>(w);
  const QVariant id = w->property("labelId");
  // The caption is set only on a QvxWidget that has a labelId property; other widgets keep their
  // own.
  if (q != nullptr && id.isValid()) q->setLabel(WidgetUtils::trId(id.toString()));
}

void r7ktDashBase::warnMissing(const char* objectName) const {
  qWarning("%s: the form has no widget \"%s\" of the expected class", metaObject()->className(), objectName);
}
