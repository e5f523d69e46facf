#pragma once
// Common ground of the list models: a fixed number of columns, text-id cells
// that show their translation, and rows that can be made unusable (faint and
// not reported when touched).
#include <QPixmap>
#include <QStandardItemModel>

class ProgRowModel : public QStandardItemModel {
  Q_OBJECT
 public:
  ProgRowModel(int columns, QObject* parent);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Writing a cell's display text makes it a literal text.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  bool validRow(int row) const { return row >= 0 && row < rowCount(); }

  // Display text of a cell (translated when it holds a text id).
  QString cellText(int row, int column) const;
  // The stored text or text id of a cell (untranslated).
  QString cellRawText(int row, int column) const;
  QPixmap cellPixmap(int row, int column) const;
  bool isCellClickable(int row, int column) const;

 protected:
  // A new row of empty cells appended at the end; returns its number.
  int appendEmptyRow();
  // Text id cell: shows the translation of id.
  void setCellTextId(int row, int column, const QString& id);
  // Literal text cell.
  void setCellLiteral(int row, int column, const QString& text);
  void setCellPixmap(int row, int column, const QPixmap& pixmap);
  void setCellClickable(int row, int column, bool clickable);
  void setRowClickable(int row, bool clickable);
  void setRowDimmed(int row, bool dimmed);
  void setCellDimmed(int row, int column, bool dimmed);
  QStandardItem* cell(int row, int column) const;
};
