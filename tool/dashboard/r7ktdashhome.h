#pragma once
// Homing page: the operator starts and stops the device's homing cycle of
// the balancing masses (cycle 5) with the Start/Stop control of the
// balancing-mass widget, and watches vibration and spindle speed while it
// runs. Like the automatic balancing page it follows the cycle through the
// setup status (status item 112) on every refresh. Form "wb_home.ui":
// VibValue, RpmValue (mwAdvValue), StartStop (mwBalMassProc).
//
// Widget states: 0 at binding and on leaving, 4 while the cycle runs, 1
// when it ends with setup status 3 (done), 3 when it ends with 4..8 or
// after a stop.
#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwBalMassProc;

class r7ktDashHome : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashHome(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashHome() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashhome.h", "~r7ktDashHome"); }

  // Binds the form on the first entry in manual mode and starts the
  // refresh; sends nothing. False outside manual mode.
  bool enterDash() override;
  // Stops the refresh, and the cycle when this page runs one; the widget
  // goes back to state 0.
  void leaveDash() override;

  bool isCycleIdle() const { return bCycleIdle; }
  bool isStartPending() const { return bStartPending; }
  bool isStopPending() const { return bStopPending; }

 public slots:
  void onTimerHome();
  void startstop();

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerHome(); }

 private:
  void setWidgetStatus(int status);

  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_rpmValue = nullptr;
  mwBalMassProc* m_startStop = nullptr;

  bool bCycleIdle = true;
  bool bStartPending = false;
  bool bStopPending = false;
  bool bStartFailed = false;
  // A start was sent and no stop since (see r7ktDashBala).
  bool bStartSent = false;
};
