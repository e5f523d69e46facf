#include "r7ktdashgrap.h"

#include <QLabel>
#include <algorithm>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include "clickabledynamiclabel.h"
#include "guscope.h"
#include "mwadvvalue.h"
#include "mwqvxbutton.h"
#include "mwselector.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

constexpr std::uint8_t kGapItem = 9;
constexpr std::uint8_t kCrashItem = 10;
constexpr std::int32_t kGapThresholdItem = 79;
constexpr std::int32_t kCrashThresholdItem = 80;
constexpr std::int32_t kGapThresholdCode = 47;
constexpr std::int32_t kCrashThresholdCode = 48;
constexpr std::int32_t kSelectSetCode = 16;
constexpr std::int32_t kDecimationCode = 120;
constexpr std::int32_t kGetImageRequest = 20;
constexpr std::int32_t kStoreSetRequest = 23;

// Thresholds: thousandths of the shown unit, one decimal, 0.0 .. 99.9.
constexpr int kScale = 1000;
constexpr std::int32_t kThresholdMax = 99900;

// Unit code of the AE channel that means decibel.
constexpr std::uint32_t kUnitDecibel = 9;

const char* const kTimeBaseKey = "grap/tbaseAE1";

const std::uint8_t kDecimation[r7ktDashGrap::kTimeBases] = {2, 4, 10, 20, 40};
const char* const kSuffix[r7ktDashGrap::kTimeBases] = {" 0.100 s/div", " 0.200 s/div", " 0.500 s/div",
                                                       " 1.000 s/div", " 2.000 s/div"};
// The time base a setting outside the table stands for.
constexpr unsigned kDefaultTimeBase = 2;

constexpr std::uint32_t setWord(std::uint8_t set) { return static_cast<std::uint32_t>(set) << 16; }

}  // namespace

r7ktDashGrap::r7ktDashGrap(int pageKind, QWidget* parent) : r7ktDashAeCycle(pageKind, parent) {}

std::uint8_t r7ktDashGrap::decimation(unsigned index) {
  return kDecimation[index < kTimeBases ? index : kDefaultTimeBase];
}

QString r7ktDashGrap::timeBaseSuffix(unsigned index) {
  return QLatin1String(kSuffix[index < kTimeBases ? index : kDefaultTimeBase]);
}

bool r7ktDashGrap::enterDash() {
  QPointer<r7ktDashGrap> self(this);
  if (pageTimer() == nullptr) {
    m_lastSet = -1;
    m_gapMax = 0;
    m_crashMax = 0;
    m_storePending = 0;
    latch();
    bindWidgets(readMeasureUnit(kGapItem));
  }
  // A time base chosen while the page was covered goes out now; devices of
  // protocol 2 or less have no time base, and the choice stays pending.
  if (dataVersion() > 2 && m_tbaseChanged) {
    sendTimeBase(m_tbaseIndex);
    m_tbaseChanged = false;
  }
  if (isRunning()) return true;
  return startScope();
}

bool r7ktDashGrap::startScope() {
  QPointer<r7ktDashGrap> self(this);
  const bool resume = m_stoppedByRefusal;
  m_stoppedByRefusal = false;
  if (!startNoiseMeasure()) {
    if (self) stoppedByRefusal();
    return false;
  }
  if (!self) return false;
  clearMeasureBuffer();
  monitor(true);
  m_monitorOn = true;
  // A picture paused by a refusal runs again with the page.
  if (resume && m_scope != nullptr) m_scope->setRun(true);
  pause(r7ktdash::kAeMonitorSettleMs);
  onTimerGrap();
  if (!self) return false;
  // The first refresh may have met a refused start itself.
  if (m_stoppedByRefusal) return false;
  startTimer();
  if (pageTimer() != nullptr) pageTimer()->setInterval(static_cast<int>(r7ktdash::kAeScopePeriodMs));
  return true;
}

void r7ktDashGrap::stoppedByRefusal() {
  // The page stops as when it is left (the failed start has stopped the
  // cycle again; the monitor is released), and the scope shows itself
  // paused: its run button, or the next entry, starts the page again.
  stopTimer();
  if (m_monitorOn) {
    monitor(false);
    m_monitorOn = false;
  }
  m_stoppedByRefusal = true;
  if (m_scope != nullptr) m_scope->setRun(false);
}

