#pragma once
// What the local options pages (graph and balancing dashboard options,
// balancing log, client options) share: their table view is set up the same
// way and their rows are cleared the same way. These pages keep their
// options in the client settings file only; they never write the device.
class ProgLayout;
class QAbstractItemModel;

// Gives the model to the layout's table view and sets the view up: the two
// separator columns, no stretching of the last section, stretchColumn
// stretched, hiddenColumn hidden (-1: none), no horizontal scroll bar.
void optionsViewSetUp(ProgLayout* layout, QAbstractItemModel* model, int separatorFirst, int separatorSecond,
                      int stretchColumn, int hiddenColumn);

// Removes the model's rows, always the last one, while it has rows.
void optionsRowsClear(QAbstractItemModel* model);
