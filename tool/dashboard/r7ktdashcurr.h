#pragma once
// Motor current page: tests the two balancing motors by their current.
// While it is shown the device runs its current cycle (cycle 2); the
// operator jogs one motor at a time with the motor control, and the page
// shows that motor's present current and, once the motor has run for two
// seconds, the highest and lowest current of the move. Form "wb_curr.ui":
// VibValue, CurrValueMax1/2, CurrValueCur1/2, CurrValueMin1/2 (mwAdvValue;
// 1 motor 1, 2 motor 2), MotorCtrl (mwMotorCtrl).
#include <cstdint>

#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwMotorCtrl;

class r7ktDashCurr : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashCurr(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashCurr() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashcurr.h", "~r7ktDashCurr"); }

  // Starts cycle 2 ("ST_CURRENT_FAIL" when the device refuses).
  bool enterDash() override;
  // Ends a jog on screen and stops the cycle when it runs.
  void leaveDash() override;

  // State for tests: the motor of the last jog (0 or 1), whether a jog is
  // on, and the extremes of a motor (0x80000000 when none).
  int motor() const { return uMotor; }
  bool moving() const { return bMoving; }
  std::int32_t maxValue(int motor) const { return iMaxValue[motor & 1]; }
  std::int32_t minValue(int motor) const { return iMinValue[motor & 1]; }

 public slots:
  void onTimerCurr();
  // A jog of the motor control (the speed is not used: a motor under test
  // runs at full speed).
  void motorcmd_move(bool bOn, int iSignM1, int iSignM2, int iSpeed);

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerCurr(); }

 private:
  void resetCurrentLabel(int motor);
  void resetMaxValue(int motor);
  void resetMinValue(int motor);

  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_max[2] = {nullptr, nullptr};
  mwAdvValue* m_cur[2] = {nullptr, nullptr};
  mwAdvValue* m_min[2] = {nullptr, nullptr};
  mwMotorCtrl* m_motorCtrl = nullptr;

  int uMotor = 0;
  bool bMoving = false;
  std::uint32_t uMoveStartMs = 0;
  std::int32_t iMaxValue[2];
  std::int32_t iMinValue[2];
};
