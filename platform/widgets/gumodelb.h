#pragma once
// Information page: rows of texts in columns (title | value), each column
// with its own alignment. Read only.
#include <QList>
#include <QStringList>

#include "gulistpage.h"

class guModelB : public guListPage {
  Q_OBJECT
 public:
  explicit guModelB(QWidget* parent = nullptr, bool withOkCancel = false, QWidget* second = nullptr);

  // texts: one per column (two columns; more are ignored). alignments: one
  // per column, missing ones left and vertically centred.
  void addRow(const QStringList& texts, const QList<Qt::Alignment>& alignments = QList<Qt::Alignment>());
  void setTexts(int row, const QStringList& texts);
  void clear();
  QString text(int row, int column) const;
};
