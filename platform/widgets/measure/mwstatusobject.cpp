/*
 * Draws a round status lamp. Colour codes 1, 2 and 3 map to the style's good, warning and alarm
 * colours; 0, and any other stored value, maps to its track colour. mwStatusObject wraps one lamp
 * in a form widget and passes setColor and color through.
 */
#include "mwstatusobject.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "measurestyle.h"

StatusLamp::StatusLamp(QWidget* parent) : QWidget(parent) {}

void StatusLamp::setColor(int color) {
  m_color = (color >= 0 && color <= 3) ? color : 0;
  update();
}

QColor StatusLamp::lampColor() const {
  switch (m_color) {
    case 1: return MeasureStyle::good();
    case 2: return MeasureStyle::warning();
    case 3: return MeasureStyle::alarm();
    default: return MeasureStyle::track();
  }
}

QSize StatusLamp::sizeHint() const { return QSize(80, 80); }

void StatusLamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The lamp diameter is 80% of the shorter side, centred; the 80x80 size hint gives a 64 px lamp.
  const double d = std::min(width(), height()) * 0.8;
  const QPointF c = QRectF(rect()).center();
  QRectF lamp(c.x() - d / 2, c.y() - d / 2, d, d);
  QColor base = lampColor();
  // The gradient centre is moved up and left by 15% of the diameter, as a highlight. An off lamp
  // is lightened less (115 against 150), so it looks unlit.
  QRadialGradient g(c - QPointF(d * 0.15, d * 0.15), d * 0.6);
  g.setColorAt(0.0, m_color == 0 ? base.lighter(115) : base.lighter(150));
  g.setColorAt(1.0, base);
  // The frame is 4% of the diameter, never under 1 px.
  p.setPen(QPen(MeasureStyle::frame(), std::max(1.0, d * 0.04)));
  p.setBrush(g);
  p.drawEllipse(lamp);
}

mwStatusObject::mwStatusObject(QWidget* parent) : QvxWidget(parent) {
  m_lamp = new StatusLamp;
  m_lamp->setObjectName(QStringLiteral("Lamp"));
  setContentWidget(m_lamp);
}
