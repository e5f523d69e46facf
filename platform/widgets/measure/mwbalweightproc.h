#pragma once
// The trial-weight balancing procedure: a goniometer (the wheel seen from
// the front) with the two weights at their angles, the step of the
// procedure, and the Reset and Start actions.
//
// Angles are in tenths of a degree from the goniometer's zero, which sits
// at the top (zero up) or at the right. A weight's direction says which way
// its angle counts: 0 clockwise, 1 counter-clockwise. An angle outside
// -360.0 .. 360.0 degrees (the device's no-value marker) is shown as " --- "
// and its weight is not drawn.
#include <QString>
#include <QWidget>

#include "qvxwidget.h"

class QvxButton;

enum mwBalWeightProcDirE { mwBalWeightProcDirCw = 0, mwBalWeightProcDirCcw = 1 };
// The steps shown: first run, trial-weight run, correction runs, final runs.
// Any int is a valid value; the widget clamps it to the four steps.
enum mwBalWeightProcPhaseE : int {
  mwBalWeightProcPhase0 = 0,
  mwBalWeightProcPhase1 = 1,
  mwBalWeightProcPhase2 = 2,
  mwBalWeightProcPhase3 = 3,
};

class BalWeightGoniometer;

class mwBalWeightProc : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwBalWeightProc(QWidget* parent = nullptr);

  void setDirections(mwBalWeightProcDirE dir1, mwBalWeightProcDirE dir2);
  void setGoniometerZeroUp(bool zeroUp);
  // true: a Reset press shows the first step at once, before the page has
  // answered phaseInitSIGN; false: the page sets the step itself.
  void setPhaseFirstOnResetClick(bool enable);
  void setStartEnabled(bool enabled);
  void setAngles(int angle1, int angle2);
  void setPhase(mwBalWeightProcPhaseE phase);  // clamped to 0..3
  void showDecimals(bool show);

  mwBalWeightProcDirE direction1() const { return m_dir1; }
  mwBalWeightProcDirE direction2() const { return m_dir2; }
  bool goniometerZeroUp() const { return m_zeroUp; }
  bool phaseFirstOnResetClick() const { return m_phaseFirstOnReset; }
  bool isStartEnabled() const;
  int angle1() const { return m_angle1; }
  int angle2() const { return m_angle2; }
  mwBalWeightProcPhaseE phase() const { return m_phase; }
  bool decimalsShown() const { return m_decimals; }
  // The angle of weight 1 or 2 as shown ("60.0°", " --- ").
  QString angleText(int weight) const;
  // Where weight 1 or 2 is drawn: degrees clockwise from the top of the
  // goniometer, 0 .. 360; NaN when the weight is not drawn.
  double screenAngle(int weight) const;

  QvxButton* startButton() const { return m_start; }
  QvxButton* resetButton() const { return m_reset; }

 signals:
  void phaseInitSIGN();
  void phaseRunSIGN();

 private:
  friend class BalWeightGoniometer;
  void onReset();

  BalWeightGoniometer* m_view = nullptr;
  QvxButton* m_start = nullptr;
  QvxButton* m_reset = nullptr;
  mwBalWeightProcDirE m_dir1 = mwBalWeightProcDirCw;
  mwBalWeightProcDirE m_dir2 = mwBalWeightProcDirCw;
  bool m_zeroUp = true;
  bool m_phaseFirstOnReset = false;
  int m_angle1 = 0;
  int m_angle2 = 0;
  mwBalWeightProcPhaseE m_phase = mwBalWeightProcPhase0;
  bool m_decimals = true;
};
