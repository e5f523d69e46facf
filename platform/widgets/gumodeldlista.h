#pragma once
// Menu list page: one row per entry (text id | value text | arrow). Rows
// added disabled, or made read-only later, are shown faint and report no
// touches. The controller connects the view's clicked(QModelIndex)
// (progLayout()->viewPtr()).
#include "gulistpage.h"

class guModelDListA : public guListPage {
  Q_OBJECT
 public:
  enum ColumnE { ColText = 0, ColValue = 1, ColArrow = 2, ColCount = 3 };
  // withOkCancel: the page is a form with an OK/Cancel bar (shown through
  // its layout when needed). second: extra widget below the list.
  explicit guModelDListA(QWidget* parent = nullptr, bool withOkCancel = false, QWidget* second = nullptr);

  void addRow(const QString& textId, const QString& value, bool disabled);
  void clear();
  void setReadOnly(int row, bool readOnly);
  bool isReadOnly(int row) const;
  bool isDisabled(int row) const;
  bool isRowClickable(int row) const;
  // Replaces the shown text of a row by a literal text.
  void setRowText(int row, const QString& text);
  void setValue(int row, const QString& value);
  QString text(int row) const;    // shown text
  QString textId(int row) const;  // text id as added (or the literal text)
  QString value(int row) const;

 private:
  void refreshRow(int row);
};
