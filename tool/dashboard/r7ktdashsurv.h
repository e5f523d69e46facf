#pragma once
// Surveillance page: watches the machine while other work goes on - the
// vibration with the limit bargraph of the active set, the spindle speed,
// the acceleration and the balancing motors. It runs no device cycle and
// has no device-state test: it shows in any mode. Form "wb_surv.ui":
// VibValue, RpmValue, AccValue (mwAdvValue), VibBargraph
// (mwBargraphWithMarkers), MotorDisp (mwMotorDisp).
#include "r7ktdashbase.h"
#include "r7ktvibbargraph.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwMotorDisp;

class r7ktDashSurv : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashSurv(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashSurv() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashsurv.h", "~r7ktDashSurv"); }

  // Binds the form on the first entry and starts the refresh; always true.
  bool enterDash() override;
  // Stops the refresh; sends nothing.
  void leaveDash() override;

  double fullScale() const { return m_bar.fullScale(); }

 public slots:
  void onTimerSurv();

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerSurv(); }

 private:
  // Whether the head has balancing motors (bits 0-3 of item 61).
  bool headHasMotors();

  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_rpmValue = nullptr;
  mwAdvValue* m_accValue = nullptr;
  mwMotorDisp* m_motorDisp = nullptr;
  r7ktVibBargraph m_bar;
};
