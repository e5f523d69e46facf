/*
 * Builds the list pages' row model and records its stretch column as the dynamic property
 * "defaultStretchColumn".
 */
#include "gulistmodel.h"

guListModel::guListModel(int columns, int stretchColumn, QObject* parent) : ProgRowModel(columns, parent) {
  setProperty("defaultStretchColumn", stretchColumn);
}
