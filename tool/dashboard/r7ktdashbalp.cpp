#include "r7ktdashbalp.h"

#include <QRect>
#include <QVariant>

#include "mwadvvalue.h"
#include "mwbalweightproc.h"
#include "mwqvxbutton.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"

namespace {

constexpr std::uint32_t kManualState = 12;
constexpr std::uint32_t kNotDelivered = 0xFFFFFFFFu;  // the device has not given the value yet
constexpr std::uint32_t kNone = 0x80000000u;          // no value (trial not done)

// Status and data items.
constexpr std::int32_t kCurrentSetItem = 59;
constexpr std::int32_t kDataVersionItem = 94;
constexpr std::int32_t kWeightDirItem = 64;
constexpr std::int32_t kSetWeightDirItem = 65;
constexpr std::int32_t kDefaultSpeedItem = 68;
constexpr std::int32_t kL1Item = 76;
constexpr std::int32_t kL2Item = 77;
constexpr std::int32_t kSpeedItem = 96;
constexpr std::int32_t kRefAngle1Item = 99;
constexpr std::int32_t kRefAngle2Item = 101;
constexpr std::int32_t kOutAngle1Item = 103;
constexpr std::int32_t kOutAngle2Item = 104;

// Commands and requests.
constexpr std::int32_t kWeightCycleCommand = 9;
constexpr std::int32_t kStepCommand = 10;
constexpr std::int32_t kStoreTrialCommand = 11;
constexpr std::int32_t kRefAngle1Command = 99;
constexpr std::int32_t kRefAngle2Command = 101;
constexpr std::int32_t kReferenceRequest = 21;

r7ktDashBase::CycleSpec trialWeightCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 8;
  s.failTextId = "ST_BALANCE_FAIL";
  return s;
}

// A device angle in thousandths of a degree as the widget takes it (tenths);
// a value the device did not give stays the no-value marker.
std::int32_t tenths(std::uint32_t raw) {
  if (raw == kNone || raw == kNotDelivered) return r7ktBalpMissing;
  return static_cast<std::int32_t>(raw) / 100;
}

// Item of the set in use (set in byte 2) with a sub-index.
std::uint32_t setIndex(std::uint32_t set, int subIndex = 0) {
  return ((set & 0xFFu) << 16) | ((static_cast<std::uint32_t>(subIndex) & 0xFFu) << 8);
}

bool settingOn(const SettingsXml& s, const char* key) {
  const QVariant v = s.value(QLatin1String(key));
  return v.isValid() ? v.toBool() : true;
}

}  // namespace

r7ktDashBalp::r7ktDashBalp(bool showPhase, int pageKind, QWidget* parent)
    : r7ktDashBase(pageKind, parent), m_showPhase(showPhase) {
  for (BalpSummaryT& r : m_summary)
    for (std::int32_t& v : r.iValue) v = r7ktBalpMissing;
}

// --- The device --------------------------------------------------------------

std::uint32_t r7ktDashBalp::stat(std::int32_t item) {
  std::uint32_t v = 0;
  if (r7ktDashDevice().statGet(item, &v) != R7ZZSRVI_OK) return 0;
  return v;
}

std::uint32_t r7ktDashBalp::trialItem(std::int32_t item, int trial) {
  std::uint32_t v = 0;
  if (r7ktDashDevice().dataGet(item, (static_cast<std::uint32_t>(trial) & 0xFFu) << 8, 0, 0, 0, &v) != R7ZZSRVI_OK)
    return kNotDelivered;
  return v;
}

bool r7ktDashBalp::pollTrialValue(const std::function<bool()>& pass) {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  const std::uint32_t start = dev.msTick();
  bool done = false;
  while (dev.msTick() - start < r7ktdash::kTrialValueWaitMs) {
    done = pass();
    if (done) break;
    dev.sleepMs(r7ktdash::kTrialValuePollMs);
  }
  return done;
}

std::uint32_t r7ktDashBalp::commandWord(std::int32_t code, int byte1, std::uint32_t word4) {
  return r7ktDashDevice().command(code, (static_cast<std::uint32_t>(byte1) & 0xFFu) << 8, 0, 0, word4);
}

// --- Entry and leave ---------------------------------------------------------

