#pragma once
// Options list page: label | first text or picture | value | action picture.
// Row kinds: 0 value typed on the keyboard, 1 value chosen from a list,
// 6 empty entry (typed), 7 display only (no touch, no action picture).
// The page carries an OK/Cancel bar (hidden until shown through its layout).
#include <QColor>
#include <QPixmap>

#include "gulistpage.h"

class guModelOptionsListA : public guListPage {
  Q_OBJECT
 public:
  enum ColumnE { ColLabel = 0, ColFirst = 1, ColValue = 2, ColAction = 3, ColCount = 4 };
  enum KindE { KindTyped = 0, KindList = 1, KindEmptyEntry = 6, KindDisplay = 7 };
  explicit guModelOptionsListA(QWidget* parent = nullptr);

  // first: a picture path (":/..." or .svg/.png) drawn as a unit icon, or a text id.
  void addRow(const QString& textId, const QString& first, const QString& value, int kind);
  void clear();
  QString getValue(int row) const;
  void setValue(int row, const QString& value);
  QString text(int row) const;
  int kind(int row) const;

  // Cell-level looks used by summary pages.
  void setCellEnabled(int row, int column, bool enabled);
  bool isCellEnabled(int row, int column) const;
  void setCellTextColor(int row, int column, const QColor& color);
  // State picture of the row's action cell (column 3).
  void setRowIcon(int row, const QPixmap& icon);
  // Whether touches on the row are reported.
  void setRowEnabled(int row, bool enabled);
};
