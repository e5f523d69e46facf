/*
 * Draws an SVG file tinted by the stored colour, rendered again at each paint to the widget's
 * current size and enabled state and drawn at its top left. Path changes update the geometry and
 * repaint the widget.
 */
#include "widgeticon.h"

#include <QFile>
#include <QPainter>

#include "widgetstyles.h"
#include "widgetutils.h"

WidgetIcon::WidgetIcon(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

WidgetIcon::WidgetIcon(const QString& path, QWidget* parent) : WidgetIcon(parent) { setIconPath(path); }

void WidgetIcon::setIconPath(const QString& path) {
  if (path == m_path) return;
  m_path = path;
  updateGeometry();
  update();
}

void WidgetIcon::setIconColor(const QColor& color) {
  m_color = color;
  update();
}

bool WidgetIcon::hasValidIcon() const { return !m_path.isEmpty() && QFile::exists(m_path); }

QSize WidgetIcon::sizeHint() const {
  const int s = WidgetStyles::rescaled(32);
  return QSize(s, s);
}

void WidgetIcon::paintEvent(QPaintEvent*) {
  // Nothing is drawn without a path or when the widget has zero size.
  if (m_path.isEmpty() || width() <= 0 || height() <= 0) return;
  const QPixmap pm = WidgetUtils::getPixmapFromSVG(m_path, size(), m_color, isEnabled(), size(), 100);
  QPainter p(this);
  p.drawPixmap(0, 0, pm);
}