bool r7ktDashBalp::enterDash() {
  SettingsXml settings(settingsFilePath());
  if (deviceState() != kManualState) return false;
  // The procedure runs in the limits mode only: a set with a default speed
  // balances at that speed instead.
  const std::uint32_t set = stat(kCurrentSetItem) & 0x0Fu;
  if (dataItem(kDefaultSpeedItem, setIndex(set)) != kNone) return false;
  m_dataVersion = static_cast<int>(stat(kDataVersionItem));
  latch();
  if (pageTimer() == nullptr) bindWidgets(readMeasureUnit(3));

  if (m_proc != nullptr) {
    std::uint32_t dirs = 0;
    if (m_dataVersion > 3) {
      dirs = dataItem(kSetWeightDirItem, setIndex(set));
      if (dirs == 4) dirs = dataItem(kWeightDirItem, 0);
    } else {
      dirs = dataItem(kWeightDirItem, 0);
    }
    const bool ccw1 = dirs == 2 || dirs == 3, ccw2 = dirs == 1 || dirs == 3;
    m_proc->setDirections(ccw1 ? mwBalWeightProcDirCcw : mwBalWeightProcDirCw,
                          ccw2 ? mwBalWeightProcDirCcw : mwBalWeightProcDirCw);
    m_proc->setGoniometerZeroUp(settings.value(QStringLiteral("balp/goniozero")).toString() != QLatin1String("right"));
  }
  if (isRunning()) return true;

  const std::uint32_t started = sendCycle(trialWeightCycle(), true);
  m_step = 0;
  m_angle1 = m_angle2 = r7ktBalpMissing;
  if (started != R7ZZSRVI_OK) {
    sendCycle(trialWeightCycle(), false);
    showFailure(trialWeightCycle().failTextId);
    return false;
  }
  rebuildProcedure();
  readWeightAngles();
  onTimerBalp();
  startTimer();
  return true;
}

void r7ktDashBalp::leaveDash() { cycleLeave(trialWeightCycle()); }

void r7ktDashBalp::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_proc = bind<mwBalWeightProc>("BalWeightProc");
  if (m_proc != nullptr) {
    m_proc->setLabelVisible(false);
    m_proc->setPhaseFirstOnResetClick(false);
  }
  m_phaValue = bind<mwAdvValue>("PhaValue");
  setupValue(m_phaValue, phaseIconPath());
  m_summaryBtn = bind<mwQvxButton>("Summary");
  m_rebalSave = bind<mwQvxButton>("RebalSave");
  const bool buttons = m_dataVersion > 3;
  if (m_summaryBtn != nullptr) {
    m_summaryBtn->setVisible(buttons);
    m_summaryBtn->setLabelVisible(false);
    QvxButton* b = m_summaryBtn->button();
    b->setOnText(text("ST_SUMMARY_PAGE_BALANCING"));
    b->setOffText(text("ST_SUMMARY_PAGE_BALANCING"));
    b->setOnColor(WidgetStyles::getPrimaryColor());
    b->setFontColor(WidgetStyles::getOnPrimaryColor());
    b->setFrameThickness(0);
    if (buttons) connect(m_summaryBtn, SIGNAL(clicked()), this, SLOT(balp_summary()));
  }
  if (m_rebalSave != nullptr) {
    m_rebalSave->setVisible(buttons);
    m_rebalSave->setLabelVisible(false);
    QvxButton* b = m_rebalSave->button();
    const char* id = m_dataVersion > 5 ? "ST_SAVE" : "ST_UPDATE_BALANCING";
    b->setOnText(text(id));
    b->setOffText(text(id));
    b->setOnColor(WidgetStyles::getStartColor());
    b->setFontColor(WidgetStyles::getOnPrimaryColor());
    b->setFrameThickness(0);
    if (buttons) connect(m_rebalSave, SIGNAL(clicked()), this, SLOT(balp_btnrebalsave()));
  }

  // The procedure widget takes the room of what is not shown: the phase
  // above it, the buttons below it.
  if (m_phaValue != nullptr) m_phaValue->setVisible(m_showPhase);
  if (m_proc != nullptr && m_phaValue != nullptr && m_summaryBtn != nullptr) {
    const QRect pha = m_phaValue->geometry(), sum = m_summaryBtn->geometry();
    const int top = m_showPhase ? pha.bottom() : pha.top() - 1;
    const int bottom = buttons ? sum.top() : sum.bottom() + 1;
    const QRect r(QPoint(0, top), QPoint(m_proc->width() - 1, bottom));
    pageViewer()->updateWidgetGeometry(QStringLiteral("BalWeightProc"), r);
    m_proc->setGeometry(r);
  }
  if (m_proc != nullptr) {
    connect(m_proc, SIGNAL(phaseInitSIGN()), this, SLOT(balp_reset()));
    connect(m_proc, SIGNAL(phaseRunSIGN()), this, SLOT(balp_start()));
  }
  makeTimer(SLOT(onTimerBalp()));
}

