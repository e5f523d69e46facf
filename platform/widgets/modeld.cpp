/*
 * Fills a three-column row model for menu pages. Each appended row gets a text id and two
 * pictures, and a disabled row is both unclickable and dimmed.
 */
#include "modeld.h"

ModelD::ModelD(QObject* parent) : ProgRowModel(ColCount, parent) { setProperty("defaultStretchColumn", int(ColText)); }

void ModelD::append(const QString& text, const QPixmap& first, const QPixmap& second, bool disabled) {
  const int row = appendEmptyRow();
  setCellTextId(row, ColText, text);
  setCellPixmap(row, ColFirst, first);
  setCellPixmap(row, ColSecond, second);
  setDisabled(row, disabled);
}

void ModelD::setDisabled(int row, bool disabled) {
  if (!validRow(row)) return;
  setRowClickable(row, !disabled);
  setRowDimmed(row, disabled);
}

// The disabled state is read back from the text cell's clickability, so an invalid row reports
// false.
bool ModelD::isDisabled(int row) const { return validRow(row) && !isCellClickable(row, ColText); }

QString ModelD::text(int row) const { return cellText(row, ColText); }
