/*
 * Round gauge built on QwtDial: the constructor sets up a read-only 270-degree scale with no
 * backbone line and an arrow needle, and the two draw overrides add a coloured zone band, the
 * number, and hide the needle when there is no value. m_value keeps the raw reading, while QwtDial
 * only receives needleValue(), which is clamped into the scale. This way the text and its colour
 * report the real value, while the needle parks at the scale's end. setScale and setThresholds
 * check their input before storing it, and zoneOf works from the sorted thresholds that
 * drawScaleContents also uses to split the band.
 */
#include "analoggauge.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qwt_dial_needle.h>
#include <qwt_round_scale_draw.h>

#include "measurestyle.h"

namespace {
// The device's no-value marker arrives here as 0x80000000 / 1000.
constexpr double kNoValue = -2147483.648;
}  // namespace

AnalogGauge::AnalogGauge(QWidget* parent) : QwtDial(parent) {
  setReadOnly(true);
  setWrapping(false);
  setFrameShadow(QwtDial::Plain);
  setLineWidth(0);
  // Angles count clockwise from 3 o'clock, so origin 135 with arc 0 to 270 starts the scale at
  // lower left and ends it at lower right (405, that is 45 degrees). The bottom stays open for the
  // number.
  setOrigin(135.0);
  setScaleArc(0.0, 270.0);
  setFocusPolicy(Qt::NoFocus);

  QwtRoundScaleDraw* sd = new QwtRoundScaleDraw();
  sd->enableComponent(QwtAbstractScaleDraw::Backbone, false);
  sd->setTickLength(QwtScaleDiv::MinorTick, 4);
  sd->setTickLength(QwtScaleDiv::MediumTick, 6);
  sd->setTickLength(QwtScaleDiv::MajorTick, 10);
  sd->setSpacing(6);
  setScaleDraw(sd);

  QwtDialSimpleNeedle* needle =
      new QwtDialSimpleNeedle(QwtDialSimpleNeedle::Arrow, true, MeasureStyle::text(), MeasureStyle::text());
  needle->setWidth(8);
  setNeedle(needle);

  QPalette pal = palette();
  pal.setColor(QPalette::Base, MeasureStyle::panel());
  pal.setColor(QPalette::Window, MeasureStyle::panel());
  // QwtDial fills its face inside the scale with WindowText and draws the
  // scale with Text.
  pal.setColor(QPalette::WindowText, Qt::white);
  pal.setColor(QPalette::Text, MeasureStyle::text());
  setPalette(pal);
  // Applies the default scale through the checking setScale, which also places the needle.
  setScale(0.0, 100.0, 10, 0);
  setGaugeValue(0.0);
}

void AnalogGauge::setScale(double min, double max, int maxMajor, int maxMinor) {
  m_min = min;
  // An empty or reversed range, e.g. min 5 and max 5, becomes 5 to 6, so that no later division by
  // max - min divides by zero.
  m_max = max > min ? max : min + 1.0;
  // At least one major step; negative minor counts become 0.
  m_maxMajor = std::max(1, maxMajor);
  m_maxMinor = std::max(0, maxMinor);
  setScaleMaxMajor(m_maxMajor);
  setScaleMaxMinor(m_maxMinor);
  QwtDial::setScale(m_min, m_max);
  // Clamping depends on the range, so the needle is placed again.
  setGaugeValue(m_value);
}

void AnalogGauge::setThresholds(const QList<double>& thresholds) {
  m_thresholds.clear();
  // NaN and infinite thresholds are dropped; the sort lets zoneOf rely on the first, second,
  // second-to-last and last positions whatever order the caller used.
  for (double t : thresholds)
    if (std::isfinite(t)) m_thresholds.append(t);
  std::sort(m_thresholds.begin(), m_thresholds.end());
  update();
}

void AnalogGauge::setGaugeValue(double value) {
  m_value = value;
  // Qwt only gets the clamped position; m_value keeps the raw reading for the text and the
  // out-of-scale colour.
  QwtDial::setValue(needleValue());
  update();
}

void AnalogGauge::clearGaugeValue() { setGaugeValue(std::numeric_limits<double>::quiet_NaN()); }

void AnalogGauge::setDecimalValue(int decimals) {
  // Kept in 0 to 6, e.g. 9 becomes 6.
  m_decimals = std::clamp(decimals, 0, 6);
  update();
}

void AnalogGauge::setScaleDirection(bool highIsBad) {
  m_highIsBad = highIsBad;
  update();
}

// The 0.0005 margin catches the marker despite rounding: -2147483.648 and anything below it count
// as no value, -2147483.647 as a value.
bool AnalogGauge::hasGaugeValue() const { return std::isfinite(m_value) && m_value > kNoValue + 0.0005; }

double AnalogGauge::needleValue() const {
  // Without a value the needle rests at the scale's minimum; drawNeedle hides it anyway.
  if (!hasGaugeValue()) return m_min;
  return std::clamp(m_value, m_min, m_max);
}

