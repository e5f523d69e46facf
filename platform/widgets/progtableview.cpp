/*
 * Turns QTableView into a touch list: no selection, editing, focus, grid or headers, with pixel
 * scrolling and fixed row heights. For the left button the press, move and release handlers
 * replace the base class's mouse handling. A press records the cell, position and scroll value; a
 * move turns the touch into a scroll once it passes the drag distance; a release reports through
 * touchCell only when nothing scrolled and it lands on the pressed cell. touchCell and
 * isCellClickable also serve callers that touch cells without a mouse.
 */
#include "progtableview.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "widgetstyles.h"

ProgTableView::ProgTableView(QWidget* parent) : QTableView(parent) {
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(false);
  setWordWrap(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  horizontalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setMouseTracking(false);
  viewport()->ungrabGesture(Qt::PanGesture);
}

void ProgTableView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  if (!model) return;
  // Default column sizing: every column fits its content, one column takes
  // the rest of the width. Pages may change it afterwards.
  QHeaderView* h = horizontalHeader();
  h->setStretchLastSection(false);
  const QVariant sv = model->property("defaultStretchColumn");
  // Without the model's defaultStretchColumn property the last column stretches, e.g. column 2 of
  // three; a value outside the columns leaves every column sized to its content.
  const int stretch = sv.isValid() ? sv.toInt() : model->columnCount() - 1;
  for (int c = 0; c < model->columnCount(); ++c)
    h->setSectionResizeMode(c, c == stretch ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

bool ProgTableView::isCellClickable(const QModelIndex& index) const {
  // An index from another model is refused.
  if (!index.isValid() || index.model() != model()) return false;
  if (isColumnHidden(index.column()) || isRowHidden(index.row())) return false;
  return index.flags().testFlag(Qt::ItemIsEnabled);
}

bool ProgTableView::touchCell(const QModelIndex& index) {
  // A disabled view reports no touch.
  if (!isEnabled() || !isCellClickable(index)) return false;
  emit clicked(index);
  return true;
}

void ProgTableView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QTableView::mousePressEvent(e);
    return;
  }
  // The base press handling is skipped for the left button, so nothing is selected; pressed() is
  // emitted by hand below.
  m_pressed = indexAt(e->pos());
  m_touching = true;
  m_dragging = false;
  m_pressPos = e->pos();
  // The scroll base for a drag: the bar is set to this value minus the finger's travel, so a 30 px
  // drag down from 100 scrolls to 70.
  m_pressScroll = verticalScrollBar()->value();
  emit pressed(m_pressed);
}

void ProgTableView::mouseMoveEvent(QMouseEvent* e) {
  // No drag selection: the list is touched, not selected. A finger moved
  // far enough scrolls it.
  e->accept();
  if (!m_touching || !(e->buttons() & Qt::LeftButton)) return;
  const int dy = e->pos().y() - m_pressPos.y();
  // Below the drag distance the touch can still be a tap; once scrolling, it stays a scroll even
  // if the finger comes back.
  if (!m_dragging && qAbs(dy) < QApplication::startDragDistance()) return;
  m_dragging = true;
  verticalScrollBar()->setValue(m_pressScroll - dy);
}

void ProgTableView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QTableView::mouseReleaseEvent(e);
    return;
  }
  const QModelIndex idx = indexAt(e->pos());
  const QPersistentModelIndex pressedIdx = m_pressed;
  const bool scrolled = m_dragging;
  // The touch state is cleared before any report, so the next press starts afresh whatever the
  // clicked() slot does.
  m_pressed = QPersistentModelIndex();
  m_touching = false;
  m_dragging = false;
  if (scrolled) return;
  // Releasing on a cell other than the pressed one reports nothing.
  if (idx.isValid() && idx == QModelIndex(pressedIdx)) touchCell(idx);
}

void ProgTableView::mouseDoubleClickEvent(QMouseEvent* e) {
  // A quick second touch is another touch, not a double click.
  mousePressEvent(e);
}

void ProgTableView::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) {
    // Translations come from the model's data(), so relaying out and repainting is enough for new
    // texts to show and resize their columns.
    scheduleDelayedItemsLayout();
    viewport()->update();
  }
  QTableView::changeEvent(e);
}
