/*
 * The acoustic-emission page binds its form once, then on every timer tick shows the gap and crash
 * levels and compares whether it measures with whether the device is in manual mode, starting the
 * noise cycle again when the two differ. The active set is taken from the status record on every
 * tick, and a change of set selects that set on the device and reloads the thresholds and full
 * scales. Each call that can show an alarm runs that alarm's event loop, so the page may be
 * destroyed inside it; a QPointer is checked after every such call.
 */
#include "r7ktdashae.h"

#include <QPointer>
#include <QTimer>

#include "bargraphwithmarkers.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "widgetutils.h"

namespace {

constexpr std::uint8_t kGapItem = 9;
constexpr std::uint8_t kCrashItem = 10;
constexpr std::int32_t kGapThresholdItem = 79;
constexpr std::int32_t kCrashThresholdItem = 80;
constexpr std::int32_t kProgramSetCommand = 16;
// Unit code of the AE channel that means decibel.
constexpr std::uint32_t kUnitDecibel = 9;

// Puts the set number in bits 16 to 23 of the item index, for example set 3 gives 0x00030000.
constexpr std::uint32_t setWord(int set) { return (static_cast<std::uint32_t>(set) & 0xFFu) << 16; }

}  // namespace

r7ktDashAe::r7ktDashAe(int pageKind, QWidget* parent) : r7ktDashAeCycle(pageKind, parent) {}

bool r7ktDashAe::enterDash() {
  // No timer yet means the form has never been bound. Setting m_shownSet to -1 makes the first
  // tick that gets a status record set up the bargraphs.
  if (pageTimer() == nullptr) {
    m_shownSet = -1;
    latch();
    bindWidgets(readMeasureUnit(kGapItem));
  }
  // A page that is already refreshing is not started twice, so re-entering sends no second cycle
  // start.
  if (isRunning()) return true;
  QPointer<r7ktDashAe> self(this);
  if (!startNoiseMeasure() || !self) return false;
  // The values are shown at once instead of after the first timer period. onTimerAe may itself
  // start the cycle and show an alarm, hence the second check.
  onTimerAe();
  if (!self) return false;
  startTimer();
  return true;
}

void r7ktDashAe::leaveDash() {
  if (!isRunning()) return;
  // The stop uses the same cycle argument as the start, derived from the data version.
  const std::uint32_t version = dataVersion();
  stopTimer();
  // Out of manual mode the device runs no noise cycle to stop.
  if (deviceState() == kManualState) noiseStop(noiseArgument(version));
}

void r7ktDashAe::bindWidgets(std::uint32_t aeUnit) {
  // The decibel unit takes one icon index and every other unit takes the other.
  const QString icon = WidgetUtils::getUnitIconPath(aeUnit == kUnitDecibel ? 5 : 12, 0, 0);
  m_gapValue = bind<mwAdvValue>("GapValue");
  setupValue(m_gapValue, icon);
  m_crashValue = bind<mwAdvValue>("CrashValue");
  setupValue(m_crashValue, icon);
  m_gapBar = bind<mwBargraphWithMarkers>("GapBargraph");
  m_crashBar = bind<mwBargraphWithMarkers>("CrashBargraph");
  if (m_gapBar != nullptr) {
    m_gapBar->setLabelVisible(false);
    m_gapBar->bargraph()->setBarColor(QColor(QStringLiteral("#126699")));
  }
  if (m_crashBar != nullptr) {
    m_crashBar->setLabelVisible(false);
    m_crashBar->bargraph()->setBarColor(QColor(QStringLiteral("#F39200")));
  }
  // The timer is made last, and its existence marks the form as bound for later entries.
  makeTimer(SLOT(onTimerAe()));
}

bool r7ktDashAe::startNoiseMeasure() {
  if (deviceState() != kManualState) {
    // Clearing the flag makes onTimerAe start the cycle on the first tick after the device enters
    // manual mode.
    m_measuring = false;
    return true;
  }
  const std::uint32_t version = dataVersion();
  // Set before the result is known: a refused start leaves the flag matching manual mode, so later
  // ticks do not retry it while the device stays there.
  m_measuring = true;
  return noiseStart(noiseArgument(version), noiseStarted(version));
}

