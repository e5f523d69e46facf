#pragma once
// The set selection page: the free places of the device's eight parameter
// sets ("ST_SET" and the number), one of them marked, for a new set or a
// copy of a set. The controller opens it (r7ktDirector::showSetSelection)
// and OK (SetSelectSave) asks the device to make the set in the marked
// place. A place is chosen by a touch on its mark (column 3).
#include <QModelIndex>

#include "plainpage.h"

class ModelOptions;
class ProgLayout;

class r7ktSetSelector : public PlainPage {
  Q_OBJECT

 public:
  // Reads which places are free (item 87 of each set after a data latch).
  explicit r7ktSetSelector(int pageArg = 0, QWidget* parent = nullptr);

  // The chosen set (0..7); -1 when no place is free.
  int selectedSetNo() const { return iSelectedSet; }
  // The set of each row, in row order.
  int freeSetCount() const { return iFreeCount; }
  int freeSet(int row) const { return row >= 0 && row < iFreeCount ? iFreeSets[row] : -1; }

  ProgLayout* progLayout() const { return pProgLayout; }
  ModelOptions* model() const { return pModel; }

 public slots:
  // A touch on a row: only its mark (column 3) chooses the place.
  void getIndex(QModelIndex id);

 private:
  ProgLayout* pProgLayout = nullptr;
  ModelOptions* pModel = nullptr;
  int iFreeSets[8] = {};
  int iFreeCount = 0;
  int iSelectedSet = -1;
};