// Only a real value can be out of scale: on a 0 to 100 scale, 120 gives true, the needle sits at
// 100 and the number turns to the alarm colour.
bool AnalogGauge::isOutOfScale() const { return hasGaugeValue() && (m_value < m_min || m_value > m_max); }

QString AnalogGauge::valueText() const {
  if (!hasGaugeValue()) return QStringLiteral(" --- ");
  return QString::number(m_value, 'f', m_decimals);
}

AnalogGauge::ZoneE AnalogGauge::zoneOf(double value) const {
  if (m_thresholds.isEmpty() || !std::isfinite(value)) return ZoneNone;
  const int n = m_thresholds.size();
  if (!m_highIsBad) {
    // Low values bad, thresholds {10, 20}: 5 is alarm, 10 and 15 warning, 25 good; with {10}
    // alone, 5 is alarm and 15 good. A value equal to a threshold falls into the better zone.
    if (value < m_thresholds.first()) return ZoneAlarm;
    if (n >= 2 && value < m_thresholds.at(1)) return ZoneWarning;
    return ZoneGood;
  }
  // High values bad, thresholds {70, 90}: 95 and 90 are alarm, 80 warning, 50 good; here a value
  // equal to a threshold falls into the worse zone.
  if (value >= m_thresholds.last()) return ZoneAlarm;
  if (n >= 2 && value >= m_thresholds.at(n - 2)) return ZoneWarning;
  return ZoneGood;
}

QSize AnalogGauge::sizeHint() const { return QSize(260, 260); }

static QColor zoneColor(AnalogGauge::ZoneE z) {
  switch (z) {
    case AnalogGauge::ZoneGood: return MeasureStyle::good();
    case AnalogGauge::ZoneWarning: return MeasureStyle::warning();
    case AnalogGauge::ZoneAlarm: return MeasureStyle::alarm();
    default: return MeasureStyle::track();
  }
}

void AnalogGauge::drawScaleContents(QPainter* painter, const QPointF& center, double radius) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);

  // Zone band just inside the ticks. Qwt's dial angles run clockwise from
  // 3 o'clock; QPainter's arcs counter-clockwise.
  const double band = std::max(4.0, radius * 0.10);
  // The stroke is centred half a band plus 2 px inside the radius, so the whole band stays inside
  // it.
  const double r = radius - band / 2.0 - 2.0;
  const QRectF arcRect(center.x() - r, center.y() - r, 2 * r, 2 * r);
  // Maps a value to a Qwt angle, clamped to the scale; on 0 to 100, 50 maps to 135 + 135 = 270
  // degrees.
  auto angleOf = [&](double v) {
    double f = (std::clamp(v, m_min, m_max) - m_min) / (m_max - m_min);
    return origin() + minScaleArc() + f * (maxScaleArc() - minScaleArc());
  };

  // The edges are min, each threshold strictly inside the scale in sorted order, and max; each
  // pair of neighbours is one arc.
  QList<double> edges;
  edges << m_min;
  for (double t : m_thresholds)
    if (t > m_min && t < m_max) edges << t;
  edges << m_max;
  for (int i = 0; i + 1 < edges.size(); ++i) {
    double a0 = angleOf(edges[i]), a1 = angleOf(edges[i + 1]);
    // The segment's midpoint picks its colour: on 0 to 100 with {10, 20} and low values bad, the
    // band is alarm from 0 to 10, warning from 10 to 20 and good from 20 to 100.
    double mid = (edges[i] + edges[i + 1]) / 2.0;
    QPen pen(zoneColor(zoneOf(mid)), band, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(pen);
    // Angles are negated because QPainter counts counter-clockwise, and multiplied by 16 because
    // drawArc takes sixteenths of a degree.
    painter->drawArc(arcRect, static_cast<int>(-a0 * 16.0), static_cast<int>(-(a1 - a0) * 16.0));
  }

  // The number.
  const int px = std::clamp(static_cast<int>(radius * 0.28), 10, 72);
  // The font is 28% of the radius, kept within 10 to 72 px.
  painter->setFont(MeasureStyle::font(px, true));
  QColor c = MeasureStyle::text();
  // The number's colour depends only on presence and range: dim without a value, alarm colour
  // outside the scale, plain text colour otherwise.
  if (!hasGaugeValue()) c = MeasureStyle::textDim();
  else if (isOutOfScale()) c = MeasureStyle::alarm();
  painter->setPen(c);
  // The text box spans the dial's width and starts 0.28 radius below the centre, in the open
  // bottom of the arc.
  QRectF textRect(center.x() - radius, center.y() + radius * 0.28, 2 * radius, px * 1.3);
  painter->drawText(textRect, Qt::AlignCenter, valueText());
  painter->restore();
}

void AnalogGauge::drawNeedle(QPainter* painter, const QPointF& center, double radius, double direction,
                             QPalette::ColorGroup colorGroup) const {
  if (!hasGaugeValue()) return;  // no needle rather than a needle at a made-up value
  // Draws Qwt's needle at 92% of the radius it was given.
  QwtDial::drawNeedle(painter, center, radius * 0.92, direction, colorGroup);
}
