/*
 * Parameter-set page with two fixed picture columns of 80 pixels before rescaling, a stretching
 * text column and an arrow column. Whether a picture's action is allowed is kept only as that
 * cell's clickable flag, which isAllowed reads back.
 */
#include "gumodelmlista.h"

#include <QHeaderView>
#include <QTableView>

#include "gulistmodel.h"
#include "widgetstyles.h"

namespace {
guListModel* lm(ProgRowModel* m) { return static_cast<guListModel*>(m); }
}  // namespace

guModelMListA::guModelMListA(QWidget* parent) : guListPage(parent, new guListModel(ColCount, ColText), false, nullptr) {
  m_layout->viewSetArrowItemDelegateForColumn(ColArrow);
  m_layout->viewSetColumnSeparator(ColDelete, ColCopy);
  QHeaderView* h = view()->horizontalHeader();
  const int iconCol = WidgetStyles::rescaled(80);
  h->setSectionResizeMode(ColDelete, QHeaderView::Fixed);
  h->setSectionResizeMode(ColCopy, QHeaderView::Fixed);
  h->resizeSection(ColDelete, iconCol);
  h->resizeSection(ColCopy, iconCol);
  h->setSectionResizeMode(ColText, QHeaderView::Stretch);
  h->setSectionResizeMode(ColArrow, QHeaderView::Fixed);
  h->resizeSection(ColArrow, WidgetStyles::rescaled(64));
}

void guModelMListA::addRow(const QList<QPixmap>& iconsOn, const QList<QPixmap>& iconsOff, const QList<bool>& allowed,
                           const QString& text) {
  guListModel* m = lm(m_model);
  const int row = m->appendEmptyRow();
  for (int c = ColDelete; c <= ColCopy; ++c) {
    // The lists are indexed by column, which works because ColDelete and ColCopy are 0 and 1. A
    // missing allowed entry counts as not allowed, and missing pictures stay empty.
    const bool ok = c < allowed.size() && allowed.at(c);
    const QPixmap on = c < iconsOn.size() ? iconsOn.at(c) : QPixmap();
    const QPixmap off = c < iconsOff.size() ? iconsOff.at(c) : QPixmap();
    m->setCellPixmap(row, c, ok ? on : off);
    m->setCellClickable(row, c, ok);
  }
  // Stored as a literal, so text() returns it unchanged.
  m->setCellLiteral(row, ColText, text);
  QFont f = WidgetStyles::defaultFont(QString());
  f.setPixelSize(WidgetStyles::rescaled(22));
  f.setBold(true);
  m->item(row, ColText)->setData(f, Qt::FontRole);
  m->item(row, ColText)->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
}

void guModelMListA::clear() { m_model->removeRows(0, m_model->rowCount()); }

QString guModelMListA::text(int row) const { return m_model->cellRawText(row, ColText); }

bool guModelMListA::isAllowed(int row, int column) const {
  // Columns other than the two picture columns never count as allowed, even if they are clickable.
  if (column != ColDelete && column != ColCopy) return false;
  return m_model->isCellClickable(row, column);
}
