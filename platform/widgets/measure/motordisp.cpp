/*
 * Draws two motor tiles and the speed steps from the state that move() stores. move() normalises
 * its inputs and asks for a repaint, and paintEvent reads only the two signs, the level and the
 * enabled flag. A disabled widget keeps its stored state but draws every tile and step unlit.
 */
#include "motordisp.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "measurestyle.h"

namespace {
// Reduces any int to -1, 0 or +1, so move(5, -3, 2) stores +1 and -1.
int signOf(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

MotorDisp::MotorDisp(QWidget* parent) : QWidget(parent) {}

void MotorDisp::move(int signM1, int signM2, int level) {
  m_sign1 = signOf(signM1);
  m_sign2 = signOf(signM2);
  // Out-of-range levels are pinned: 7 becomes 4 and -2 becomes 0.
  m_level = std::clamp(level, 0, 4);
  update();
}

QSize MotorDisp::sizeHint() const { return QSize(300, 150); }
QSize MotorDisp::minimumSizeHint() const { return QSize(120, 60); }

void MotorDisp::changeEvent(QEvent* event) {
  // The drawing depends on isEnabled(), so a change of the enabled state needs a repaint even
  // though no stored value changed.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void MotorDisp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF all = QRectF(rect());
  MeasureStyle::drawFace(p, all, MeasureStyle::panel());
  const bool on = isEnabled();

  // Two motor tiles side by side, the speed level below them.
  const double pad = std::max(4.0, all.height() * 0.05);
  const double levelBand = all.height() * 0.2;
  // The tiles fill what is left after three pads across and three pads down plus the level band.
  // For 300x150: pad 7.5, band 30, tileW (300-22.5)/2 = 138.75, tileH 150-30-22.5 = 97.5.
  const double tileW = (all.width() - 3 * pad) / 2.0;
  const double tileH = all.height() - levelBand - 3 * pad;
  const int signs[2] = {m_sign1, m_sign2};
  for (int i = 0; i < 2; ++i) {
    QRectF tile(all.left() + pad + i * (tileW + pad), all.top() + pad, tileW, tileH);
    // A tile lights only when the widget is enabled and its motor has a non-zero sign.
    bool turning = on && signs[i] != 0;
    QColor face = turning ? MeasureStyle::primary() : MeasureStyle::statusColor(0);
    MeasureStyle::drawFace(p, tile, face);
    QColor ink = turning ? MeasureStyle::onPrimary() : (on ? MeasureStyle::text() : MeasureStyle::disabled());
    // Caption on the left third, rotation on the rest.
    int px = std::clamp(static_cast<int>(tileH * 0.3), 10, 40);
    p.setFont(MeasureStyle::font(px, true));
    p.setPen(ink);
    QRectF cap(tile.left() + pad, tile.top(), tile.width() * 0.4, tile.height());
    p.drawText(cap, Qt::AlignCenter, QStringLiteral("M%1").arg(i + 1));
    QRectF rot(tile.left() + tile.width() * 0.4, tile.top(), tile.width() * 0.6, tile.height());
    MeasureStyle::drawRotation(p, rot, signs[i], ink);
  }

  // Speed level: four steps, lit up to the level.
  const double stepW = std::min(40.0, (all.width() - 2 * pad) / 6.0);
  const double gap = stepW * 0.25;
  const double totalW = 4 * stepW + 3 * gap;
  double x = all.center().x() - totalW / 2.0;
  const double y0 = all.bottom() - pad;
  for (int s = 1; s <= 4; ++s) {
    // Step s is (0.4 + 0.15·s) of the band high: 0.55, 0.7, 0.85, 1.0. All steps share the bottom
    // edge y0, so they rise like stairs; a 30 px band gives 16.5 to 30 px.
    double h = levelBand * (0.4 + 0.15 * s);
    QRectF bar(x, y0 - h, stepW, h);
    p.setPen(Qt::NoPen);
    // Steps 1..m_level are lit, so level 0 lights none.
    p.setBrush(on && s <= m_level ? MeasureStyle::primary() : MeasureStyle::track());
    p.drawRoundedRect(bar, 2, 2);
    x += stepW + gap;
  }
}
