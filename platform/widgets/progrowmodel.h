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

  // Unit icon cell: the picture drawn from path (an SVG or PNG file) at
  // size, by default the unit icon size of the option and value pages; the
  // cell remembers the path.
  void setCellUnitIcon(int row, int column, const QString& path, const QSize& size = QSize());

  // Rows of the option and value pages keep their kind, whether they can be
  // edited and their on/off state in one cell, the action cell.
  // storeRowState is false (and stores nothing) for a cell that does not exist.
  bool storeRowState(int row, int column, int kind, bool editable, bool state);
  int rowKind(int row, int column) const;  // -1 for a bad row
  bool rowState(int row, int column) const;
  bool rowEditable(int row, int column) const;
};
