#pragma once
// Grid list page (device file system): rows of pictures in the first columns
// and texts after them, with a button bar below the list. Every cell reports
// touches; the owner decides from row and column.
#include <QList>
#include <QPixmap>
#include <QStringList>

#include "gulistpage.h"

class ButtonBar;

class guModelGListA : public guListPage {
  Q_OBJECT
 public:
  // pixmapColumns: how many leading columns hold pictures; textColumns: how
  // many text columns follow.
  explicit guModelGListA(QWidget* parent = nullptr, ButtonBar* buttonBar = nullptr, int pixmapColumns = 2,
                         int textColumns = 4);

  // pixmaps fill the picture columns (missing ones stay empty); texts fill
  // the text columns (text ids show translated).
  void addRow(const QStringList& texts, const QList<QPixmap>& pixmaps);
  void clear();
  ButtonBar* buttonBar() const { return m_bar; }
  int pixmapColumns() const { return m_pixCols; }
  QPixmap pixmap(int row, int column) const;
  QString text(int row, int column) const;  // column counted over all columns

 private:
  ButtonBar* m_bar = nullptr;
  int m_pixCols = 2;
};
