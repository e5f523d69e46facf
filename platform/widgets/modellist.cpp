/*
 * Implements a single-choice list page on a guListModel, with a fixed-width radio column, a
 * stretching text column and an icon column. Only the text cell is clickable, so viewClick ignores
 * other cells and otherwise moves the mark through selectRadio. selectRadio redraws the old and
 * new radio pictures and emits selectionChanged only when the marked row changes. A rowsRemoved
 * handler keeps m_selected on the same row or clears it.
 */
#include "modellist.h"

#include <QHeaderView>
#include <QTableView>

#include "gulistmodel.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {
// The cast holds because the constructor gives the page a guListModel.
guListModel* lm(ProgRowModel* m) { return static_cast<guListModel*>(m); }
}  // namespace

Modellist::Modellist(QWidget* parent) : guListPage(parent, new guListModel(ColCount, ColText), false, nullptr) {
  QHeaderView* h = view()->horizontalHeader();
  h->setSectionResizeMode(ColRadio, QHeaderView::Fixed);
  h->resizeSection(ColRadio, WidgetStyles::rescaled(64));
  h->setSectionResizeMode(ColText, QHeaderView::Stretch);
  h->setSectionResizeMode(ColIcon, QHeaderView::ResizeToContents);
  connect(view(), &QAbstractItemView::clicked, this, &Modellist::viewClick);
  // Rows removed through the model take the mark with them.
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    // Removing rows 2..4 moves a mark at 7 to 4; a mark inside the removed range is cleared.
    if (m_selected >= first && m_selected <= last) m_selected = -1;
    else if (m_selected > last) m_selected -= last - first + 1;
  });
}

void Modellist::addRow(const QString& text, bool marked) {
  guListModel* m = lm(m_model);
  const int row = m->appendEmptyRow();
  m->setCellTextId(row, ColText, text);
  // Only the text is a touch target: a touch must mean the same to the list
  // and to its owner.
  m->setCellClickable(row, ColRadio, false);
  m->setCellClickable(row, ColIcon, false);
  drawMark(row, false);
  // Marking a row unmarks the previously marked one, so at most one row carries the mark.
  if (marked) selectRadio(row);
}

void Modellist::clear() {
  m_model->removeRows(0, m_model->rowCount());
  m_selected = -1;
}

void Modellist::drawMark(int row, bool on) {
  lm(m_model)->setCellPixmap(row, ColRadio,
                             WidgetUtils::getModelIcon(2, on ? WidgetUtils::IconRadioOn : WidgetUtils::IconRadioOff, true));
}

void Modellist::selectRadio(int row) {
  const int old = m_selected;
  m_selected = m_model->validRow(row) ? row : -1;
  // No redraw or signal when the mark does not move, including a touch on the row already marked.
  if (old == m_selected) return;
  if (m_model->validRow(old)) drawMark(old, false);
  if (m_selected >= 0) drawMark(m_selected, true);
  emit selectionChanged(m_selected);
}

void Modellist::viewClick(const QModelIndex& index) {
  // Indexes from any other model are ignored.
  if (!index.isValid() || index.model() != m_model) return;
  if (!m_model->isCellClickable(index.row(), index.column())) return;
  selectRadio(index.row());
}

QString Modellist::text(int row) const { return m_model->cellText(row, ColText); }

void Modellist::setRowIcon(int row, const QPixmap& icon) { lm(m_model)->setCellPixmap(row, ColIcon, icon); }

QPixmap Modellist::rowIcon(int row) const { return m_model->cellPixmap(row, ColIcon); }
