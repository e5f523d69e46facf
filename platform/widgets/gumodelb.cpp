/*
 * Two-column read-only text page. Each addRow appends an unclickable row, sets an alignment for
 * each column and writes the texts as literal strings.
 */
#include "gumodelb.h"

#include <QHeaderView>
#include <QTableView>

#include "gulistmodel.h"

namespace {
constexpr int kColumns = 2;
// The cast holds because the constructor always passes a guListModel.
guListModel* lm(ProgRowModel* m) { return static_cast<guListModel*>(m); }
}  // namespace

guModelB::guModelB(QWidget* parent, bool withOkCancel, QWidget* second)
    : guListPage(parent, new guListModel(kColumns, 1), withOkCancel, second) {
  view()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  view()->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void guModelB::addRow(const QStringList& texts, const QList<Qt::Alignment>& alignments) {
  guListModel* m = lm(m_model);
  const int row = m->appendEmptyRow();
  m->setRowClickable(row, false);
  for (int c = 0; c < kColumns; ++c) {
    const Qt::Alignment a = c < alignments.size() ? alignments.at(c) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    m->item(row, c)->setData(int(a), Qt::TextAlignmentRole);
  }
  setTexts(row, texts);
}

void guModelB::setTexts(int row, const QStringList& texts) {
  guListModel* m = lm(m_model);
  // Rows out of range are ignored. With fewer texts than columns, the remaining cells keep their
  // old text, and texts past column 1 are dropped.
  if (!m->validRow(row)) return;
  for (int c = 0; c < kColumns && c < texts.size(); ++c) m->setCellLiteral(row, c, texts.at(c));
}

void guModelB::clear() { m_model->removeRows(0, m_model->rowCount()); }

QString guModelB::text(int row, int column) const { return m_model->cellText(row, column); }