void r7ktDashGrap::scopeRunChanged(bool run) {
  // On a running page the button only freezes the picture; a page the
  // device's refusal stopped starts again from it.
  if (!run || isRunning() || !m_stoppedByRefusal) return;
  startScope();
}

void r7ktDashGrap::leaveDash() {
  // The next page's latch would discard a threshold change not yet stored.
  if (m_storePending != 0) storeThresholds();
  m_stoppedByRefusal = false;
  if (!isRunning()) return;
  const std::uint32_t protocol = dataVersion();
  stopTimer();
  monitor(false);
  m_monitorOn = false;
  if (deviceState() == kManualState) noiseStop(noiseArgument(protocol));
}

void r7ktDashGrap::bindWidgets(std::uint32_t aeUnit) {
  const int unit = aeUnit == kUnitDecibel ? 5 : 12;
  const QString maxIcon = QStringLiteral(":/IMAGES/images/units/max_caps.svg");
  m_gapValueMax = bind<mwAdvValue>("GapValueMax");
  m_gapValue = bind<mwAdvValue>("GapValue");
  m_crashValueMax = bind<mwAdvValue>("CrashValueMax");
  m_crashValue = bind<mwAdvValue>("CrashValue");
  for (mwAdvValue* w : {m_gapValueMax, m_crashValueMax}) {
    if (w == nullptr) continue;
    w->setLabelPos(QvxWidget::LabelBottom);
    w->setFunctBtnVisible(false);
  }
  for (mwAdvValue* w : {m_gapValue, m_crashValue}) {
    if (w == nullptr) continue;
    w->setLabelVisible(false);
    w->setFunctBtnVisible(false);
  }
  for (mwAdvValue* w : {m_gapValue, m_crashValue})
    if (w != nullptr) w->setUnitIcon(WidgetUtils::getUnitIconPath(unit, 0, 0));
  for (mwAdvValue* w : {m_gapValueMax, m_crashValueMax})
    if (w != nullptr) w->setUnitIcon(maxIcon);

  m_scope = bind<GuScope>("Grap");
  if (m_scope != nullptr) {
    m_scope->setLabelVisible(false);
    connect(m_scope, SIGNAL(scopeLabelCustomSIGN()), this, SLOT(TBaseLabelClicked()));
    connect(m_scope, SIGNAL(runChanged(bool)), this, SLOT(scopeRunChanged(bool)));
  }
  m_resetMax = bind<mwQvxButton>("ResetMax");
  if (m_resetMax != nullptr) {
    m_resetMax->setLabelVisible(false);
    QvxButton* b = m_resetMax->button();
    b->setOnText(text("ST_RESET"));
    b->setOffText(text("ST_RESET"));
    b->setOnColor(WidgetStyles::getPrimaryColor());
    b->setOffColor(WidgetStyles::getPrimaryColor());
    b->setFrameThickness(0);
    connect(m_resetMax, SIGNAL(clicked()), this, SLOT(resetMax()));
  }
  m_gapThreshold = bind<mwSelector>("GapThreshold");
  m_crashThreshold = bind<mwSelector>("CrashThreshold");
  for (mwSelector* w : {m_gapThreshold, m_crashThreshold}) {
    if (w == nullptr) continue;
    w->setLabelPos(QvxWidget::LabelBottom);
    Selector* s = w->selector();
    s->setType(Selector::SelectorNumber);
    // One decimal, arrows step by 0.1.
    s->dDecimals = 1.0;
    s->dStepDigit = 0.0;
    const char* slot = w == m_gapThreshold ? SLOT(gapThrChanged()) : SLOT(crashThrChanged());
    connect(s, SIGNAL(LeftSIGN()), this, slot);
    connect(s, SIGNAL(RightSIGN()), this, slot);
    connect(s, SIGNAL(CenterSIGN()), this, slot);
  }
  makeTimer(SLOT(onTimerGrap()));
}

