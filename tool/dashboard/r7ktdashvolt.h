#pragma once
// Voltage page: the device's voltage test. While it is shown the device
// runs its voltage cycle (cycle 1); the page shows the supply voltage on a
// gauge and as a number, the vibration and a lamp of the speed status, and
// the operator can run both balancing motors with the motor control while
// the voltage is watched. Form "wb_volt.ui": VibValue, VoltValue
// (mwAdvValue), RPMStatus (mwStatusObject), AnalogVolt (mwAnalogGauge),
// MotorCtrl (mwMotorCtrl).
#include <cstdint>

#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwAnalogGauge;
class mwMotorCtrl;
class mwStatusObject;

class r7ktDashVolt : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashVolt(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashVolt() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashvolt.h", "~r7ktDashVolt"); }

  // Starts cycle 1 ("ST_VOLTAGE_FAIL" when the device refuses).
  bool enterDash() override;
  // Ends a jog on screen and stops the cycle when it runs.
  void leaveDash() override;

 public slots:
  void onTimerVolt();
  // A jog of the motor control: while it is held both motors run at full
  // speed, each backwards when its sign is -1 and forwards otherwise (the
  // voltage is tested under the load of both); the speed is not used.
  void motorcmd_move(bool bOn, int iSignM1, int iSignM2, int iSpeed);

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerVolt(); }

 private:
  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_voltValue = nullptr;
  mwStatusObject* m_rpmStatus = nullptr;
  mwAnalogGauge* m_gauge = nullptr;
  mwMotorCtrl* m_motorCtrl = nullptr;
};
