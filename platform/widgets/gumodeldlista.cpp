/*
 * Menu list page over a three-column row model. The read-only and disabled flags live in private
 * roles of each row's text cell. refreshRow turns them into the row's clickable and dimmed state,
 * and addRow and setReadOnly both call it after setting a flag.
 */
#include "gumodeldlista.h"

#include <QHeaderView>
#include <QTableView>

#include "gulistmodel.h"
#include "progitemroles.h"
#include "widgetstyles.h"

namespace {
// Private roles on the ColText item, read back only by isReadOnly and isDisabled.
constexpr int ReadOnlyRole = Qt::UserRole + 130;
constexpr int DisabledRole = Qt::UserRole + 131;
guListModel* dm(ProgRowModel* m) { return static_cast<guListModel*>(m); }
}  // namespace

guModelDListA::guModelDListA(QWidget* parent, bool withOkCancel, QWidget* second)
    : guListPage(parent, new guListModel(ColCount, ColText), withOkCancel, second) {
  m_layout->viewSetArrowItemDelegateForColumn(ColArrow);
  QHeaderView* h = view()->horizontalHeader();
  h->setSectionResizeMode(ColText, QHeaderView::Stretch);
  h->setSectionResizeMode(ColValue, QHeaderView::ResizeToContents);
  h->setSectionResizeMode(ColArrow, QHeaderView::Fixed);
  h->resizeSection(ColArrow, WidgetStyles::rescaled(64));
}

void guModelDListA::addRow(const QString& textId, const QString& value, bool disabled) {
  guListModel* m = dm(m_model);
  const int row = m->appendEmptyRow();
  m->setCellTextId(row, ColText, textId);
  // The value is stored the same way as the label, as a text id, and value() returns it raw.
  m->setCellTextId(row, ColValue, value);
  m->item(row, ColValue)->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
  m->item(row, ColText)->setData(disabled, DisabledRole);
  refreshRow(row);
}

void guModelDListA::clear() { m_model->removeRows(0, m_model->rowCount()); }

void guModelDListA::refreshRow(int row) {
  guListModel* m = dm(m_model);
  if (!m->validRow(row)) return;
  // A row is usable only when neither flag is set. For example, a row added disabled and then
  // given setReadOnly(row, false) stays faint and untouchable.
  const bool usable = !isReadOnly(row) && !isDisabled(row);
  m->setRowClickable(row, usable);
  m->setRowDimmed(row, !usable);
}

void guModelDListA::setReadOnly(int row, bool readOnly) {
  guListModel* m = dm(m_model);
  if (!m->validRow(row)) return;
  m->item(row, ColText)->setData(readOnly, ReadOnlyRole);
  refreshRow(row);
}

bool guModelDListA::isReadOnly(int row) const {
  QStandardItem* it = dm(m_model)->cell(row, ColText);
  // A missing cell, such as one in an out-of-range row, reads as not read-only; isDisabled behaves
  // the same way.
  return it && it->data(ReadOnlyRole).toBool();
}

bool guModelDListA::isDisabled(int row) const {
  QStandardItem* it = dm(m_model)->cell(row, ColText);
  return it && it->data(DisabledRole).toBool();
}

// The text cell's clickable flag stands for the row, because refreshRow sets it through
// setRowClickable.
bool guModelDListA::isRowClickable(int row) const { return m_model->isCellClickable(row, ColText); }

void guModelDListA::setRowText(int row, const QString& text) { dm(m_model)->setCellLiteral(row, ColText, text); }

void guModelDListA::setValue(int row, const QString& value) { dm(m_model)->setCellTextId(row, ColValue, value); }

QString guModelDListA::text(int row) const { return m_model->cellText(row, ColText); }

QString guModelDListA::textId(int row) const { return m_model->cellRawText(row, ColText); }

QString guModelDListA::value(int row) const { return m_model->cellRawText(row, ColValue); }
