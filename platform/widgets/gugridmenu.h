#pragma once
// Menu page of large tiles (home page, settings): each tile shows a picture
// and a text and reports touches with clicked(). Below the tiles the maker
// and product logos.
#include <QFrame>
#include <QMap>
#include <QPair>
#include <QPixmap>

#include "plainpage.h"

class QGridLayout;
class QLabel;

class guGridMenuCell : public QFrame {
  Q_OBJECT
 public:
  guGridMenuCell(const QString& textId, const QPixmap& icon, QWidget* parent);

  QString textId() const { return m_textId; }
  QString text() const;
  QPixmap icon() const { return m_icon; }
  // Disabled tiles show their disabled picture, faint text, and report no touches.
  void setContentEnabled(bool enabled, const QPixmap& disabledIcon = QPixmap());
  bool isContentEnabled() const { return m_enabled; }
  // What a touch does; returns whether clicked() was emitted.
  bool click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QString m_textId;
  QPixmap m_icon;
  QPixmap m_disabledIcon;
  bool m_enabled = true;
  bool m_pressed = false;
};

class guGridMenu : public PlainPage {
  Q_OBJECT
 public:
  guGridMenu(const QPixmap& makerLogo, const QPixmap& productLogo, QWidget* parent = nullptr);

  // Adds (or replaces) the tile at row, column.
  guGridMenuCell* addContent(int row, int column, const QString& textId, const QPixmap& icon);
  // Enables or disables the tile; pixmap is shown while it is disabled.
  void enableContent(int row, int column, const QPixmap& pixmap, bool enabled);
  guGridMenuCell* cell(int row, int column) const;
  int cellCount() const { return m_cells.size(); }

 private:
  QGridLayout* m_grid = nullptr;
  QMap<QPair<int, int>, guGridMenuCell*> m_cells;
};