// --- The procedure -------------------------------------------------------------

void r7ktDashBalp::rebuildProcedure() {
  // A trial read as not delivered counts as not done when the time is up.
  bool unknown = false;
  auto done = [this, &unknown](int trial) {
    const std::uint32_t v = trialItem(kSpeedItem, trial);
    if (v == kNotDelivered) unknown = true;
    return v != kNotDelivered && v != kNone;
  };
  int step = 0, trial = m_trial, anglesOf = -1;
  auto pass = [&] {
    unknown = false;
    latch();
    anglesOf = -1;
    if (!sixTrials()) {
      // Trials 0, 1, 2, 3; the trial member stays.
      trial = m_trial;
      if (!done(0)) {
        step = 0;
      } else if (!done(1)) {
        step = 1;
      } else {
        const bool third = done(2);
        if (done(3)) {
          step = 3;
          anglesOf = 3;
        } else {
          step = 2;
          anglesOf = third ? 2 : 1;
        }
      }
    } else {
      // The last trial done, in the order 5, 3, 4, 2, 1, 0.
      step = 0;
      trial = 0;
      for (int t : {5, 3, 4, 2, 1, 0}) {
        if (!done(t)) continue;
        trial = t;
        step = t >= 3 ? 3 : t >= 1 ? 2 : 1;
        // Where the weights go after that trial.
        if (t >= 1) anglesOf = t;
        break;
      }
    }
    return !unknown;
  };
  if (!pollTrialValue(pass) && sixTrials()) {
    // Six trials: a device that never told all of them starts the
    // procedure from its beginning rather than from a trial it may not be at.
    step = 0;
    trial = 0;
    anglesOf = -1;
  }
  m_step = step;
  m_trial = trial;
  if (anglesOf >= 0) readTrialAngles(anglesOf, false);
}

void r7ktDashBalp::readTrialAngles(int trial, bool requireValues) {
  std::uint32_t a1 = kNotDelivered, a2 = kNotDelivered;
  const bool complete = pollTrialValue([&] {
    latch();
    a1 = trialItem(kOutAngle1Item, trial);
    a2 = trialItem(kOutAngle2Item, trial);
    const bool known = a1 != kNotDelivered && a2 != kNotDelivered;
    return requireValues ? known && a1 != kNone && a2 != kNone : known;
  });
  if (requireValues) {
    // Both new angles or none: a pair half old, half new would place a
    // weight wrongly.
    if (!complete) return;
    m_angle1 = tenths(a1);
    m_angle2 = tenths(a2);
    return;
  }
  // What was not read keeps the angle shown before.
  if (a1 != kNotDelivered) m_angle1 = tenths(a1);
  if (a2 != kNotDelivered) m_angle2 = tenths(a2);
}

bool r7ktDashBalp::balp_start() {
  const std::uint32_t run = commandWord(kStepCommand, m_step, 1);
  if (run != R7ZZSRVI_OK) {
    writeBalancingLog(m_trial, run);
    showStepFailure("ST_BALANCE_FAIL", run);
    return false;
  }
  if (sixTrials() && m_step == 3) commandWord(kWeightCycleCommand, 5, 1);
  const std::uint32_t stored = commandWord(kStoreTrialCommand, m_step, 1);

  int trial = 0, next = 1;
  switch (m_step) {
    case 1: trial = 1; next = 2; break;
    case 2: trial = 2; next = 2; break;
    case 3: trial = 3; next = 3; break;
    case 4: trial = 4; next = 3; break;
    case 5: trial = 5; next = 3; break;
    default: break;  // step 0 and anything above 5: the first start
  }
  // A trial the device did not store is no step of the procedure: the page
  // stays where it was, and the operator runs the step again.
  if (stored != R7ZZSRVI_OK) {
    writeBalancingLog(trial, stored);
    showStepFailure("ST_BALP_STORE_FAIL", stored);
    return false;
  }
  const bool first = m_step == 0 || m_step > 5;
  m_trial = trial;
  m_step = next;
  if (!first) readTrialAngles(trial, true);
  readWeightAngles();
  writeBalancingLog(m_trial, stored);
  return true;
}

