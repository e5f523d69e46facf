/*
 * Options page over a four-column row model with an OK/Cancel bar. Each row's kind is kept in the
 * action cell's RowKindRole and decides the row's action picture and whether the row can be
 * touched. setCellEnabled and setRowEnabled both check that kind, so display rows stay
 * untouchable.
 */
#include "gumodeloptionslista.h"

#include <QHeaderView>
#include <QTableView>

#include "gulistmodel.h"
#include "progitemroles.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {
guListModel* lm(ProgRowModel* m) { return static_cast<guListModel*>(m); }

// Resource paths and names ending in .svg or .png, in any case, count as pictures; anything else
// in the first column is treated as a text id.
bool isPicturePath(const QString& s) {
  return s.startsWith(QLatin1String(":/")) || s.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
         s.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}
}  // namespace

guModelOptionsListA::guModelOptionsListA(QWidget* parent)
    : guListPage(parent, new guListModel(ColCount, ColLabel), true, nullptr) {
  m_layout->viewSetColumnSeparator(ColFirst, ColValue);
  QHeaderView* h = view()->horizontalHeader();
  h->setSectionResizeMode(ColLabel, QHeaderView::Stretch);
  h->setSectionResizeMode(ColFirst, QHeaderView::ResizeToContents);
  h->setSectionResizeMode(ColValue, QHeaderView::ResizeToContents);
  h->setSectionResizeMode(ColAction, QHeaderView::Fixed);
  h->resizeSection(ColAction, WidgetStyles::rescaled(64));
}

void guModelOptionsListA::addRow(const QString& textId, const QString& first, const QString& value, int kind) {
  guListModel* m = lm(m_model);
  const int row = m->appendEmptyRow();
  m->setCellTextId(row, ColLabel, textId);
  if (isPicturePath(first)) {
    // Pictures are drawn into a 56 x 34 box before rescaling.
    const QSize s(WidgetStyles::rescaled(56), WidgetStyles::rescaled(34));
    m->setCellPixmap(row, ColFirst, WidgetUtils::getPixmapFromSVG(first, s, QColor(), true, s, 100));
    m->item(row, ColFirst)->setData(first, ProgItemRoles::PicturePathRole);
  } else {
    m->setCellTextId(row, ColFirst, first);
  }
  m->setCellTextId(row, ColValue, value);
  m->item(row, ColValue)->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
  m->item(row, ColAction)->setData(kind, ProgItemRoles::RowKindRole);
  // Typed and empty-entry rows get the edit picture and list rows get the list picture; display
  // rows and any other kind get none.
  int icon = WidgetUtils::IconNone;
  if (kind == KindTyped || kind == KindEmptyEntry) icon = WidgetUtils::IconEdit;
  else if (kind == KindList) icon = WidgetUtils::IconList;
  if (icon != WidgetUtils::IconNone) m->setCellPixmap(row, ColAction, WidgetUtils::getModelIcon(2, icon, true));
  if (kind == KindDisplay) {
    // Shown, never touched; the first cell's picture is faint until enabled.
    m->setRowClickable(row, false);
    m->setCellDimmed(row, ColFirst, true);
  }
}

void guModelOptionsListA::clear() { m_model->removeRows(0, m_model->rowCount()); }

QString guModelOptionsListA::getValue(int row) const { return m_model->cellRawText(row, ColValue); }

void guModelOptionsListA::setValue(int row, const QString& value) { lm(m_model)->setCellTextId(row, ColValue, value); }

QString guModelOptionsListA::text(int row) const { return m_model->cellText(row, ColLabel); }

int guModelOptionsListA::kind(int row) const {
  QStandardItem* it = lm(m_model)->cell(row, ColAction);
  // Returns -1 when the row has no action cell, e.g. for an out-of-range row.
  return it ? it->data(ProgItemRoles::RowKindRole).toInt() : -1;
}

void guModelOptionsListA::setCellEnabled(int row, int column, bool enabled) {
  guListModel* m = lm(m_model);
  if (!m->cell(row, column)) return;
  m->setCellDimmed(row, column, !enabled);
  // Display rows only change their look, so they stay untouchable however often they are enabled.
  if (kind(row) != KindDisplay) m->setCellClickable(row, column, enabled);
}

bool guModelOptionsListA::isCellEnabled(int row, int column) const {
  QStandardItem* it = lm(m_model)->cell(row, column);
  // A cell counts as enabled unless its DimmedRole is true; a missing cell counts as disabled.
  return it && !it->data(ProgItemRoles::DimmedRole).toBool();
}

void guModelOptionsListA::setCellTextColor(int row, int column, const QColor& color) {
  // An invalid colour removes the foreground role from the cell.
  if (QStandardItem* it = lm(m_model)->cell(row, column))
    it->setData(color.isValid() ? QVariant(QBrush(color)) : QVariant(), Qt::ForegroundRole);
}

void guModelOptionsListA::setRowIcon(int row, const QPixmap& icon) { lm(m_model)->setCellPixmap(row, ColAction, icon); }

void guModelOptionsListA::setRowEnabled(int row, bool enabled) {
  guListModel* m = lm(m_model);
  if (!m->validRow(row)) return;
  // Display rows never become clickable. Only the action cell is dimmed; the other cells keep
  // their look.
  m->setRowClickable(row, enabled && kind(row) != KindDisplay);
  m->setCellDimmed(row, ColAction, !enabled);
}
