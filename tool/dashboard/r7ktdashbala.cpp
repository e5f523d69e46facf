/*
 * The automatic balancing page drives cycle 6. The startstop slot only sends the start or stop and
 * sets flags, and onTimerBala reads the setup status on every tick to decide when the button turns
 * to Stop or back to Start. leaveDash uses the same flags to stop any cycle the page may have left
 * running. bStartFailed lets a refused start be reported from the refresh rather than from the
 * button's slot.
 */
#include "r7ktdashbala.h"

#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwmotordisp.h"
#include "mwqvxbutton.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "widgetstyles.h"

namespace {

constexpr std::uint32_t kManualState = 12;

// No setup status is awaited here: the answer to the command is all startstop gets, and
// confirmation comes from later refreshes.
r7ktDashBase::CycleSpec automaticCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 6;
  s.failTextId = "ST_BALANCE_FAIL";
  return s;
}

// True for every status from r7ktDashSetupDone to r7ktDashSetupLastEnd, both included.
bool setupEnded(std::uint32_t s) { return s >= r7ktDashSetupDone && s <= r7ktDashSetupLastEnd; }

}  // namespace

r7ktDashBala::r7ktDashBala(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

bool r7ktDashBala::enterDash() {
  // Outside manual mode nothing is bound or sent.
  if (deviceState() != kManualState) return false;
  if (pageTimer() == nullptr) {
    // Flags and bargraph are reset only on the first binding; re-entering keeps them.
    m_bar.reset();
    bStopPending = bStartPending = bStartFailed = false;
    latch();
    bindWidgets(readMeasureUnit(3));
  }
  if (isRunning()) return true;
  onTimerBala();
  startTimer();
  return true;
}

void r7ktDashBala::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_motorDisp = bind<mwMotorDisp>("MotorDisp");
  if (m_motorDisp != nullptr) m_motorDisp->setLabelVisible(false);
  m_bar.setWidget(bind<mwBargraphWithMarkers>("VibBargraph"));
  if (m_bar.widget() != nullptr) m_bar.widget()->setLabelVisible(false);
  m_startStop = bind<mwQvxButton>("StartStop");
  if (m_startStop != nullptr) {
    m_startStop->setLabelVisible(false);
    QvxButton* b = m_startStop->button();
    const int p = WidgetStyles::getRescalePercent();
    b->setFrameThickness(WidgetStyles::calculateRescaledValue(4, p));
    b->setFontPixelSize(WidgetStyles::calculateRescaledValue(16, p));
    b->setOnText(text("ST_START"));
    b->setOffText(text("ST_START"));
    b->setOnColor(WidgetStyles::getStartColor());
    b->setOffColor(WidgetStyles::getStartColor());
    b->setFontColor(WidgetStyles::getOnStartStopColor());
    b->setStatus(0);
  }
  bCycleIdle = true;
  // bindWidgets runs only while no timer exists, so the button is connected once.
  if (m_startStop != nullptr) connect(m_startStop, SIGNAL(clicked()), this, SLOT(startstop()));
  makeTimer(SLOT(onTimerBala()));
}

void r7ktDashBala::leaveDash() {
  if (!isRunning()) return;
  stopTimer();
  // Besides a cycle the page knows it runs, stop one whose start timed out
  // while the device did start it: the device must not go on balancing
  // behind a page the operator has left.
  const std::uint32_t s = setupStatus();
  // A cycle that is starting or running counts only if this page sent a start that has not been
  // stopped.
  const bool unconfirmedRun = bStartSent && (s == r7ktDashSetupStarted || s == r7ktDashSetupRunning);
  if (!bCycleIdle || unconfirmedRun) {
    sendCycle(automaticCycle(), false);
    bStartSent = false;
  }
  if (m_startStop != nullptr) m_startStop->button()->setStatus(0);
  bCycleIdle = true;
}

