#pragma once
// Options page of the acoustic-emission scope dashboard: the scope's time
// base, one of five, chosen on the controller's time-base list page and kept
// in the client settings file under "grap/tbaseAE1" (the index 0 to 4 of
// timeBaseText). The scope dashboard reads the key; nothing is signalled to
// it. The page never writes the device, has no OK/Cancel bar and leaves the
// changes-pending flag, Home and Back as they are.
#include <QModelIndex>
#include <QString>
#include <cstdint>

#include "paramviewer.h"

class ModelValue;
class ProgLayout;

class r7ktParamDash : public ParamViewer {
  Q_OBJECT

 public:
  // canEdit: the row reacts to touches.
  r7ktParamDash(bool canEdit, bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamDash() override;

  // Rebuild: the row from the settings file.
  void r7ktParamSetPage();
  void enterParam() override;

  bool canEdit() const { return m_canEdit; }
  ModelValue* valueModel() const { return m_model; }
  ProgLayout* layout() const { return m_layout; }
  // "grap/tbaseAE1" as read at the last rebuild (a missing key reads 0).
  std::uint32_t timeBaseIndex() const { return m_timeBase; }

  // The number of time bases (the rows of the controller's list).
  static constexpr int kTimeBaseCount = 5;
  // The text of a time-base index: "0.100 s/div" to "2.000 s/div" for 0 to
  // 4, "0.500 s/div" for any other value.
  static QString timeBaseText(std::uint32_t index);

 signals:
  // The row was touched: the controller shows its time-base list page.
  void TBaseListMenuSIGN();

 public slots:
  // The row picked on the time-base list page: its row is the index stored.
  void TBaseListMenuChange(QModelIndex index);

 private slots:
  void getIndex(QModelIndex id);
  void setEditable(QModelIndex id);

 private:
  ModelValue* m_model = nullptr;
  ProgLayout* m_layout = nullptr;
  bool m_canEdit = false;
  std::uint32_t m_timeBase = 0;
};
