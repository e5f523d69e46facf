#pragma once
// A label the operator can touch: header buttons (Back, Home, function
// button), status-bar fields. It shows its enabled pixmap while it can be
// clicked and its disabled pixmap (or a dimmed copy) while it cannot, and
// emits clicked() only while clicks are enabled.
#include <QLabel>
#include <QPixmap>

class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

  void setClickEnabled(bool enabled);
  bool isClickEnabled() const { return m_clickEnabled; }

  void setPixmapEnabled(const QPixmap& pixmap);
  void setPixmapDisabled(const QPixmap& pixmap);
  QPixmap pixmapEnabled() const { return m_pixEnabled; }
  QPixmap pixmapDisabled() const { return m_pixDisabled; }

  // What a touch does: emits clicked() when clicks are enabled and the label
  // is visible and enabled; returns whether it did.
  bool click();

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void refreshPixmap();

  bool m_clickEnabled = true;
  bool m_pressed = false;
  QPixmap m_pixEnabled;
  QPixmap m_pixDisabled;
};
