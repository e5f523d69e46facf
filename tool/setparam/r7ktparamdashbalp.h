#pragma once
// Options page of the trial-weight balancing dashboard, kept in the client
// settings file:
//   row 0 "balp/goniozero": where the zero of the dashboard's angle scale
//         lies, "up" or "right" (chosen on the controller's list page);
//   row 1 "balp/start3DisabledBelowL1": the third start is disabled while
//         the vibration stays below level L1 (on/off);
//   row 2 "balp/rebalDisabledBelowL2": the rebalance step is disabled while
//         the vibration stays below level L2 (on/off).
// The dashboard reads the keys; nothing is signalled to it. The page never
// writes the device, has no OK/Cancel bar and leaves the changes-pending
// flag, Home and Back as they are.
#include <QModelIndex>
#include <QString>

#include "paramviewer.h"

class ModelOptions;
class ProgLayout;

class r7ktParamDashBalp : public ParamViewer {
  Q_OBJECT

 public:
  // canEdit: the rows react to touches.
  r7ktParamDashBalp(bool canEdit, bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamDashBalp() override;

  // Rebuild: the rows from the settings file.
  void r7ktParamSetPage();
  void enterParam() override;

  bool canEdit() const { return m_canEdit; }
  ModelOptions* optionsModel() const { return m_model; }
  ProgLayout* layout() const { return m_layout; }

  // Whether a stored "balp/goniozero" puts the zero at the right: only the
  // exact text "right" does; anything else (another case, another word,
  // nothing) is up, as the dashboard reads it.
  static bool zeroAtRight(const QString& stored);

 signals:
  // Row 0 was touched: the controller shows its zero-position list page.
  void GonioZeroPosListMenuSIGN();

 public slots:
  // The row picked on the zero-position list page: 1 stores "right", any
  // other row "up".
  void GonioZeroPosListMenuChange(QModelIndex index);

 private slots:
  void getIndex(QModelIndex id);
  // Row 0 asks for the list; rows 1 and 2 switch their option.
  void setEditable(QModelIndex id);

 private:
  ModelOptions* m_model = nullptr;
  ProgLayout* m_layout = nullptr;
  bool m_canEdit = false;
};
