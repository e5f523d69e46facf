#pragma once
// Trial-weight balancing page. The device balances the wheel with two
// weights; the operator runs a sequence of trials (three starts, then an
// update run and up to two save runs), and after each one the device reports
// where the two weights go next. While the page is shown the device runs its
// trial-weight cycle (cycle 8). Form "wb_balp.ui": BalWeightProc
// (mwBalWeightProc: the goniometer with the weights, Reset and Start),
// VibValue, RpmValue, PhaValue (mwAdvValue), Summary and RebalSave
// (mwQvxButton).
//
// The procedure lives in the device: on every entry the page rebuilds its
// step from the trials the device reports done, so that leaving the page and
// coming back goes on where the procedure stands.
//
// Steps and trials (the step the Start action runs next -> the trial it
// makes and the step after it):
//   step 0 -> trial 0, step 1        step 3 -> trial 3 (update), step 3
//   step 1 -> trial 1, step 2        step 4 -> trial 4 (save), step 3
//   step 2 -> trial 2, step 2        step 5 -> trial 5 (save), step 3
// RebalSave moves to the update or save step before it runs: with six
// trials (data version 6 and above) step 2 -> 4 and 3 -> 5; with four
// trials to step 3. Each step is run (command 10) and then stored (command
// 11); the page moves on only when the device took both.
//
// The device data version (status item 94) shapes the page: 3 or less four
// trials, no Summary/RebalSave, no log; 4 four trials with default
// reference angles; 5 the device's reference angles; 6 and above six trials.
#include <QString>
#include <cstdint>
#include <functional>

#include "r7ktbalplog.h"
#include "r7ktbalpsummary.h"
#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwBalWeightProc;
class mwQvxButton;

class r7ktDashBalp : public r7ktDashBase {
  Q_OBJECT

 public:
  // showPhase: the phase of the unbalance is shown (service and production
  // users).
  explicit r7ktDashBalp(bool showPhase, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashBalp() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashbalp.h", "~r7ktDashBalp"); }

  // Manual mode and a set without a default speed (the limits mode) only.
  // Starts cycle 8 ("ST_BALANCE_FAIL" when it does not start) and rebuilds
  // the procedure's step from the device.
  bool enterDash() override;
  // Stops the refresh and cycle 8.
  void leaveDash() override;

  // The procedure as the page holds it (for tests and diagnostics).
  int step() const { return m_step; }
  int trial() const { return m_trial; }
  std::int32_t weightAngle1() const { return m_angle1; }
  std::int32_t weightAngle2() const { return m_angle2; }
  int dataVersion() const { return m_dataVersion; }
  bool sixTrials() const { return m_dataVersion >= 6; }
  const BalpSummaryT* summaryRecords() const { return m_summary; }

 signals:
  // The summary was asked for (Summary button) / read again while the
  // summary list is shown. The records are the page's own; a receiver that
  // keeps them must copy them.
  void summaryBtnClickedSIGN(unsigned int doneTrialsMask, BalpSummaryT* pSummary);
  void summaryRefreshSIGN(unsigned int doneTrialsMask, BalpSummaryT* pSummary);

 public slots:
  void onTimerBalp();
  // The widget's Reset: after the operator confirms, the device's procedure
  // is reset (command 9) and the page starts again. A reset the device did
  // not take is reported and changes nothing.
  void balp_reset();
  // The widget's Start: runs the step (command 10) and stores the trial
  // (command 11); false when the device did not take either.
  bool balp_start();
  void balp_summary();
  // While the page runs: true, nothing else. Else (the summary list is
  // shown over the page) the summary is read with cycle 8 run for the time
  // of the reading and handed on; false outside manual mode.
  bool balp_summary_refresh();
  void balp_btnrebalsave();

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerBalp(); }

 private:
  // Appends the step's line (trial -1: a reset) to the balancing log when
  // the log is on for this user and device (r7ktdashbalp_log.cpp).
  void writeBalancingLog(int trial, std::uint32_t result);

  // --- The device.
  std::uint32_t stat(std::int32_t item);
  // Item of trial t (sub-index t); 0xFFFFFFFF when it cannot be read.
  std::uint32_t trialItem(std::int32_t item, int trial);
  // Runs pass until it answers true or the trial-value time is up (the time
  // is looked at before each pass, 10 ms between passes); pass's last answer.
  bool pollTrialValue(const std::function<bool()>& pass);
  std::uint32_t commandWord(std::int32_t code, int byte1, std::uint32_t word4);

  // --- The procedure.
  void rebuildProcedure();
  // Weight angles from the output angles of trial t; the first reading
  // where both are known (and, with requireValues, present) is taken.
  void readTrialAngles(int trial, bool requireValues);
  // Shows the step on the widget (angles, phase, Start and RebalSave).
  void readWeightAngles();
  // Reference angles of trial 0 or 1 from the device; false when the
  // device did not give them.
  bool readReferenceAngles(int trial, std::int32_t& angle1, std::int32_t& angle2);
  void updateButtonsEnabled(std::int32_t vibration);
  unsigned readSummary();
  void showStepFailure(const char* textId, std::uint32_t result);
  void setStartEnabled(bool on);
  void setRebalPushEnabled(bool on);

  mwBalWeightProc* m_proc = nullptr;
  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_rpmValue = nullptr;
  mwAdvValue* m_phaValue = nullptr;
  mwQvxButton* m_summaryBtn = nullptr;
  mwQvxButton* m_rebalSave = nullptr;

  int m_step = 0;
  // The trial of the last step run; before the first one, the first trial.
  int m_trial = 0;
  std::int32_t m_angle1 = r7ktBalpMissing;  // tenths of a degree
  std::int32_t m_angle2 = r7ktBalpMissing;
  bool m_showPhase = false;
  BalpSummaryT m_summary[r7ktBalpTrials];
  std::uint32_t m_l1Stamp = 0;  // 0: not set
  std::uint32_t m_l2Stamp = 0;
  int m_dataVersion = 0;
};
