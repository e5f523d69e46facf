/*
 * The manual balancing page leaves starting and stopping cycle 4 to the base's cycleEnter and
 * cycleLeave. The timer shows the vibration (item 4) and the speed, and each jog of the motor
 * control becomes one word sent with command 26.
 */
#include "r7ktdashbalm.h"

#include "mwadvvalue.h"
#include "mwmotorctrl.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"

namespace {

constexpr std::int32_t kMotorCommand = 26;

r7ktDashBase::CycleSpec manualCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 4;
  s.awaitsSetupStatus = true;
  // The start counts only once the setup status reaches r7ktDashSetupRunning.
  s.setupStatus = r7ktDashSetupRunning;
  s.failTextId = "ST_BALANCE_FAIL";
  return s;
}

}  // namespace

r7ktDashBalm::r7ktDashBalm(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

bool r7ktDashBalm::enterDash() { return cycleEnter(manualCycle()); }

void r7ktDashBalm::leaveDash() { cycleLeave(manualCycle()); }

void r7ktDashBalm::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_motorCtrl = bind<mwMotorCtrl>("MotorCtrl");
  if (m_motorCtrl != nullptr) {
    m_motorCtrl->setLabelVisible(false);
    connect(m_motorCtrl, SIGNAL(moveSIGN(bool, int, int, int)), this, SLOT(motorcmd_move(bool, int, int, int)));
  }
  makeTimer(SLOT(onTimerBalm()));
}

void r7ktDashBalm::onTimerBalm() {
  const R7ZZSrvCliMeasS vib = measured(4);
  const R7ZZSrvCliMeasS rpm = measured(0);
  showState(m_vibValue, r7ktDashValueState(vib.uStat, vib.iValue));
  showState(m_rpmValue, r7ktDashSpeedState(rpm.uStat));
  showValue(m_vibValue, vib.iValue, 2);
  showValue(m_rpmValue, rpm.iValue, 0);
}

void r7ktDashBalm::motorcmd_move(bool bOn, int iSignM1, int iSignM2, int iSpeed) {
  const std::uint32_t word = r7ktDashMotorWord(bOn, iSignM1, iSignM2, iSpeed);
  // When the device refuses the jog, the motor control is told to abort. The pause follows every
  // command, whether it was refused or not.
  if (r7ktDashDevice().command(kMotorCommand, 0, word, 0, 0) != R7ZZSRVI_OK && m_motorCtrl != nullptr)
    m_motorCtrl->abort();
  pause(r7ktdash::kMotorCommandPauseMs);
}
