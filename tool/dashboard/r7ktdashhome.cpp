/*
 * Runs the homing page's cycle, which is started and stopped from the StartStop widget, and
 * refreshes vibration and speed while the cycle runs. enterDash binds the widgets once, then
 * starts a timer that calls onTimerHome. startstop sends the start or stop and sets pending flags.
 * On each tick, onTimerHome compares those flags with the device's setup status and moves the
 * widget and bCycleIdle between idle and running. leaveDash stops the timer, sends a stop whenever
 * a cycle may still be running, and clears all flags so the next entry starts idle.
 */
#include "r7ktdashhome.h"

#include "mwadvvalue.h"
#include "mwbalmassproc.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"

namespace {

// The only device state in which enterDash accepts the page; in any other state it returns false
// without binding or starting anything.
constexpr std::uint32_t kManualState = 12;

// Start and stop use the same spec; sendCycle's boolean selects which one is sent. The fail text
// matches the one onTimerHome shows when a start fails.
r7ktDashBase::CycleSpec homingCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 5;
  s.failTextId = "ST_HOMEPROC_FAIL";
  return s;
}

}  // namespace

r7ktDashHome::r7ktDashHome(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

bool r7ktDashHome::enterDash() {
  if (deviceState() != kManualState) return false;
  // makeTimer at the end of bindWidgets creates the page timer, so this reset and binding happen
  // only on the first entry.
  if (pageTimer() == nullptr) {
    bCycleIdle = true;
    bStartPending = bStopPending = bStartFailed = false;
    latch();
    // Item 3 is the vibration value that onTimerHome shows, so its unit picks the icon.
    bindWidgets(readMeasureUnit(3));
  }
  // Entering again while the timer already runs changes nothing and still reports success.
  if (isRunning()) return true;
  // One refresh before the timer starts, so the widgets show current values straight away instead
  // of after the first interval.
  onTimerHome();
  startTimer();
  return true;
}

void r7ktDashHome::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_startStop = bind<mwBalMassProc>("StartStop");
  if (m_startStop != nullptr) {
    m_startStop->setLabelPos(QvxWidget::LabelBottom);
    m_startStop->setStatus(BalMassProc::BalMassProcIdle);
    connect(m_startStop, SIGNAL(clickStartStopSIGN()), this, SLOT(startstop()));
  }
  makeTimer(SLOT(onTimerHome()));
}

void r7ktDashHome::setWidgetStatus(int status) {
  if (m_startStop != nullptr) m_startStop->setStatus(static_cast<BalMassProc::BalMassProcStatusE>(status));
}

void r7ktDashHome::leaveDash() {
  if (!isRunning()) return;
  stopTimer();
  setWidgetStatus(BalMassProc::BalMassProcIdle);
  // As on the automatic balancing page: a homing whose start timed out but
  // that the device runs is stopped as well.
  const std::uint32_t s = setupStatus();
  // A start that returned a timeout leaves bCycleIdle true, yet setup status 1 or 2 shows the
  // device took it; without this check leaving would leave that cycle running.
  const bool unconfirmedRun = bStartSent && (s == r7ktDashSetupStarted || s == r7ktDashSetupRunning);
  if (!bCycleIdle || unconfirmedRun) {
    sendCycle(homingCycle(), false);
    bStartSent = false;
  }
  // The flags are reset even when no stop was confirmed, so the next entry begins in the idle
  // branch of startstop.
  bCycleIdle = true;
  bStopPending = bStartPending = bStartFailed = false;
}

void r7ktDashHome::startstop() {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  const std::uint32_t s = setupStatus();
  if (bCycleIdle) {
    // Clicks are ignored while a start awaits confirmation or while the device still reports any
    // setup (status not 0).
    if (bStartPending || s != r7ktDashSetupIdle) return;
    const std::uint32_t result = sendCycle(homingCycle(), true);
    // Set for every result, including timeouts, so that leaveDash can still stop a start the
    // device accepted late.
    bStartSent = true;
    pause(r7ktdash::kStartStopPauseMs);
    if (result == R7ZZSRVI_OK) {
      bStartPending = true;
      bStopPending = false;
    } else if (result == R7ZZSRVI_TIMEOUT) {
      bStartPending = false;
      bStopPending = true;
    } else {
      // The failure is only shown on the next tick, by onTimerHome.
      bStartFailed = true;
    }
    return;
  }
  // A stop is sent only when the device reports running; clicks during status 1 (started) are
  // ignored.
  if (s != r7ktDashSetupRunning) return;
  sendCycle(homingCycle(), false);
  bStartSent = false;
  const std::uint32_t sent = dev.msTick();
  // Polls until the setup reads idle, or until kStopConfirmWaitMs pass. The unsigned subtraction
  // still gives the elapsed time when msTick wraps.
  while (setupStatus() != r7ktDashSetupIdle && dev.msTick() - sent < r7ktdash::kStopConfirmWaitMs)
    dev.sleepMs(r7ktdash::kSetupStatusPollMs);
  pause(r7ktdash::kStartStopPauseMs);
  bStopPending = true;
  bStartPending = false;
}

void r7ktDashHome::onTimerHome() {
  // The failure text is shown once, and the return skips the value refresh for this tick.
  if (bStartFailed) {
    bStartFailed = false;
    showFailure("ST_HOMEPROC_FAIL");
    return;
  }
  const std::uint32_t s = setupStatus();
  if (s == r7ktDashSetupRunning) {
    // Only a start this page sent switches the widget to running; a running cycle found without a
    // pending start leaves the widget as it is.
    if (bStartPending) {
      bStartPending = false;
      setWidgetStatus(BalMassProc::BalMassProcRunning);
      bCycleIdle = false;
    }
  } else if (s == r7ktDashSetupStarted) {
    // Starting: nothing changes until the cycle runs.
  } else if (s >= r7ktDashSetupDone && s <= r7ktDashSetupLastEnd) {
    // Status 3 shows Done and 4..8 show Stopped. A stop is then sent for the ended cycle, because
    // startstop only starts again once the setup status reads 0.
    setWidgetStatus(s == r7ktDashSetupDone ? BalMassProc::BalMassProcDone : BalMassProc::BalMassProcStopped);
    sendCycle(homingCycle(), false);
    bStartSent = false;
    bStartPending = bStopPending = false;
    bCycleIdle = true;
    pause(r7ktdash::kStartStopPauseMs);
  } else if (bStopPending) {
    bStopPending = bStartPending = false;
    setWidgetStatus(BalMassProc::BalMassProcStopped);
    bCycleIdle = true;
  }

  // Item 3 is the vibration, shown with two decimals; item 0 is the speed, shown as a whole
  // number.
  const R7ZZSrvCliMeasS vib = measured(3);
  const R7ZZSrvCliMeasS rpm = measured(0);
  showState(m_vibValue, r7ktDashValueState(vib.uStat, vib.iValue));
  showState(m_rpmValue, r7ktDashSpeedState(rpm.uStat));
  showValue(m_vibValue, vib.iValue, 2);
  showValue(m_rpmValue, rpm.iValue, 0);
}
