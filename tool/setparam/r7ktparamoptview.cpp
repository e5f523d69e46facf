/*
 * Sets up the table view of a local options page and clears an options model's rows; both act only
 * on the layout and model passed in.
 */
#include "r7ktparamoptview.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

#include "proglayout.h"

void optionsViewSetUp(ProgLayout* layout, QAbstractItemModel* model, int separatorFirst, int separatorSecond,
                      int stretchColumn, int hiddenColumn) {
  QTableView* view = layout->viewPtr();
  view->setModel(model);
  layout->viewSetColumnSeparator(separatorFirst, separatorSecond);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
  if (hiddenColumn >= 0) view->setColumnHidden(hiddenColumn, true);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Taking the last row each time keeps the indices of the rows still to go unchanged; an empty
// model is left alone.
void optionsRowsClear(QAbstractItemModel* model) {
  while (model->rowCount() > 0) model->removeRow(model->rowCount() - 1);
}