bool r7ktDashGrap::startNoiseMeasure() {
  if (deviceState() != kManualState) {
    // Outside manual mode the device measures on its own; the set and its
    // thresholds are read again once it is back.
    m_cycleActive = false;
    m_lastSet = -1;
    return true;
  }
  const std::uint32_t protocol = dataVersion();
  m_cycleActive = true;
  return noiseStart(noiseArgument(protocol), noiseStarted(protocol));
}

void r7ktDashGrap::restartScope() {
  monitor(false);
  clearMeasureBuffer();
  monitor(true);
  pause(r7ktdash::kAeMonitorSettleMs);
}

void r7ktDashGrap::resetMax() {
  m_gapMax = 0;
  m_crashMax = 0;
  restartScope();
}

void r7ktDashGrap::TBaseLabelClicked() { emit TBaseLabelClickedSIGN(); }

void r7ktDashGrap::TBaseListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  {
    SettingsXml settings(settingsFilePath());
    settings.setValue(QLatin1String(kTimeBaseKey), index.row());
  }
  m_tbaseIndex = static_cast<std::uint8_t>(index.row());
  m_tbaseChanged = true;
}

void r7ktDashGrap::sendTimeBase(unsigned index) {
  r7ktDashDevice().command(kDecimationCode, 0, decimation(index), 0, 0);
  if (m_scope != nullptr) m_scope->setScopeLabel(text("ST_TIMEBASE") + timeBaseSuffix(index), Qt::AlignCenter);
}

void r7ktDashGrap::gapThrChanged() { thresholdChanged(m_gapThreshold, kGapThresholdItem, kGapThresholdCode); }

void r7ktDashGrap::crashThrChanged() {
  thresholdChanged(m_crashThreshold, kCrashThresholdItem, kCrashThresholdCode);
}

void r7ktDashGrap::thresholdChanged(mwSelector* selector, int item, int code) {
  if (selector == nullptr) return;
  QLabel* label = selector->selector()->valueLabel();
  QString entered = label->text();
  std::int32_t value = 0;
  if (valueRangeCheck(entered, kScale, 1, 0, kThresholdMax, &value) < 0) {
    // Beyond the limits: the nearer limit is written, and shown.
    value = value < 0 ? 0 : kThresholdMax;
    label->setText(valueText(value, 1));
  }
  const std::uint32_t index = setWord(m_recordSet);
  if (static_cast<std::int32_t>(dataItem(item, index)) == value) return;
  r7ktDashDeviceI& dev = r7ktDashDevice();
  dev.command(code, index, static_cast<std::uint32_t>(value), 0, 0);
  dev.request(kGetImageRequest);
  // Stored a few seconds after the last change; the next refresh reads the
  // set's thresholds back.
  m_storePending = 1;
  m_lastSet = -1;
  m_thresholdTime = dev.msTick();
}

void r7ktDashGrap::storeThresholds() {
  r7ktDashDevice().request(kStoreSetRequest);
  m_storePending = 0;
}

void r7ktDashGrap::showNoCurrentValues() {
  showValue(m_gapValue, r7ktDashNoValue, 1);
  showValue(m_crashValue, r7ktDashNoValue, 1);
}

