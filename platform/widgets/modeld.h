#pragma once
// Rows of a menu page: text | first picture | second picture. Pages draw a
// forward arrow in the text column (ProgLayout::viewSetArrowItemDelegateForColumn).
#include <QPixmap>
#include <QString>

#include "progrowmodel.h"

class ModelD : public ProgRowModel {
  Q_OBJECT
 public:
  enum ColumnE { ColText = 0, ColFirst = 1, ColSecond = 2, ColCount = 3 };
  explicit ModelD(QObject* parent = nullptr);

  // text: text id shown translated; disabled rows are faint and report no touches.
  void append(const QString& text, const QPixmap& first, const QPixmap& second, bool disabled);
  void setDisabled(int row, bool disabled);
  bool isDisabled(int row) const;
  QString text(int row) const;
};
