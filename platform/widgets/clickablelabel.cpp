/*
 * Keeps a label's pixmap in step with whether it can be clicked, and turns a left press and
 * release inside it into click(), which emits clicked() only while clicks are enabled and the
 * widget is enabled and shown. Each setter calls refreshPixmap, so pixmaps and the click state may
 * be set in any order.
 */
#include "clickablelabel.h"

#include <QMouseEvent>
#include <QPainter>

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

void ClickableLabel::setClickEnabled(bool enabled) {
  m_clickEnabled = enabled;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  refreshPixmap();
}

void ClickableLabel::setPixmapEnabled(const QPixmap& pixmap) {
  m_pixEnabled = pixmap;
  refreshPixmap();
}

void ClickableLabel::setPixmapDisabled(const QPixmap& pixmap) {
  m_pixDisabled = pixmap;
  refreshPixmap();
}

void ClickableLabel::refreshPixmap() {
  // While clickable, or without an enabled pixmap, the enabled pixmap is shown if present, else
  // the disabled one when not clickable; with neither, the shown pixmap stays as it was.
  if (m_clickEnabled || m_pixEnabled.isNull()) {
    if (!m_pixEnabled.isNull()) setPixmap(m_pixEnabled);
    else if (!m_pixDisabled.isNull() && !m_clickEnabled) setPixmap(m_pixDisabled);
    return;
  }
  if (!m_pixDisabled.isNull()) {
    setPixmap(m_pixDisabled);
    return;
  }
  // No disabled picture given: a faint copy of the enabled one.
  QPixmap faint(m_pixEnabled.size());
  faint.fill(Qt::transparent);
  QPainter p(&faint);
  p.setOpacity(0.35);
  p.drawPixmap(0, 0, m_pixEnabled);
  p.end();
  setPixmap(faint);
}

bool ClickableLabel::click() {
  if (!m_clickEnabled || !isEnabled() || isHidden()) return false;
  emit clicked();
  return true;
}

void ClickableLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_pressed = true;
  QLabel::mousePressEvent(e);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* e) {
  const bool wasPressed = m_pressed;
  m_pressed = false;
  // A release outside the label, or after a press of another button, does not click.
  if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->pos())) {
    click();
    return;
  }
  QLabel::mouseReleaseEvent(e);
}