void r7ktDashBala::startstop() {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  const std::uint32_t s = setupStatus();
  if (bCycleIdle) {
    // A press is ignored while a start awaits confirmation, or while the device is not idle.
    if (bStartPending || s != r7ktDashSetupIdle) return;
    const std::uint32_t result = sendCycle(automaticCycle(), true);
    // bStartSent is set whatever the answer, since even a timed-out start may have reached the
    // device.
    bStartSent = true;
    if (result == R7ZZSRVI_OK) {
      bStartPending = true;
      bStopPending = false;
    } else if (result == R7ZZSRVI_TIMEOUT) {
      bStartPending = false;
      bStopPending = true;
    } else {
      // A refused start is only noted here; the next refresh shows the alarm.
      bStartFailed = true;
    }
    pause(r7ktdash::kStartStopPauseMs);
    return;
  }
  // A stop is sent only while the cycle runs; presses in other statuses do nothing.
  if (s != r7ktDashSetupRunning) return;
  sendCycle(automaticCycle(), false);
  bStartSent = false;
  // The difference of unsigned ticks survives wrap-around. For example, sent 0xFFFFFF00 and now
  // 0x100 gives an elapsed time of 0x200.
  const std::uint32_t sent = dev.msTick();
  // Read back every few milliseconds until the device has
  // left the cycle or the time is up.
  while (setupStatus() != r7ktDashSetupIdle && dev.msTick() - sent < r7ktdash::kStopConfirmWaitMs)
    dev.sleepMs(r7ktdash::kSetupStatusPollMs);
  // Set even when the wait ran out, so the refresh returns to Start once the status leaves the
  // cycle.
  bStopPending = true;
  bStartPending = false;
  pause(r7ktdash::kStartStopPauseMs);
}

void r7ktDashBala::showIdle() {
  if (m_startStop != nullptr) {
    QvxButton* b = m_startStop->button();
    b->setStatus(0);
    b->setOffText(text("ST_START"));
    b->setOffColor(WidgetStyles::getStartColor());
  }
  bCycleIdle = true;
  if (m_motorDisp != nullptr) m_motorDisp->move(0, 0, 0);
}

void r7ktDashBala::onTimerBala() {
  if (bStartFailed) {
    // Cleared before the box: the box's own event loop runs this refresh
    // again, which must not show a second box.
    bStartFailed = false;
    showFailure("ST_BALANCE_FAIL");
    return;
  }
  const std::uint32_t s = setupStatus();
  // While the cycle runs the vibration is read from item 4, otherwise from item 3.
  const std::uint8_t vibItem = s == r7ktDashSetupRunning ? 4 : 3;
  if (s == r7ktDashSetupRunning) {
    // The button turns to Stop only for a start this page sent and the device answered OK.
    if (bStartPending) {
      bStartPending = false;
      bCycleIdle = false;
      if (m_startStop != nullptr) {
        QvxButton* b = m_startStop->button();
        b->setStatus(1);
        b->setOffText(text("ST_STOP"));
        b->setOffColor(WidgetStyles::getStopColor());
      }
    }
  } else if (s == r7ktDashSetupStarted) {
    // Starting: nothing changes until the cycle runs.
  } else if (setupEnded(s)) {
    // The device ended the cycle itself, so the page sends the stop and returns to idle.
    sendCycle(automaticCycle(), false);
    bStartSent = false;
    bStartPending = bStopPending = false;
    pause(r7ktdash::kStartStopPauseMs);
    showIdle();
  } else if (bStopPending) {
    bStopPending = bStartPending = false;
    showIdle();
  }

  const R7ZZSrvCliMeasS rpm = measured(0);
  const R7ZZSrvCliMeasS vib = measured(vibItem);
  R7ZZServerI_StatusRecS rec{};
  const bool haveRecord = statusRecord(rec);
  if (haveRecord) m_bar.followSet(rec);

  showValue(m_vibValue, vib.iValue, 2);
  showValue(m_rpmValue, rpm.iValue, 0);
  // The device state is taken from bits 4 to 7 of word 0, and is 0 when there is no record.
  const std::uint32_t devState = haveRecord ? (rec.uWord[0] >> 4) & 0x0Fu : 0u;
  const bool idle = r7ktDashDeviceIdle(devState);
  const int vibState = r7ktDashValueState(vib.uStat, vib.iValue);
  m_bar.show(valueText(vib.iValue, 2), vib.iValue, vibState, idle);
  if (idle) {
    showState(m_vibValue, 0);
    showState(m_rpmValue, 0);
  } else {
    showState(m_vibValue, vibState);
    showState(m_rpmValue, r7ktDashSpeedState(rpm.uStat, 4));
  }
  if (m_motorDisp != nullptr) {
    // The motor byte is bits 16 to 23 of word 0. Without a record, rec stays zero-initialised and
    // the motors decode from 0.
    const r7ktDashMotorMove m = r7ktDashMotorDecode(static_cast<std::uint8_t>((rec.uWord[0] >> 16) & 0xFFu));
    m_motorDisp->move(m.m1, m.m2, m.level);
  }
}
