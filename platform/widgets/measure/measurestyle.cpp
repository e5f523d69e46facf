/*
 * Gives the measurement widgets semantic colour names, each read from WidgetStyles at call time
 * rather than cached. statusColor and statusTextColor turn the dashboards' state numbers into a
 * face and a matching text colour. font derives sized fonts from the program's default font.
 * drawFace and drawRotation paint inside save/restore pairs, so they leave the caller's painter
 * settings as they found them.
 */
#include "measurestyle.h"

#include "widgetstyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace MeasureStyle {

namespace {
QColor pal(int index) { return WidgetStyles::paletteColor(index); }
}  // namespace

QColor primary() { return WidgetStyles::getPrimaryColor(); }
QColor onPrimary() { return WidgetStyles::getOnPrimaryColor(); }
QColor start() { return WidgetStyles::getStartColor(); }
QColor stop() { return WidgetStyles::getStopColor(); }
QColor alarm() { return WidgetStyles::getAlarmColor(); }
QColor warning() { return WidgetStyles::getWarningColor(); }
QColor good() { return pal(WidgetStyles::PaletteGreen); }
QColor panel() { return pal(WidgetStyles::PaletteGrey1); }
QColor track() { return pal(WidgetStyles::PaletteGrey3); }
QColor frame() { return pal(WidgetStyles::PaletteGrey5); }
QColor text() { return WidgetStyles::getOnBackgroundColor(); }
QColor textDim() { return pal(WidgetStyles::PaletteGrey6); }
QColor disabled() { return pal(WidgetStyles::PaletteGrey4); }

// States 1 to 4 map to good, warning, alarm and a dark red; 0 and any unknown number fall to a
// light grey.
QColor statusColor(int state) {
  switch (state) {
    case 1: return good();
    case 2: return warning();
    case 3: return alarm();
    case 4: return pal(WidgetStyles::PaletteRedDark);
    default: return pal(WidgetStyles::PaletteGrey2);
  }
}

// White on the good, alarm and invalid faces; the normal text colour on warning and on the grey of
// unknown states.
QColor statusTextColor(int state) {
  switch (state) {
    case 1:
    case 3:
    case 4: return QColor(Qt::white);
    case 2: return text();
    default: return text();
  }
}

QFont font(int pixelSize, bool bold) {
  QFont f = WidgetStyles::defaultFont(QString());
  // The size is raised to at least 1, since QFont does not accept a pixel size of 0 or less.
  f.setPixelSize(std::max(1, pixelSize));
  f.setBold(bold);
  return f;
}

void drawFace(QPainter& p, const QRectF& r, const QColor& fill, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(frame(), 1.0));
  p.setBrush(fill);
  // Insetting by half a pixel keeps the 1-pixel outline on whole pixels and inside r.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.restore();
}

}  // namespace MeasureStyle

namespace MeasureStyle {
void drawRotation(QPainter& p, const QRectF& r, int sign, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // s is the shorter side, so the symbol stays round in any rectangle; the stop square is 0.56 s
  // wide.
  const double s = std::min(r.width(), r.height());
  const QPointF c = r.center();
  if (sign == 0) {
    double q = s * 0.28;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(c.x() - q, c.y() - q, 2 * q, 2 * q), q * 0.2, q * 0.2);
    p.restore();
    return;
  }
  const double rad = s * 0.34;
  const double w = std::max(2.0, s * 0.09);
  QRectF arc(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
  p.setPen(QPen(color, w, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // A 270 degree arc open at the top right; the head sits at its end.
  const double startDeg = 60.0, spanDeg = 270.0;
  // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from three o'clock;
  // this arc runs from 60 through 330 degrees.
  p.drawArc(arc, static_cast<int>(startDeg * 16), static_cast<int>(spanDeg * 16));
  double endDeg = sign > 0 ? startDeg : startDeg + spanDeg;  // clockwise ends at the start angle
  double a = endDeg * M_PI / 180.0;
  // The sine is subtracted because screen y grows downward while the angle is measured
  // counter-clockwise.
  QPointF tip(c.x() + rad * std::cos(a), c.y() - rad * std::sin(a));
  // Tangent direction of travel at the end point.
  QPointF dir = sign > 0 ? QPointF(std::sin(a), std::cos(a)) : QPointF(-std::sin(a), -std::cos(a));
  // norm is dir turned by a right angle; the two base corners of the head sit on either side of
  // the arc along it.
  QPointF norm(-dir.y(), dir.x());
  // A slim head that reaches ahead of the arc end, so that the way it turns
  // reads at a glance.
  const double len = w * 2.6, half = w * 1.25;
  QPainterPath head;
  head.moveTo(tip + dir * len);
  head.lineTo(tip + norm * half - dir * w * 0.3);
  head.lineTo(tip - norm * half - dir * w * 0.3);
  head.closeSubpath();
  p.fillPath(head, color);
  p.restore();
}
}  // namespace MeasureStyle
