#pragma once
// Item-data roles shared by the list models of the widget library and the
// delegate that draws them.
#include <Qt>

namespace ProgItemRoles {
// Untranslated text id of a cell; the models answer DisplayRole with its
// translation, so a language change only needs a repaint.
constexpr int TextIdRole = Qt::UserRole + 101;
// The cell is drawn faint (read-only or disabled row).
constexpr int DimmedRole = Qt::UserRole + 102;
// Background of the cell's value box (a QColor).
constexpr int BoxColorRole = Qt::UserRole + 103;
// Row kind of an options row (int).
constexpr int RowKindRole = Qt::UserRole + 104;
// State of a check, radio or indicator cell (bool).
constexpr int StateRole = Qt::UserRole + 105;
// The row can be edited (bool), kept on the row's action cell.
constexpr int EditableRole = Qt::UserRole + 106;
// Picture path a cell was drawn from (QString).
constexpr int PicturePathRole = Qt::UserRole + 107;
}  // namespace ProgItemRoles
