#pragma once
// Row model of the library's own list pages: exposes the cell helpers of
// ProgRowModel to the pages that fill it.
#include "progrowmodel.h"

class guListModel : public ProgRowModel {
  Q_OBJECT
 public:
  guListModel(int columns, int stretchColumn, QObject* parent = nullptr);
  using ProgRowModel::appendEmptyRow;
  using ProgRowModel::cell;
  using ProgRowModel::setCellClickable;
  using ProgRowModel::setCellDimmed;
  using ProgRowModel::setCellLiteral;
  using ProgRowModel::setCellPixmap;
  using ProgRowModel::setCellTextId;
  using ProgRowModel::setRowClickable;
  using ProgRowModel::setRowDimmed;
};
