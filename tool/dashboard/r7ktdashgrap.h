#pragma once
// AE scope dashboard: the gap and crash signals of the acoustic-emission
// channel of plane 0 as two traces on a scope, with their current values,
// their maxima since the last reset, the gap and crash thresholds (threshold
// lines on the scope and two selectors that change them) and a time base of
// five settings. Form "wb_grap.ui": GapValue, GapValueMax, CrashValue,
// CrashValueMax (mwAdvValue), Grap (GuScope: trace 0 gap, trace 1 crash),
// ResetMax (mwQvxButton), GapThreshold, CrashThreshold (mwSelector).
//
// While the page is shown the device's AE monitor feeds the scope rings and,
// in manual mode, the noise-measuring cycle 7 runs. The page follows the
// device's current program set: its thresholds and the time base stored in
// the client settings ("grap/tbaseAE1") go out whenever the set changes.
// A threshold changed on a selector is written into the set at once and
// stored in the device some seconds after the last change (several arrow
// presses make one store); leaving the page stores a change still waiting.
//
// The scope's run button freezes the picture: the samples that arrive
// meanwhile are dropped and the maxima stay as they are. When the device
// refuses the noise-measuring cycle (at entry, or when it comes back to
// manual mode) the page tells it, stops and shows the scope paused; the run
// button then starts the page again.
#include <QModelIndex>
#include <cstdint>

#include "r7ktdashaecycle.h"
#include "r7zztrace.h"

class GuScope;
class mwAdvValue;
class mwQvxButton;
class mwSelector;

class r7ktDashGrap : public r7ktDashAeCycle {
  Q_OBJECT

 public:
  r7ktDashGrap(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashGrap() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashgrap.h", "~r7ktDashGrap"); }

  void leaveDash() override;
  // True when the page runs after the call; false when the noise-measuring
  // cycle could not be started.
  bool enterDash() override;

  // The five time bases: decimation factor sent to the device and the
  // scope label's suffix. An index outside the table counts as index 2.
  static constexpr int kTimeBases = 5;
  static std::uint8_t decimation(unsigned index);
  static QString timeBaseSuffix(unsigned index);

  // State for the controller's list and for tests.
  unsigned timeBaseIndex() const { return m_tbaseIndex; }
  bool timeBaseChanged() const { return m_tbaseChanged; }
  std::int32_t gapMaximum() const { return m_gapMax; }
  std::int32_t crashMaximum() const { return m_crashMax; }
  bool storePending() const { return m_storePending != 0; }
  std::int32_t lastSet() const { return m_lastSet; }
  bool cycleActive() const { return m_cycleActive; }
  bool restartPending() const { return m_restartPending; }

 signals:
  // The scope's time-base label was touched: the controller shows its
  // time-base list.
  void TBaseLabelClickedSIGN();

 public slots:
  // One refresh (every 150 ms while the page runs).
  void onTimerGrap();
  // A row of the controller's time-base list: stored in the client
  // settings; the device gets it at the next entry of the page.
  void TBaseListMenuChange(QModelIndex index);
  void TBaseLabelClicked();
  void gapThrChanged();
  void crashThrChanged();
  // Zeroes both maxima and restarts the scope's data path.
  void resetMax();
  // The scope's run button: after a refused start it starts the page again.
  void scopeRunChanged(bool run);

 protected:
  void bindWidgets(std::uint32_t aeUnit) override;
  void refresh() override { onTimerGrap(); }

 private:
  // Starts cycle 7 in manual mode; outside it only notes that the cycle
  // does not run. False when the device refused the start (the alarm was
  // shown).
  bool startNoiseMeasure();
  // Monitor off, measure buffer cleared, monitor on, and a pause for the
  // first samples.
  void restartScope();
  // Starts cycle 7 (manual mode), the monitor and the refresh; false when
  // the device refused the cycle.
  bool startScope();
  // The device refused the cycle (its alarm shown): the page stops and the
  // scope shows itself paused, so that its run button starts it again.
  void stoppedByRefusal();
  // A threshold selector's new text: checked, clamped to 0.0 .. 99.9 and
  // written to the set when it differs from the device's value.
  void thresholdChanged(mwSelector* selector, int item, int code);
  // Sends the time base of the index (command 120) and shows its label.
  void sendTimeBase(unsigned index);
  // What the page shows when no samples come: no current values.
  void showNoCurrentValues();
  // Stores a threshold change in the device (request 23).
  void storeThresholds();

  mwAdvValue* m_gapValue = nullptr;
  mwAdvValue* m_gapValueMax = nullptr;
  mwAdvValue* m_crashValue = nullptr;
  mwAdvValue* m_crashValueMax = nullptr;
  GuScope* m_scope = nullptr;
  mwQvxButton* m_resetMax = nullptr;
  mwSelector* m_gapThreshold = nullptr;
  mwSelector* m_crashThreshold = nullptr;

  std::int32_t m_lastSet = -1;
  // The program set the threshold reads address (the last refresh's).
  std::uint8_t m_recordSet = 0;
  bool m_cycleActive = false;
  std::int32_t m_gapMax = 0;
  std::int32_t m_crashMax = 0;
  int m_storePending = 0;
  std::uint32_t m_thresholdTime = 0;
  bool m_restartPending = false;
  bool m_tbaseChanged = false;
  std::uint8_t m_tbaseIndex = 2;
  bool m_inRefresh = false;
  // The AE monitor was switched on by this page's start.
  bool m_monitorOn = false;
  // The device refused the cycle and the page stopped: the scope's run
  // button starts it again.
  bool m_stoppedByRefusal = false;
};
