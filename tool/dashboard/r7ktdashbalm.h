#pragma once
// Manual balancing page: while it is shown the device runs its manual
// balancing cycle (cycle 4); the page shows the vibration and the spindle
// speed, and the operator jogs the two balancing motors with the motor
// control. Form "wb_balm.ui": MotorCtrl (mwMotorCtrl), VibValue and
// RpmValue (mwAdvValue).
#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwMotorCtrl;

class r7ktDashBalm : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashBalm(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashBalm() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashbalm.h", "~r7ktDashBalm"); }

  // Starts cycle 4 (setup status 2 awaited; "ST_BALANCE_FAIL" on failure).
  bool enterDash() override;
  // Stops the cycle when it runs.
  void leaveDash() override;

 public slots:
  void onTimerBalm();
  // A jog of the motor control: bOn true while a jog button is held, the
  // signs of motor 1 and 2 (-1, 0, +1) and the speed level 1 to 4.
  void motorcmd_move(bool bOn, int iSignM1, int iSignM2, int iSpeed);

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerBalm(); }

 private:
  mwMotorCtrl* m_motorCtrl = nullptr;
  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_rpmValue = nullptr;
};
