#pragma once
// Automatic balancing page: the operator starts and stops the device's
// automatic balancing cycle (cycle 6) with the Start/Stop button and
// watches it: the vibration with a bargraph that carries the limits L1 and
// L2 of the active set, the spindle speed and the balancing motors. The
// page follows the cycle through the device's setup status (status item
// 112) on every refresh. Form "wb_bala.ui": VibValue, RpmValue
// (mwAdvValue), MotorDisp (mwMotorDisp), VibBargraph
// (mwBargraphWithMarkers), StartStop (mwQvxButton).
//
// Button cycle: Idle ("ST_START") - press with status 0 - start pending -
// a refresh sees status 2 - Running ("ST_STOP", stop colour) - press with
// status 2 - stop sent, status 0 awaited - stop pending - a refresh sees a
// status outside 1..8 - Idle. A refresh that sees 3..8 stops the cycle
// itself and goes back to Idle. A failed start is reported by the next
// refresh.
#include "r7ktdashbase.h"
#include "r7ktvibbargraph.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwMotorDisp;
class mwQvxButton;

class r7ktDashBala : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashBala(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashBala() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashbala.h", "~r7ktDashBala"); }

  // Binds the form on the first entry in manual mode and starts the
  // refresh; sends nothing. False outside manual mode.
  bool enterDash() override;
  // Stops the refresh, and the cycle when this page runs one.
  void leaveDash() override;

  // The flags of the button cycle (for tests and diagnostics).
  bool isCycleIdle() const { return bCycleIdle; }
  bool isStartPending() const { return bStartPending; }
  bool isStopPending() const { return bStopPending; }
  double fullScale() const { return m_bar.fullScale(); }

 public slots:
  void onTimerBala();
  void startstop();

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerBala(); }

 private:
  // Turns the button back to Start and the motor display to rest.
  void showIdle();

  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_rpmValue = nullptr;
  mwMotorDisp* m_motorDisp = nullptr;
  mwQvxButton* m_startStop = nullptr;
  r7ktVibBargraph m_bar;

  bool bCycleIdle = true;
  bool bStartPending = false;
  bool bStopPending = false;
  bool bStartFailed = false;
  // A start was sent and no stop since: the device may run a cycle of this
  // page even when the start's answer did not say so (time-out).
  bool bStartSent = false;
};
