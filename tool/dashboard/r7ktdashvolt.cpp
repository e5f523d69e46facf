/*
 * Runs the device's voltage cycle 1 while the page is shown and displays the supply voltage on a
 * gauge, the vibration and a lamp for the speed status. The gauge's scale and thresholds come from
 * the head flags (item 61). The motor control's moveSIGN signal goes to motorcmd_move, which turns
 * a jog into one command-26 word for both motors. leaveDash aborts any jog before it stops the
 * cycle, and does both only while the cycle runs.
 */
#include "r7ktdashvolt.h"

#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "mwmotorctrl.h"
#include "mwstatusobject.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "widgetutils.h"

namespace {

constexpr std::int32_t kMotorCommand = 26;
constexpr std::int32_t kHeadFlagsItem = 61;
constexpr std::uint8_t kSpeedItem = 0;
constexpr std::uint8_t kVibItem = 3;
constexpr std::uint8_t kVoltageItem = 6;
// Speed status bit that lights the lamp.
constexpr std::uint32_t kSpeedLampBit = 0x8000;

r7ktDashBase::CycleSpec voltageCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 1;
  s.failTextId = "ST_VOLTAGE_FAIL";
  return s;
}

}  // namespace

r7ktDashVolt::r7ktDashVolt(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

bool r7ktDashVolt::enterDash() { return cycleEnter(voltageCycle()); }

void r7ktDashVolt::leaveDash() {
  // Not running means no cycle to stop and no jog to end.
  if (!isRunning()) return;
  if (m_motorCtrl != nullptr) m_motorCtrl->abort();
  cycleLeave(voltageCycle());
}

void r7ktDashVolt::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_voltValue = bind<mwAdvValue>("VoltValue");
  setupValue(m_voltValue, WidgetUtils::getUnitIconPath(9, 0, 0));
  m_rpmStatus = bind<mwStatusObject>("RPMStatus");
  if (m_rpmStatus != nullptr) m_rpmStatus->setLabelPos(QvxWidget::LabelBottom);
  m_gauge = bind<mwAnalogGauge>("AnalogVolt");
  if (m_gauge != nullptr) {
    m_gauge->setLabelVisible(false);
    // The range is read once, from item 61, when the widgets are bound.
    const r7ktDashGaugeRange range = r7ktDashVoltRange(dataItem(kHeadFlagsItem, 0));
    m_gauge->gauge()->setScale(0.0, range.max, 15, 0);
    m_gauge->gauge()->setThresholds({range.low, range.high});
    m_gauge->setDecimalValue(1);
  }
  m_motorCtrl = bind<mwMotorCtrl>("MotorCtrl");
  if (m_motorCtrl != nullptr) {
    m_motorCtrl->setLabelVisible(false);
    connect(m_motorCtrl, SIGNAL(moveSIGN(bool, int, int, int)), this, SLOT(motorcmd_move(bool, int, int, int)));
  }
  makeTimer(SLOT(onTimerVolt()));
}

void r7ktDashVolt::motorcmd_move(bool bOn, int iSignM1, int iSignM2, int /*iSpeed*/) {
  const std::uint32_t word = r7ktDashBothMotorsWord(bOn, iSignM1, iSignM2);
  // If the server does not take the word, the control is aborted so that it does not keep showing
  // a jog the motors are not doing.
  if (r7ktDashDevice().command(kMotorCommand, 0, word, 0, 0) != R7ZZSRVI_OK && m_motorCtrl != nullptr)
    m_motorCtrl->abort();
  // This pause blocks the GUI thread on every jog command.
  pause(r7ktdash::kMotorCommandPauseMs);
}

void r7ktDashVolt::onTimerVolt() {
  showValue(m_vibValue, measured(kVibItem).iValue, 2);

  // A voltage of 0 is a reading (a supply that is off), not a missing one.
  const std::int32_t voltage = measured(kVoltageItem).iValue;
  showGauge(m_gauge, voltage);
  showValueAlt(m_voltValue, voltage, 1);

  // Lamp colour 1 only when bit 0x8000 of the speed status is set: a status of 0x8001 gives 1, and
  // 0x0001 gives 0.
  if (m_rpmStatus != nullptr) m_rpmStatus->setColor((measured(kSpeedItem).uStat & kSpeedLampBit) != 0 ? 1 : 0);
}