void r7ktDashGrap::onTimerGrap() {
  // An alarm box shown by a refresh runs an event loop in which the timer
  // would start the next refresh inside this one.
  if (m_inRefresh) return;
  QPointer<r7ktDashGrap> self(this);
  m_inRefresh = true;
  struct Reset {
    QPointer<r7ktDashGrap> page;
    ~Reset() {
      if (page) page->m_inRefresh = false;
    }
  } reset{self};
  r7ktDashDeviceI& dev = r7ktDashDevice();

  // Cycle follow-up: start cycle 7 when the device has come to manual mode.
  const std::uint32_t state = deviceState();
  if (m_cycleActive != (state == kManualState)) {
    const bool ok = startNoiseMeasure();
    if (!self) return;
    if (!ok) {
      // No value that could pass for a live one is left on the page.
      stoppedByRefusal();
      showNoCurrentValues();
      showState(m_gapValue, 0);
      showState(m_crashValue, 0);
      return;
    }
  }

  // Program-set follow-up: the set's thresholds and the time base.
  R7ZZServerI_StatusRecS rec;
  statusRecord(rec);
  const std::uint8_t set = static_cast<std::uint8_t>(rec.uWord[0] & 0x0Fu);
  if (set != m_lastSet) {
    if (m_lastSet != -1 && state != kManualState) restartScope();
    m_lastSet = set;
    dev.command(kSelectSetCode, set, 0, 0, 0);
    m_recordSet = set;
    const std::int32_t gapThr = static_cast<std::int32_t>(dataItem(kGapThresholdItem, setWord(set)));
    const std::int32_t crashThr = static_cast<std::int32_t>(dataItem(kCrashThresholdItem, setWord(set)));
    if (m_scope != nullptr) {
      m_scope->scope()->setTraceThresholdsValues(0, {gapThr / 1000.0});
      m_scope->scope()->setTraceThresholdsValues(1, {crashThr / 1000.0});
    }
    if (m_gapThreshold != nullptr) m_gapThreshold->selector()->valueLabel()->setText(valueText(gapThr, 1));
    if (m_crashThreshold != nullptr) m_crashThreshold->selector()->valueLabel()->setText(valueText(crashThr, 1));
    if (dataVersion() > 2) {
      const SettingsXml settings(settingsFilePath());
      m_tbaseIndex = static_cast<std::uint8_t>(settings.value(QLatin1String(kTimeBaseKey)).toUInt() & 0xFFu);
      sendTimeBase(m_tbaseIndex);
      if (m_scope != nullptr) m_scope->showScopeLabel(true);
    }
  }

  // The samples since the last refresh, oldest first.
  R7ZZServerI_ScopeRecS gap{};
  R7ZZServerI_ScopeRecS crash{};
  if (!dev.scopeFifoRead(0, kGapItem, kCrashItem, &gap, &crash)) gap.uCount = 0;
  const int n = std::min<int>(gap.uCount, R7ZZ_SRVCLI_SCOPE_ENTRIES);
  const bool run = m_scope == nullptr || m_scope->bRun;

  if (run && n == 0) {
    m_restartPending = true;
    showNoCurrentValues();
  } else if (run) {
    QVector<double> gapPoints, crashPoints;
    gapPoints.reserve(2 * n);
    crashPoints.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
      const R7ZZSrvCliScopeEntS& g = gap.sEntry[i];
      const R7ZZSrvCliScopeEntS& c = crash.sEntry[i];
      // In the shown unit, not cut to whole units: a sample above a
      // threshold line is drawn above it.
      gapPoints << g.iVal1 / 1000.0 << g.iVal0 / 1000.0;
      crashPoints << c.iVal1 / 1000.0 << c.iVal0 / 1000.0;
      m_gapMax = std::max(m_gapMax, g.iVal1);
      m_crashMax = std::max(m_crashMax, c.iVal1);
    }
    if (m_scope != nullptr) {
      m_scope->scope()->appendTraceValues(0, gapPoints);
      m_scope->scope()->appendTraceValues(1, crashPoints);
    }
  }
  if (!run || n > 0) {
    showValue(m_gapValueMax, m_gapMax, 1);
    showValue(m_crashValueMax, m_crashMax, 1);
  }
  if (run && n > 0) {
    showValue(m_gapValue, gap.sEntry[n - 1].iVal1, 1);
    showValue(m_crashValue, crash.sEntry[n - 1].iVal1, 1);
    if (m_restartPending) {
      m_restartPending = false;
      restartScope();
    }
  }
  if (run) {
    const R7ZZSrvCliMeasS gapRec = measured(kGapItem);
    const R7ZZSrvCliMeasS crashRec = measured(kCrashItem);
    showState(m_gapValue, r7ktDashAeState(gapRec.uStat, state, 2));
    showState(m_crashValue, r7ktDashAeState(crashRec.uStat, state, 3));
  }

  // A threshold change is stored once no further change came for a while,
  // also while the picture is frozen.
  if (m_storePending == 1 && dev.msTick() - m_thresholdTime >= r7ktdash::kAeThresholdStoreDelayMs) {
    storeThresholds();
    restartScope();
  }
}
