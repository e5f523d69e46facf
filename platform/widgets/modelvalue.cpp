/*
 * Keeps a five-column value list model in which each row's type, editable flag and checked state
 * sit on the action cell, and a page may replace the action picture with its own. append,
 * setChecked and setEditEnable store the three values through setRowState, which redraws through
 * refreshRow when storeRowState returns true. setValueIcon keeps its pixmap under a private role
 * on the action cell and redraws at once. refreshRow prefers that pixmap over the type's picture,
 * so it stays until a null icon clears it.
 */
#include "modelvalue.h"

#include "progitemroles.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {
// Private role on the action cell for the page's own pixmap; refreshRow copies it to
// DecorationRole, and hasValueIcon reports whether it holds a value.
constexpr int CustomIconRole = Qt::UserRole + 120;
}

ModelValue::ModelValue(QObject* parent) : ProgRowModel(ColCount, parent) {
  setProperty("defaultStretchColumn", int(ColLabel));
}

void ModelValue::append(const QString& label, const QString& unitIconPath, const QString& text,
                        const QString& value, int type, const QColor& boxColor, const QColor& valueColor,
                        bool editable) {
  const int row = appendEmptyRow();
  setCellTextId(row, ColLabel, label);
  if (!unitIconPath.isEmpty()) setCellUnitIcon(row, ColUnit, unitIconPath);
  setCellTextId(row, ColText, text);
  setCellTextId(row, ColValue, value);
  QStandardItem* v = item(row, ColValue);
  // Invalid colours leave the box and foreground roles unset, so the delegate draws no box and
  // uses its own text colour.
  v->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
  if (boxColor.isValid()) v->setData(boxColor, ProgItemRoles::BoxColorRole);
  if (valueColor.isValid()) v->setData(QBrush(valueColor), Qt::ForegroundRole);
  setRowState(row, type, editable, false);
}

void ModelValue::setRowState(int row, int type, bool editable, bool state) {
  if (storeRowState(row, ColAction, type, editable, state)) refreshRow(row);
}

void ModelValue::refreshRow(int row) {
  // A null action cell ends the refresh; no separate validRow check is made here.
  QStandardItem* act = cell(row, ColAction);
  if (!act) return;
  const int t = type(row);
  const bool editable = isEditEnabled(row);
  const bool state = isChecked(row);
  // Unlike ModelOptions, every editable row is clickable whatever its type.
  setRowClickable(row, editable);
  // Only type 2 (on/off) gets a check state.
  if (t == 2) act->setData(state ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  const QVariant custom = act->data(CustomIconRole);
  // A page icon is put straight into DecorationRole and wins over the type's picture; only the
  // dimming below still applies to it.
  if (custom.isValid()) {
    act->setData(custom, Qt::DecorationRole);
  } else {
    int icon = WidgetUtils::IconNone;
    if (t == 0) icon = WidgetUtils::IconEdit;
    else if (t == 1) icon = WidgetUtils::IconList;
    else if (t == 2) icon = state ? WidgetUtils::IconCheckOn : WidgetUtils::IconCheckOff;
    // Types other than 0, 1 and 2 get an empty pixmap, which clears an earlier picture.
    setCellPixmap(row, ColAction, icon == WidgetUtils::IconNone ? QPixmap() : WidgetUtils::getModelIcon(2, icon, editable));
  }
  setCellDimmed(row, ColAction, !editable);
}

void ModelValue::setChecked(int row, bool checked, bool enabled) {
  if (!validRow(row)) return;
  setRowState(row, type(row), enabled, checked);
}

void ModelValue::setValueIcon(int row, const QPixmap& icon) {
  QStandardItem* act = cell(row, ColAction);
  if (!act) return;
  // A null pixmap stores an invalid QVariant, dropping the custom icon so refreshRow falls back to
  // the type's picture.
  act->setData(icon.isNull() ? QVariant() : QVariant(icon), CustomIconRole);
  refreshRow(row);
}

void ModelValue::setValueIcon(int row, const QIcon& icon) {
  // The icon is rendered at the touch icon size from WidgetStyles before being stored as a pixmap.
  setValueIcon(row, icon.isNull() ? QPixmap() : icon.pixmap(WidgetStyles::getIconSizeForTouch()));
}

void ModelValue::setValue(int row, const QString& value) {
  if (!validRow(row)) return;
  setCellTextId(row, ColValue, value);
}

void ModelValue::setEditEnable(int row, bool enabled) {
  if (!validRow(row)) return;
  // Keeps the type and checked state; only the editable flag changes.
  setRowState(row, type(row), enabled, isChecked(row));
}

QString ModelValue::value(int row) const { return cellRawText(row, ColValue); }

QString ModelValue::text(int row) const { return cellText(row, ColLabel); }

int ModelValue::type(int row) const { return rowKind(row, ColAction); }

bool ModelValue::isChecked(int row) const { return rowState(row, ColAction); }

bool ModelValue::isEditEnabled(int row) const { return rowEditable(row, ColAction); }

bool ModelValue::hasValueIcon(int row) const {
  QStandardItem* act = cell(row, ColAction);
  return act && act->data(CustomIconRole).isValid();
}