void r7ktDashAe::setupBargraphs(int set) {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  // Command 16 selects the set on the device, and latch() then reads that set's data. The
  // thresholds are in thousandths, so a threshold of 2500 puts the marker at 2.5.
  dev.command(kProgramSetCommand, static_cast<std::uint32_t>(set) & 0xFFu, 0, 0, 0);
  latch();
  const auto gapThr = static_cast<std::int32_t>(dataItem(kGapThresholdItem, setWord(set)));
  const auto crashThr = static_cast<std::int32_t>(dataItem(kCrashThresholdItem, setWord(set)));
  m_gapFullScale = r7ktDashAeFullScale(gapThr);
  m_crashFullScale = r7ktDashAeFullScale(crashThr);
  if (m_gapBar != nullptr) {
    m_gapBar->bargraph()->setMarker(QStringLiteral("G"), gapThr / 1000.0);
    // Ticks are placed every fifth of the full scale.
    m_gapBar->bargraph()->setScale(0.0, m_gapFullScale, m_gapFullScale / 5.0);
  }
  if (m_crashBar != nullptr) {
    m_crashBar->bargraph()->setMarker(QStringLiteral("C"), crashThr / 1000.0);
    m_crashBar->bargraph()->setScale(0.0, m_crashFullScale, m_crashFullScale / 5.0);
  }
}

void r7ktDashAe::onTimerAe() {
  const std::uint32_t state = deviceState();
  // Both directions land here. If the device entered manual mode, the cycle is started. If it
  // left, startNoiseMeasure only clears the flag and returns true.
  if (m_measuring != (state == kManualState)) {
    // The timer rests while a refused start shows its alarm, so that the
    // alarm's own event loop runs no second start.
    QTimer* timer = pageTimer();
    const bool ticking = timer != nullptr && timer->isActive();
    if (ticking) timer->stop();
    QPointer<r7ktDashAe> self(this);
    const bool started = startNoiseMeasure();
    if (!self) return;
    // Refused: the page stands still until it is left.
    if (!started) return;
    // The timer restarts only if it was ticking before, so a call from refresh() or from enterDash
    // before startTimer() starts no timer.
    if (ticking) timer->start();
  }

  const R7ZZSrvCliMeasS gap = measured(kGapItem);
  const R7ZZSrvCliMeasS crash = measured(kCrashItem);
  R7ZZServerI_StatusRecS rec{};
  if (statusRecord(rec)) {
    // The set is in the low four bits of word 0. The set is reselected only when it changes,
    // because setupBargraphs sends a command.
    const int set = static_cast<int>(rec.uWord[0] & 0x0Fu);
    if (set != m_shownSet) {
      m_shownSet = set;
      setupBargraphs(set);
    }
  }

  struct Channel {
    mwAdvValue* value;
    mwBargraphWithMarkers* bar;
    const R7ZZSrvCliMeasS& rec;
    int otherwise;
  } channels[] = {{m_gapValue, m_gapBar, gap, 2}, {m_crashValue, m_crashBar, crash, 3}};
  for (const Channel& c : channels) {
    // The bar takes the number parsed back from the shown text, so the bar and the number agree to
    // one decimal.
    const QString t = valueText(c.rec.iValue, 1);
    showValue(c.value, c.rec.iValue, 1);
    // Markers (" INV ", "+OVR+") and levels of 0 or below leave the bar empty.
    if (c.bar != nullptr) c.bar->bargraph()->setValue(c.rec.iValue > 0 ? t.toDouble() : 0.0);
    // The state combines the channel's status with the device state. The last value is 2 for gap
    // and 3 for crash.
    showState(c.value, r7ktDashAeState(c.rec.uStat, state, c.otherwise));
  }
}
