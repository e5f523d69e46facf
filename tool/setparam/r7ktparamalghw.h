#pragma once
// The balancing algorithm's parameters, kept by the device for three
// algorithm sets: 0 "XT_NORMAL", 1 "XT_SLOW", 2 "XT_FAST", five parameters
// each (data item 67: index byte = algorithm set, sub-index = parameter
// number; write code 35). They are system parameters.
//
// r7ktParamAlgHw, the algorithm set selector: a menu of the three sets that
// holds the OK/Cancel bar of the pair (the controller's AlgoParamSave /
// AlgoParamAbort); a touch on a row chooses its set and asks the controller
// for the parameter page (AlgoParamListMenuSIGN()).
//
// r7ktParamAlgParam, the algorithm parameter page: made once when the
// program starts and filled for the set chosen. Rows by user level: OEM
// USER D and LF (read-only), SERVICE USER D, LF, A, K1, K2; END USER and
// PROD USER D alone (PROD USER may edit it). Edits only in manual mode.
#include <cstdint>

#include "paramviewer.h"
#include "r7ktparampage.h"

class ModelD;
class QTimer;

class r7ktParamAlgHw : public ParamViewer {
  Q_OBJECT
  // The set chosen last, for the controller.
  Q_PROPERTY(int speedClass READ chosenSet)

 public:
  explicit r7ktParamAlgHw(bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamAlgHw() override;

  // The row touched last (0 normal, 1 slow, 2 fast).
  int chosenSet() const { return m_chosen; }
  ProgLayout* layout() const { return m_layout; }
  ModelD* menuModel() const { return m_model; }
  bool isWatching() const;

  void leaveParam() override;

 public slots:
  // Outside manual mode nothing can be edited: a pending edit is dropped
  // (and the user told), Home and Back are free and the bar goes.
  void enterParam() override;

 signals:
  void AlgoParamListMenuSIGN();

 private slots:
  // A touch anywhere on a row chooses its set.
  void getIndex(QModelIndex id);
  void watchDeviceState();

 private:
  void gate();

  ProgLayout* m_layout = nullptr;
  ModelD* m_model = nullptr;
  QTimer* m_watch = nullptr;
  int m_chosen = 0;
  bool m_manual = true;
};

class r7ktParamAlgParam : public DeviceParamPage {
  Q_OBJECT

 public:
  explicit r7ktParamAlgParam(bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamAlgParam() override;

  // Parameter numbers, and the row of each (row 0 is D, row 1 LF).
  enum ParamE { ParamLF = 0, ParamD = 1, ParamA = 2, ParamK1 = 3, ParamK2 = 4 };

  // Fills the page for algorithm set `set` (0..2); touches reach it exactly
  // while canEdit.
  using DeviceParamPage::r7ktParamSetPage;
  Q_INVOKABLE void r7ktParamSetPage(bool canEdit, int set);

  int algorithmSet() const { return setNumber(); }
  // The values read at the last rebuild.
  std::int32_t param(int number) const { return number >= 0 && number < 5 ? m_param[number] : 0; }
  std::int32_t unbalanceUnit() const { return m_unit; }

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  std::int32_t m_unit = 0;
  std::int32_t m_param[5] = {0, 0, 0, 0, 0};
};