void r7ktDashBalp::balp_btnrebalsave() {
  const int before = m_step;
  if (sixTrials()) {
    if (m_step == 2) m_step = 4;
    else if (m_step == 3) m_step = 5;
  } else {
    m_step = 3;
  }
  if (!balp_start()) m_step = before;
}

void r7ktDashBalp::balp_reset() {
  if (!showMessageBox(messageQuestion, text("ST_RESET_WB_WEIGHT"), this, -1)) return;
  // Nothing on the page moves before the device has taken the reset.
  const std::uint32_t reset = r7ktDashDevice().command(kWeightCycleCommand, 0, 0, 0, 0);
  if (reset == R7ZZSRVI_OK) {
    if (m_proc != nullptr) m_proc->setPhase(mwBalWeightProcPhase0);
    writeBalancingLog(-1, 0);
    r7ktDashDevice().command(kStoreTrialCommand, 0, 0, 0, 0);
  } else {
    showStepFailure("ST_BALP_RESET_FAIL", reset);
  }
  // The page starts again and reads the procedure back from the device:
  // after a reset that failed, it shows what the device still holds.
  m_step = 0;
  leaveDash();
  enterDash();
}

void r7ktDashBalp::showStepFailure(const char* textId, std::uint32_t result) {
  showMessageBox(messageError, text(textId), this, static_cast<int>(result));
}

// --- What the widget shows -----------------------------------------------------

bool r7ktDashBalp::readReferenceAngles(int trial, std::int32_t& angle1, std::int32_t& angle2) {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  auto reference = [&](std::int32_t command, std::int32_t item) {
    commandWord(command, trial, 0);
    std::uint32_t v = kNotDelivered;
    pollTrialValue([&] {
      dev.request(kReferenceRequest);
      v = trialItem(item, trial);
      return v != kNotDelivered;
    });
    return v;
  };
  const std::uint32_t a1 = reference(kRefAngle1Command, kRefAngle1Item);
  const std::uint32_t a2 = reference(kRefAngle2Command, kRefAngle2Item);
  if (a1 == kNotDelivered) return false;
  angle1 = tenths(a1);
  angle2 = tenths(a2);
  return true;
}

void r7ktDashBalp::readWeightAngles() {
  std::int32_t a1 = m_angle1, a2 = m_angle2;
  bool push = true, start = true;
  mwBalWeightProcPhaseE phase = mwBalWeightProcPhase2;
  if (m_step == 0 || m_step == 1 || m_step > 5) {
    const int trial = m_step == 1 ? 1 : 0;
    // Where the trial weights go: the device's table, or (data version 4)
    // the positions every device of that version uses.
    a1 = 600;
    a2 = trial == 0 ? 3000 : 2400;
    if (m_dataVersion > 4) {
      std::int32_t r1 = 0, r2 = 0;
      if (readReferenceAngles(trial, r1, r2)) {
        a1 = r1;
        a2 = r2;
      }
    }
    push = false;
    phase = trial == 0 ? mwBalWeightProcPhase0 : mwBalWeightProcPhase1;
  } else if (m_step == 3 || m_step == 5) {
    if (!sixTrials()) {
      start = m_step == 5;
    } else {
      push = m_trial != 4 && m_trial != 5;
      phase = mwBalWeightProcPhase3;
    }
  }
  if (m_proc != nullptr) m_proc->showDecimals(true);
  setRebalPushEnabled(push);
  setStartEnabled(start);
  if (m_proc != nullptr) {
    m_proc->setAngles(a1, a2);
    m_proc->setPhase(phase);
  }
  m_l1Stamp = m_l2Stamp = 0;
}

void r7ktDashBalp::setStartEnabled(bool on) {
  if (m_proc != nullptr) m_proc->setStartEnabled(on);
}

void r7ktDashBalp::setRebalPushEnabled(bool on) {
  if (m_rebalSave != nullptr) m_rebalSave->button()->setPushEnabled(on);
}

