/*
 * Runs the motor current page on top of r7ktDashBase: enterDash and leaveDash start and stop cycle
 * 2, bindWidgets wires the motor control to motorcmd_move, and the page timer calls onTimerCurr. A
 * jog sets uMotor, uMoveStartMs and bMoving and clears that motor's extremes. Each tick then folds
 * the measured current into that motor's extremes only. Leaving the page, or a refused command,
 * aborts the control and clears bMoving, which stops the folding.
 */
#include "r7ktdashcurr.h"

#include "mwadvvalue.h"
#include "mwmotorctrl.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "widgetutils.h"

namespace {

constexpr std::int32_t kMotorCommand = 26;
constexpr std::uint8_t kVibItem = 3;
constexpr std::uint8_t kCurrentItem = 7;

r7ktDashBase::CycleSpec currentCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 2;
  s.failTextId = "ST_CURRENT_FAIL";
  return s;
}

}  // namespace

r7ktDashCurr::r7ktDashCurr(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {
  // Both motors start without extremes, so the first counted sample of a jog sets max and min
  // directly.
  iMaxValue[0] = iMaxValue[1] = r7ktDashNoValue;
  iMinValue[0] = iMinValue[1] = r7ktDashNoValue;
}

bool r7ktDashCurr::enterDash() { return cycleEnter(currentCycle()); }

void r7ktDashCurr::leaveDash() {
  if (!isRunning()) return;
  if (m_motorCtrl != nullptr) m_motorCtrl->abort();
  // bMoving is cleared before the cycle leaves, so a later onTimerCurr shows no current and no
  // extremes.
  bMoving = false;
  resetCurrentLabel(uMotor);
  cycleLeave(currentCycle());
}

void r7ktDashCurr::bindWidgets(std::uint32_t vibUnit) {
  bMoving = false;
  uMotor = 0;
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));

  static const char* const kMax[2] = {"CurrValueMax1", "CurrValueMax2"};
  static const char* const kCur[2] = {"CurrValueCur1", "CurrValueCur2"};
  static const char* const kMin[2] = {"CurrValueMin1", "CurrValueMin2"};
  for (int m = 0; m < 2; ++m) {
    m_max[m] = bind<mwAdvValue>(kMax[m]);
    setupValue(m_max[m], QStringLiteral(":/IMAGES/images/units/max_caps.svg"));
    if (m_max[m] != nullptr) m_max[m]->setLabel(text("ST_MOTOR") + QStringLiteral(" %1").arg(m + 1));
    m_cur[m] = bind<mwAdvValue>(kCur[m]);
    setupValue(m_cur[m], WidgetUtils::getUnitIconPath(8, 3, 0));
    if (m_cur[m] != nullptr) m_cur[m]->setLabelVisible(false);
    m_min[m] = bind<mwAdvValue>(kMin[m]);
    setupValue(m_min[m], QStringLiteral(":/IMAGES/images/units/min_caps.svg"));
    if (m_min[m] != nullptr) m_min[m]->setLabelVisible(false);
  }

  m_motorCtrl = bind<mwMotorCtrl>("MotorCtrl");
  if (m_motorCtrl != nullptr) {
    m_motorCtrl->setLabelVisible(false);
    connect(m_motorCtrl, SIGNAL(moveSIGN(bool, int, int, int)), this, SLOT(motorcmd_move(bool, int, int, int)));
  }
  for (int m = 0; m < 2; ++m) {
    resetMaxValue(m);
    resetMinValue(m);
    resetCurrentLabel(m);
  }
  makeTimer(SLOT(onTimerCurr()));
}

// motor & 1 keeps the index in 0..1, as in the other per-motor methods.
void r7ktDashCurr::resetCurrentLabel(int motor) { showValueAlt(m_cur[motor & 1], r7ktDashNoValue, 0); }

void r7ktDashCurr::resetMaxValue(int motor) {
  iMaxValue[motor & 1] = r7ktDashNoValue;
  showValueAlt(m_max[motor & 1], r7ktDashNoValue, 0);
}

void r7ktDashCurr::resetMinValue(int motor) {
  iMinValue[motor & 1] = r7ktDashNoValue;
  showValueAlt(m_min[motor & 1], r7ktDashNoValue, 0);
}

void r7ktDashCurr::motorcmd_move(bool bOn, int iSignM1, int iSignM2, int /*iSpeed*/) {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  std::uint32_t word = 0;
  if (bOn) {
    const r7ktDashSingleMove move = r7ktDashSingleMotorMove(iSignM1, iSignM2);
    word = move.word;
    // A negative motor from r7ktDashSingleMotorMove leaves uMotor at the last jog's motor, and
    // that motor's extremes are then reset.
    if (move.motor >= 0) uMotor = move.motor;
    uMoveStartMs = dev.msTick();
    // Only the jogged motor's extremes are cleared; the other motor keeps those of its last jog.
    resetMinValue(uMotor);
    resetMaxValue(uMotor);
    bMoving = true;
  } else {
    bMoving = false;
  }
  // Both present-current labels are cleared because a jog may switch from one motor to the other.
  resetCurrentLabel(0);
  resetCurrentLabel(1);
  if (dev.command(kMotorCommand, 0, word, 0, 0) != R7ZZSRVI_OK) {
    // A refused command ends the jog as leaveDash does, but the cycle keeps running.
    if (m_motorCtrl != nullptr) m_motorCtrl->abort();
    bMoving = false;
    resetCurrentLabel(uMotor);
  }
  pause(r7ktdash::kMotorCommandPauseMs);
}

void r7ktDashCurr::onTimerCurr() {
  // Vibration is shown on every tick, with or without a jog.
  showValue(m_vibValue, measured(kVibItem).iValue, 2);
  if (!bMoving) return;

  const std::int32_t current = measured(kCurrentItem).iValue;
  const int m = uMotor & 1;
  showValueAlt(m_cur[m], current, 0);
  // Unsigned subtraction survives the tick wrapping: a start of 0xFFFFFF00 and a tick of 0x100
  // give 512 ms. Samples inside the settle time, or without a value, show as present current but
  // leave the extremes alone.
  if (r7ktDashDevice().msTick() - uMoveStartMs < r7ktdash::kCurrentSettleMs || current == r7ktDashNoValue) return;
  if (iMaxValue[m] == r7ktDashNoValue || current > iMaxValue[m]) iMaxValue[m] = current;
  showValueAlt(m_max[m], iMaxValue[m], 0);
  if (iMinValue[m] == r7ktDashNoValue || current < iMinValue[m]) iMinValue[m] = current;
  showValueAlt(m_min[m], iMinValue[m], 0);
}
