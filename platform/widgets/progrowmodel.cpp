/*
 * Stores two kinds of cell text in a QStandardItemModel: a text id kept under TextIdRole and
 * translated on every display read, and a literal text that clears any id. data() does the
 * translating, and setData() drops the id whenever display text is written, so a cell is never
 * both at once. The cell setters and getters go through cell(), which returns null outside the row
 * and column range, so bad coordinates are ignored or read as empty values. Option and value pages
 * keep a row's kind, editability and on/off state in extra roles of one cell.
 */
#include "progrowmodel.h"

#include "progitemroles.h"
#include "widgetstyles.h"
#include "widgetutils.h"

ProgRowModel::ProgRowModel(int columns, QObject* parent) : QStandardItemModel(0, columns, parent) {}

QVariant ProgRowModel::data(const QModelIndex& index, int role) const {
  // For a display read, a stored id wins over the stored display text, so a language change shows
  // the new translation without rewriting any cell.
  if (role == Qt::DisplayRole && index.isValid()) {
    const QVariant id = QStandardItemModel::data(index, ProgItemRoles::TextIdRole);
    if (id.isValid()) return WidgetUtils::trId(id.toString());
  }
  return QStandardItemModel::data(index, role);
}

bool ProgRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Clearing the id first is what lets an edited text show; otherwise data() would keep returning
  // the translation.
  if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid())
    QStandardItemModel::setData(index, QVariant(), ProgItemRoles::TextIdRole);
  return QStandardItemModel::setData(index, value, role);
}

QStandardItem* ProgRowModel::cell(int row, int column) const {
  // Negative or too-large coordinates give null; every caller tests the result.
  if (!validRow(row) || column < 0 || column >= columnCount()) return nullptr;
  return item(row, column);
}

int ProgRowModel::appendEmptyRow() {
  QList<QStandardItem*> items;
  for (int c = 0; c < columnCount(); ++c) {
    auto* it = new QStandardItem();
    // Enabled only: not selectable or editable, but clickable by the view's rule, which only tests
    // ItemIsEnabled.
    it->setFlags(Qt::ItemIsEnabled);
    items.append(it);
  }
  appendRow(items);
  // The row goes at the end, so with 3 rows before, this returns 3.
  return rowCount() - 1;
}

void ProgRowModel::setCellTextId(int row, int column, const QString& id) {
  if (QStandardItem* it = cell(row, column)) {
    // The id is also the raw display text; an empty id stores no TextIdRole, leaving an empty
    // literal cell.
    it->setData(id, Qt::DisplayRole);
    it->setData(id.isEmpty() ? QVariant() : QVariant(id), ProgItemRoles::TextIdRole);
  }
}

void ProgRowModel::setCellLiteral(int row, int column, const QString& text) {
  if (QStandardItem* it = cell(row, column)) {
    // The id is removed so that data() returns the literal instead of a translation.
    it->setData(QVariant(), ProgItemRoles::TextIdRole);
    it->setData(text, Qt::DisplayRole);
  }
}

void ProgRowModel::setCellPixmap(int row, int column, const QPixmap& pixmap) {
  if (QStandardItem* it = cell(row, column)) it->setData(pixmap.isNull() ? QVariant() : QVariant(pixmap), Qt::DecorationRole);
}

void ProgRowModel::setCellClickable(int row, int column, bool clickable) {
  // NoItemFlags removes ItemIsEnabled, which is all that makes a cell clickable.
  if (QStandardItem* it = cell(row, column)) it->setFlags(clickable ? Qt::ItemIsEnabled : Qt::NoItemFlags);
}

void ProgRowModel::setRowClickable(int row, bool clickable) {
  for (int c = 0; c < columnCount(); ++c) setCellClickable(row, c, clickable);
}

void ProgRowModel::setRowDimmed(int row, bool dimmed) {
  for (int c = 0; c < columnCount(); ++c) setCellDimmed(row, c, dimmed);
}

void ProgRowModel::setCellDimmed(int row, int column, bool dimmed) {
  // Undimming removes the role instead of storing false.
  if (QStandardItem* it = cell(row, column)) it->setData(dimmed ? QVariant(true) : QVariant(), ProgItemRoles::DimmedRole);
}

QString ProgRowModel::cellText(int row, int column) const {
  if (!cell(row, column)) return QString();
  return data(index(row, column), Qt::DisplayRole).toString();
}

QString ProgRowModel::cellRawText(int row, int column) const {
  QStandardItem* it = cell(row, column);
  if (!it) return QString();
  const QVariant id = it->data(ProgItemRoles::TextIdRole);
  // A stored id wins over the display text.
  return id.isValid() ? id.toString() : it->data(Qt::DisplayRole).toString();
}

QPixmap ProgRowModel::cellPixmap(int row, int column) const {
  QStandardItem* it = cell(row, column);
  if (!it) return QPixmap();
  const QVariant v = it->data(Qt::DecorationRole);
  // A pixmap is returned as stored; an icon is drawn at 64 by 64; anything else gives a null
  // pixmap.
  if (v.canConvert<QPixmap>()) return v.value<QPixmap>();
  if (v.canConvert<QIcon>()) return v.value<QIcon>().pixmap(64, 64);
  return QPixmap();
}

bool ProgRowModel::isCellClickable(int row, int column) const {
  QStandardItem* it = cell(row, column);
  return it && it->flags().testFlag(Qt::ItemIsEnabled);
}

void ProgRowModel::setCellUnitIcon(int row, int column, const QString& path, const QSize& size) {
  QStandardItem* it = cell(row, column);
  if (!it) return;
  // An empty size means 56 by 34, rescaled to the user-interface scale.
  const QSize s = size.isEmpty() ? QSize(WidgetStyles::rescaled(56), WidgetStyles::rescaled(34)) : size;
  setCellPixmap(row, column, WidgetUtils::getPixmapFromSVG(path, s, QColor(), true, s, 100));
  it->setData(path, ProgItemRoles::PicturePathRole);
}

bool ProgRowModel::storeRowState(int row, int column, int kind, bool editable, bool state) {
  QStandardItem* it = cell(row, column);
  if (!it) return false;
  it->setData(kind, ProgItemRoles::RowKindRole);
  it->setData(editable, ProgItemRoles::EditableRole);
  it->setData(state, ProgItemRoles::StateRole);
  return true;
}

int ProgRowModel::rowKind(int row, int column) const {
  QStandardItem* it = cell(row, column);
  // A missing cell gives -1; a cell never given a kind reads 0.
  return it ? it->data(ProgItemRoles::RowKindRole).toInt() : -1;
}

bool ProgRowModel::rowState(int row, int column) const {
  QStandardItem* it = cell(row, column);
  return it && it->data(ProgItemRoles::StateRole).toBool();
}

bool ProgRowModel::rowEditable(int row, int column) const {
  QStandardItem* it = cell(row, column);
  return it && it->data(ProgItemRoles::EditableRole).toBool();
}