void r7ktDashBalp::onTimerBalp() {
  const R7ZZSrvCliMeasS rpm = measured(0);
  R7ZZSrvCliMeasS vib = measured(4);
  if (vib.iValue == r7ktDashNoValue) vib = measured(3);
  showState(m_vibValue, r7ktDashValueState(vib.uStat, vib.iValue));
  showState(m_rpmValue, r7ktDashSpeedState(rpm.uStat));
  showValue(m_vibValue, vib.iValue, 2);
  showValue(m_rpmValue, rpm.iValue, 0);
  if (m_showPhase) showValue(m_phaValue, measured(5).iValue, 1);
  updateButtonsEnabled(vib.iValue);
}

void r7ktDashBalp::updateButtonsEnabled(std::int32_t vib) {
  SettingsXml settings(settingsFilePath());
  const bool start3 = settingOn(settings, "balp/start3DisabledBelowL1");
  const bool rebal = settingOn(settings, "balp/rebalDisabledBelowL2");
  if (!start3 && !rebal) return;
  const std::uint32_t set = stat(kCurrentSetItem) & 0x0Fu;
  const std::int32_t l1 = static_cast<std::int32_t>(dataItem(kL1Item, setIndex(set, 3)));
  const std::int32_t l2 = static_cast<std::int32_t>(dataItem(kL2Item, setIndex(set, 3)));
  const std::uint32_t now = r7ktDashDevice().msTick();
  const std::uint32_t stamp = now == 0 ? 1 : now;  // 0 means "not set"
  auto released = [now](std::uint32_t& s) {
    if (s == 0 || now - s <= r7ktdash::kLimitReleaseMs) return false;
    s = 0;
    return true;
  };
  // Limits are compared in 64 bits: L + 10 must not wrap.
  const std::int64_t v = vib;

  if (sixTrials()) {
    if (m_step != 2 && m_step != 3) return;
    const bool third = m_step == 2;
    const std::int64_t limit = third ? l1 : l2;
    std::uint32_t& s = third ? m_l1Stamp : m_l2Stamp;
    const bool holds = third ? start3 : rebal;
    if (v < limit) {
      if (s == 0 && holds) setStartEnabled(false);
      s = stamp;
    } else if (v >= limit + 10 && released(s) && holds) {
      setStartEnabled(true);
    }
    return;
  }
  if (m_step != 2 && m_step != 3) return;
  if (v < l1) {
    if (m_l1Stamp == 0) {
      if (start3) setStartEnabled(false);
      if (rebal) setRebalPushEnabled(false);
    }
    m_l1Stamp = m_l2Stamp = stamp;
  } else if (v >= static_cast<std::int64_t>(l1) + 10) {
    if (m_step == 2 && released(m_l1Stamp) && start3) setStartEnabled(true);
    if (v < l2) {
      if (m_l2Stamp == 0 && rebal) setRebalPushEnabled(false);
      m_l2Stamp = stamp;
    } else if (v >= static_cast<std::int64_t>(l2) + 10 && released(m_l2Stamp) && rebal) {
      setRebalPushEnabled(true);
    }
  }
}

// --- The summary ---------------------------------------------------------------

unsigned r7ktDashBalp::readSummary() {
  const int n = sixTrials() ? 6 : 4;
  // The last value of the last trial comes last from the device.
  pollTrialValue([&] {
    latch();
    return trialItem(kOutAngle2Item, n - 1) != kNotDelivered;
  });
  unsigned mask = 0;
  for (int t = 0; t < r7ktBalpTrials; ++t) {
    BalpSummaryT& r = m_summary[t];
    for (int i = 0; i < BalpSummaryT::ValueCount; ++i) {
      const std::uint32_t v = t < n ? trialItem(r7ktbalplog::kTrialItems[i], t) : kNone;
      // A value the device has not delivered is shown as missing, never as
      // the marker's number.
      r.iValue[i] = v == kNotDelivered ? r7ktBalpMissing : static_cast<std::int32_t>(v);
    }
    if (r7ktBalpTrialDone(r)) mask |= 1u << t;
  }
  return mask;
}

void r7ktDashBalp::balp_summary() {
  const unsigned mask = readSummary();
  emit summaryBtnClickedSIGN(mask, m_summary);
}

bool r7ktDashBalp::balp_summary_refresh() {
  if (isRunning()) return true;
  if (deviceState() != kManualState) return false;
  latch();
  sendCycle(trialWeightCycle(), true);
  const unsigned mask = readSummary();
  sendCycle(trialWeightCycle(), false);
  emit summaryRefreshSIGN(mask, m_summary);
  return true;
}
