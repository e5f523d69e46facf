/*
 * Shows vibration, speed, acceleration, the vibration bargraph and, on heads with motors, the
 * motor display, all refreshed by a timer that calls onTimerSurv. The page runs no cycle and
 * enters in any device state. Each tick reads the measured values and the status record, then
 * derives the value states from the device state, so an idle device shows every state as 0.
 */
#include "r7ktdashsurv.h"

#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwmotordisp.h"
#include "r7ktdashrules.h"
#include "widgetutils.h"

namespace {

constexpr std::int32_t kHeadFlagsItem = 61;
constexpr std::uint32_t kManualState = 12;
// In this state alone the motor display follows the motor byte of the status record.
constexpr std::uint32_t kActivityState = 5;

}  // namespace

r7ktDashSurv::r7ktDashSurv(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

bool r7ktDashSurv::enterDash() {
  if (pageTimer() == nullptr) {
    // The bargraph helper is reset only on the first entry, before the widgets are bound.
    m_bar.reset();
    latch();
    bindWidgets(readMeasureUnit(3));
  }
  if (!isRunning()) {
    onTimerSurv();
    startTimer();
  }
  return true;
}

void r7ktDashSurv::leaveDash() {
  if (isRunning()) stopTimer();
}

// A nonzero low nibble of item 61 counts as a head with motors; this is checked again on every
// tick.
bool r7ktDashSurv::headHasMotors() { return (dataItem(kHeadFlagsItem, 0) & 0x0Fu) != 0; }

void r7ktDashSurv::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_bar.setWidget(bind<mwBargraphWithMarkers>("VibBargraph"));
  if (m_bar.widget() != nullptr) m_bar.widget()->setLabelVisible(false);
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_accValue = bind<mwAdvValue>("AccValue");
  setupValue(m_accValue, WidgetUtils::getUnitIconPath(11, 0, 0));
  m_motorDisp = bind<mwMotorDisp>("MotorDisp");
  if (m_motorDisp != nullptr) {
    m_motorDisp->setLabelVisible(false);
    m_motorDisp->setEnabled(headHasMotors());
  }
  makeTimer(SLOT(onTimerSurv()));
}

void r7ktDashSurv::onTimerSurv() {
  const R7ZZSrvCliMeasS rpm = measured(0);
  const R7ZZSrvCliMeasS acc = measured(1);

  const std::uint32_t state = deviceState();
  bool preferItem4 = false;
  // In states 4..6, and in manual mode while a setup runs, item 4 is preferred; when it has no
  // value, item 3 is read instead.
  if (state == 4 || state == kActivityState || state == 6)
    preferItem4 = true;
  else if (state == kManualState)
    preferItem4 = setupStatus() == r7ktDashSetupRunning;
  R7ZZSrvCliMeasS vib = measured(preferItem4 ? 4 : 3);
  if (preferItem4 && vib.iValue == r7ktDashNoValue) vib = measured(3);

  R7ZZServerI_StatusRecS rec{};
  // The bar follows the record only when it was read; otherwise rec stays zeroed.
  if (statusRecord(rec)) m_bar.followSet(rec);

  showValue(m_vibValue, vib.iValue, 2);
  showValue(m_rpmValue, rpm.iValue, 0);
  showValue(m_accValue, acc.iValue, 2);
  const bool idle = r7ktDashDeviceIdle(state);
  const int vibState = r7ktDashValueState(vib.uStat, vib.iValue);
  m_bar.show(valueText(vib.iValue, 2), vib.iValue, vibState, idle);
  // An idle device shows state 0 on all three values, whatever their status bits say.
  if (idle) {
    showState(m_rpmValue, 0);
    showState(m_accValue, 0);
    showState(m_vibValue, 0);
  } else {
    showState(m_vibValue, vibState);
    showState(m_accValue, r7ktDashAccState(acc.uStat, acc.iValue));
    showState(m_rpmValue, r7ktDashSpeedState(rpm.uStat, 4));
  }

  if (m_motorDisp != nullptr && headHasMotors()) {
    if (state != kActivityState) {
      m_motorDisp->move(0, 0, 0);
    } else {
      // Byte 2 of the first word is decoded; a record that could not be read is zero and decodes
      // to no motion.
      const r7ktDashMotorMove m = r7ktDashMotorDecode(static_cast<std::uint8_t>((rec.uWord[0] >> 16) & 0xFFu));
      m_motorDisp->move(m.m1, m.m2, m.level);
    }
  }
}
