#pragma once
// Table view of the touch lists. A touch reports clicked(QModelIndex) only
// when it lands on a cell that can be used (its item is enabled), and
// pressing and releasing happen on the same cell; read-only and disabled
// rows therefore never reach the pages.
//
// A finger dragged up or down the list scrolls it (beyond the drag distance
// of the platform); such a touch reports no cell, and every touch starts
// afresh, so the touch after a scroll is taken as any other. The list takes
// no gestures: a gesture recognised on it would hold back the touch after it.
#include <QPersistentModelIndex>
#include <QTableView>

class ProgTableView : public QTableView {
  Q_OBJECT
 public:
  explicit ProgTableView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;

  // Whether a touch on this cell is reported.
  bool isCellClickable(const QModelIndex& index) const;
  // What a touch on the cell does: emits clicked() when the cell is
  // clickable; returns whether it did.
  bool touchCell(const QModelIndex& index);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  // Text ids are translated when drawn: a language change only relayouts.
  void changeEvent(QEvent* e) override;

 private:
  QPersistentModelIndex m_pressed;
  bool m_touching = false;  // a press on the list, not yet released
  bool m_dragging = false;  // the touch has become a scroll
  QPoint m_pressPos;
  int m_pressScroll = 0;
};
