#pragma once
// Single-choice list page: a radio mark (column 0), the choice's text
// (column 1, translated when it is a text id, the touch target) and an
// optional picture (column 2). A touch on a row's text moves the mark to
// that row (viewClick) before the page's owner sees the view's
// clicked(QModelIndex); the owner may put the mark back with selectRadio.
#include <QPixmap>

#include "gulistpage.h"

class Modellist : public guListPage {
  Q_OBJECT
 public:
  enum ColumnE { ColRadio = 0, ColText = 1, ColIcon = 2, ColCount = 3 };
  explicit Modellist(QWidget* parent = nullptr);

  // Adds a choice; marked makes it the current choice (one at most).
  void addRow(const QString& text, bool marked);
  void clear();
  // Marks row (any other row is unmarked; a row outside the list unmarks all).
  void selectRadio(int row);
  // The marked row, or -1.
  int selected() const { return m_selected; }
  QString text(int row) const;
  void setRowIcon(int row, const QPixmap& icon);
  QPixmap rowIcon(int row) const;

 public slots:
  void viewClick(const QModelIndex& index);

 signals:
  void selectionChanged(int row);

 private:
  void drawMark(int row, bool on);
  int m_selected = -1;
};
