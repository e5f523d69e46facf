#pragma once
// Parameter-set list page: per set a delete picture (column 0), a copy
// picture (column 1) and the set's text (column 2, the one that opens it).
// A picture whose action is not allowed shows its "off" picture and does
// not report touches.
#include <QList>
#include <QPixmap>

#include "gulistpage.h"

class guModelMListA : public guListPage {
  Q_OBJECT
 public:
  enum ColumnE { ColDelete = 0, ColCopy = 1, ColText = 2, ColArrow = 3, ColCount = 4 };
  explicit guModelMListA(QWidget* parent = nullptr);

  // iconsOn/iconsOff/allowed: one entry per picture column (delete, copy).
  void addRow(const QList<QPixmap>& iconsOn, const QList<QPixmap>& iconsOff, const QList<bool>& allowed,
              const QString& text);
  void clear();
  QString text(int row) const;
  bool isAllowed(int row, int column) const;
};
