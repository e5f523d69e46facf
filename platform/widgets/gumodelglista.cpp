/*
 * Grid page whose model has the picture columns followed by the text columns, with the first text
 * column stretching. The button bar is handed to the layout as the widget below the list.
 */
#include "gumodelglista.h"

#include <QHeaderView>
#include <QTableView>

#include "buttonbar.h"
#include "gulistmodel.h"
#include "widgetstyles.h"

namespace {
guListModel* lm(ProgRowModel* m) { return static_cast<guListModel*>(m); }
}  // namespace

// Negative picture counts become 0 and text counts become at least 1; e.g. the defaults 2 and 4
// give six columns, with column 2 stretching.
guModelGListA::guModelGListA(QWidget* parent, ButtonBar* buttonBar, int pixmapColumns, int textColumns)
    : guListPage(parent, new guListModel(qMax(0, pixmapColumns) + qMax(1, textColumns), qMax(0, pixmapColumns)), false,
                 buttonBar),
      m_bar(buttonBar),
      m_pixCols(qMax(0, pixmapColumns)) {
  QHeaderView* h = view()->horizontalHeader();
  for (int c = 0; c < m_pixCols; ++c) {
    h->setSectionResizeMode(c, QHeaderView::Fixed);
    h->resizeSection(c, WidgetStyles::rescaled(64));
  }
  m_layout->viewSetColumnSeparator(m_pixCols - 1, -1);
}

void guModelGListA::addRow(const QStringList& texts, const QList<QPixmap>& pixmaps) {
  guListModel* m = lm(m_model);
  const int row = m->appendEmptyRow();
  for (int c = 0; c < m_pixCols; ++c) m->setCellPixmap(row, c, c < pixmaps.size() ? pixmaps.at(c) : QPixmap());
  // Text i goes to column m_pixCols + i; texts beyond the last column are dropped.
  for (int i = 0; i < texts.size() && m_pixCols + i < m->columnCount(); ++i)
    m->setCellTextId(row, m_pixCols + i, texts.at(i));
}

void guModelGListA::clear() { m_model->removeRows(0, m_model->rowCount()); }

QPixmap guModelGListA::pixmap(int row, int column) const { return m_model->cellPixmap(row, column); }

QString guModelGListA::text(int row, int column) const { return m_model->cellText(row, column); }
