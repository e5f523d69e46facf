/*
 * Bar graph, horizontal or vertical, that fills a track up to a value, draws a tick scale on one
 * side and labelled markers on the other, and shows a chevron for a value beyond the range.
 * Setters only store and call update(). paintEvent reads the state back through drawMin, drawMax,
 * fraction and scaleTicks, which turn unusable ranges and steps into drawable ones. Markers are
 * keyed by label: setMarker gives an existing label its new value, so each label appears once.
 * m_value stays raw, so the over- and under-range tests see the real reading while the fill is
 * clamped.
 */
#include "bargraphwithmarkers.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "measurestyle.h"

namespace {
// Decimals needed to write every multiple of step exactly (up to 4).
int decimalsFor(double step) {
  // Tries 0 to 3 decimals with a relative tolerance: 0.25 becomes whole as 25 at d = 2, so 2; 1/3
  // never becomes whole, so 4.
  for (int d = 0; d < 4; ++d) {
    double scaled = step * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, std::fabs(scaled))) return d;
  }
  return 4;
}
// Caps the tick count, so a tiny step over a wide range cannot produce thousands of labels.
constexpr int kMaxTicks = 50;
}  // namespace

BargraphWithMarkers::BargraphWithMarkers(QWidget* parent)
    : QWidget(parent), m_barColor(MeasureStyle::primary()) {}

// Nothing is checked here; at paint time drawMin, drawMax and scaleTicks deal with NaN, a reversed
// range or a step of zero or less.
void BargraphWithMarkers::setScale(double min, double max, double step) {
  m_min = min;
  m_max = max;
  m_step = step;
  update();
}

void BargraphWithMarkers::setValue(double value) {
  // An equal value skips the repaint; NaN never compares equal, so setting NaN always repaints.
  if (value == m_value) return;
  m_value = value;
  update();
}

void BargraphWithMarkers::setBarColor(const QColor& color) {
  m_barColor = color;
  update();
}

// An existing label keeps its place in the list and gets the new value; a new label goes to the
// end and is drawn last.
void BargraphWithMarkers::setMarker(const QString& label, double value) {
  for (Marker& m : m_markers) {
    if (m.label == label) {
      m.value = value;
      update();
      return;
    }
  }
  m_markers.append(Marker{label, value});
  update();
}

// Removes the first match only; setMarker keeps labels unique, so there is at most one.
bool BargraphWithMarkers::removeMarker(const QString& label) {
  for (int i = 0; i < m_markers.size(); ++i) {
    if (m_markers[i].label == label) {
      m_markers.removeAt(i);
      update();
      return true;
    }
  }
  return false;
}

void BargraphWithMarkers::clearMarkers() {
  m_markers.clear();
  update();
}

bool BargraphWithMarkers::hasMarker(const QString& label) const {
  return std::any_of(m_markers.begin(), m_markers.end(),
                     [&](const Marker& m) { return m.label == label; });
}

double BargraphWithMarkers::markerValue(const QString& label) const {
  for (const Marker& m : m_markers)
    if (m.label == label) return m.value;
  // An unknown label gives NaN, the same value that paintEvent skips for markers.
  return std::numeric_limits<double>::quiet_NaN();
}

// A NaN or infinite min is drawn as 0.
double BargraphWithMarkers::drawMin() const { return std::isfinite(m_min) ? m_min : 0.0; }

double BargraphWithMarkers::drawMax() const {
  double lo = drawMin();
  // A missing or non-increasing max becomes min + 1, e.g. min 10 and max 10 draw as 10 to 11.
  if (!std::isfinite(m_max) || m_max <= lo) return lo + 1.0;
  return m_max;
}

double BargraphWithMarkers::shownValue() const {
  // Without a finite value the fill is empty.
  if (!std::isfinite(m_value)) return drawMin();
  return std::clamp(m_value, drawMin(), drawMax());
}

bool BargraphWithMarkers::isOverRange() const { return std::isfinite(m_value) && m_value > drawMax(); }
bool BargraphWithMarkers::isUnderRange() const { return std::isfinite(m_value) && m_value < drawMin(); }

// Position along the bar from 0 to 1: on 0 to 200, 50 gives 0.25 and 250 gives 1.
double BargraphWithMarkers::fraction(double v) const {
  double lo = drawMin(), hi = drawMax();
  if (!std::isfinite(v)) return 0.0;
  return std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
}

QVector<double> BargraphWithMarkers::scaleTicks() const {
  double lo = drawMin(), hi = drawMax();
  double step = m_step;
  // Without a usable step the scale gets five intervals, e.g. 0 to 100 gives a step of 20.
  if (!std::isfinite(step) || step <= 0.0) step = (hi - lo) / 5.0;
  // More than 50 intervals shrink to 50: 0 to 1000 with step 1 becomes step 20.
  if ((hi - lo) / step > kMaxTicks) step = (hi - lo) / kMaxTicks;
  QVector<double> ticks;
  for (int i = 0;; ++i) {
    double v = lo + i * step;
    // The tolerance keeps the last tick when rounding leaves lo + i * step just above hi, and min
    // then puts it at hi exactly.
    if (v > hi + step * 1e-6) break;
    ticks.append(std::min(v, hi));
    // Guard against runaway loops: at most 52 ticks are added.
    if (i > kMaxTicks) break;
  }
  return ticks;
}

QString BargraphWithMarkers::tickText(double v) const {
  // Decimals cover both the step and the minimum: min 0.5 with step 2 gives 1 decimal, so the
  // labels read 0.5, 2.5 and so on.
  double step = m_step > 0.0 && std::isfinite(m_step) ? m_step : (drawMax() - drawMin()) / 5.0;
  int d = std::max(decimalsFor(step), decimalsFor(drawMin()));
  return QString::number(v, 'f', d);
}

QSize BargraphWithMarkers::sizeHint() const { return QSize(320, 90); }
QSize BargraphWithMarkers::minimumSizeHint() const { return QSize(60, 40); }

void BargraphWithMarkers::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF all = QRectF(rect());
  MeasureStyle::drawFace(p, all, MeasureStyle::panel());

  const bool horizontal = isHorizontal();
  const double thick = horizontal ? all.height() : all.width();
  // Labels take 17% of the widget's thickness, within 10 to 28 px.
  const int labelPx = std::clamp(static_cast<int>(thick * 0.17), 10, 28);
  const QFont labelFont = MeasureStyle::font(labelPx);
  const QFont markerFont = MeasureStyle::font(labelPx, true);
  const QFontMetricsF fm(labelFont);
  const double pad = std::max(4.0, thick * 0.06);

  // Geometry: markers on one side of the bar, scale on the other.
  QRectF bar;
  if (horizontal) {
    double markerBand = fm.height() + pad;
    double scaleBand = fm.height() + pad;
    // Horizontal: each side leaves half the width of the max label plus pad, so the end labels
    // centred on their ticks stay inside; markers go above the bar, the scale below.
    double side = fm.horizontalAdvance(tickText(drawMax())) / 2.0 + pad;
    bar = QRectF(all.left() + side, all.top() + markerBand + pad, all.width() - 2 * side,
                 all.height() - markerBand - scaleBand - 2 * pad);
  } else {
    // Vertical: the left column is as wide as the widest tick label, the right one as wide as the
    // widest marker label.
    double scaleBand = 0;
    for (double t : scaleTicks()) scaleBand = std::max(scaleBand, fm.horizontalAdvance(tickText(t)));
    double markerBand = 0;
    for (const Marker& m : m_markers)
      markerBand = std::max(markerBand, QFontMetricsF(markerFont).horizontalAdvance(m.label));
    double end = fm.height() / 2.0 + pad;
    bar = QRectF(all.left() + scaleBand + 2 * pad, all.top() + end,
                 all.width() - scaleBand - markerBand - 5 * pad - 8, all.height() - 2 * end);
  }
  // With too little room nothing but the face is drawn.
  if (bar.width() < 4 || bar.height() < 4) return;

  // Horizontal positions grow to the right, vertical ones from the bottom up, so higher values sit
  // higher.
  auto pos = [&](double v) {
    double f = fraction(v);
    return horizontal ? bar.left() + f * bar.width() : bar.bottom() - f * bar.height();
  };

  // Track and filled part.
  p.setPen(Qt::NoPen);
  p.setBrush(MeasureStyle::track());
  p.drawRoundedRect(bar, 3, 3);
  QRectF fill = bar;
  if (horizontal)
    fill.setRight(pos(shownValue()));
  else
    fill.setTop(pos(shownValue()));
  // A fill under half a pixel is not drawn, so an empty bar shows no sliver.
  if ((horizontal ? fill.width() : fill.height()) > 0.5) {
    p.setBrush(m_barColor);
    p.drawRoundedRect(fill, 3, 3);
  }

  // Scale: ticks and labels.
  p.setFont(labelFont);
  p.setPen(QPen(MeasureStyle::textDim(), 1.0));
  for (double t : scaleTicks()) {
    double x = pos(t);
    QString s = tickText(t);
    if (horizontal) {
      p.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + pad * 0.8));
      // A 120 px box centred on the tick holds its label.
      QRectF tr(x - 60, bar.bottom() + pad, 120, fm.height());
      p.drawText(tr, Qt::AlignHCenter | Qt::AlignTop, s);
    } else {
      p.drawLine(QPointF(bar.left() - pad * 0.8, x), QPointF(bar.left(), x));
      QRectF tr(all.left(), x - fm.height() / 2.0, bar.left() - 1.5 * pad, fm.height());
      p.drawText(tr, Qt::AlignRight | Qt::AlignVCenter, s);
    }
  }

  // Markers: a line across the bar and a labelled pointer beside it.
  p.setFont(markerFont);
  const QFontMetricsF mfm(markerFont);
  const double tri = std::max(5.0, pad);
  for (const Marker& m : m_markers) {
    // Markers with NaN or infinite values are skipped; finite values beyond the range are pinned
    // to the bar's end by fraction.
    if (!std::isfinite(m.value)) continue;
    double x = pos(m.value);
    p.setPen(QPen(MeasureStyle::text(), 2.0));
    QPainterPath arrow;
    if (horizontal) {
      p.drawLine(QPointF(x, bar.top()), QPointF(x, bar.bottom()));
      arrow.moveTo(x, bar.top() - 1);
      arrow.lineTo(x - tri, bar.top() - 1 - tri);
      arrow.lineTo(x + tri, bar.top() - 1 - tri);
      arrow.closeSubpath();
      p.fillPath(arrow, MeasureStyle::text());
      double w = mfm.horizontalAdvance(m.label);
      // The label is centred on the marker but kept 2 px inside the widget's edges.
      double lx = std::clamp(x - w / 2.0, all.left() + 2, all.right() - w - 2);
      p.drawText(QRectF(lx, bar.top() - tri - mfm.height() - 1, w + 2, mfm.height()),
                 Qt::AlignCenter, m.label);
    } else {
      p.drawLine(QPointF(bar.left(), x), QPointF(bar.right(), x));
      arrow.moveTo(bar.right() + 1, x);
      arrow.lineTo(bar.right() + 1 + tri, x - tri);
      arrow.lineTo(bar.right() + 1 + tri, x + tri);
      arrow.closeSubpath();
      p.fillPath(arrow, MeasureStyle::text());
      p.drawText(QRectF(bar.right() + tri + 4, x - mfm.height() / 2.0, all.right() - bar.right(),
                        mfm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, m.label);
    }
  }

  // Over-range: a chevron at the end of the bar, so that a full bar is not
  // mistaken for a value at full scale.
  if (isOverRange() || isUnderRange()) {
    bool over = isOverRange();
    p.setPen(QPen(MeasureStyle::onPrimary(), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Over range, the chevron sits on the filled bar and takes onPrimary; under range it sits on
    // the empty track and takes the text colour.
    if (!over) p.setPen(QPen(MeasureStyle::text(), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The chevron is 30% of the bar's shorter side and sits 1.2 times that from the end it points
    // to.
    double s = std::min(bar.width(), bar.height()) * 0.3;
    QPainterPath chev;
    if (horizontal) {
      double x = over ? bar.right() - s * 1.2 : bar.left() + s * 1.2;
      // The sign of d turns the chevron toward the end that overflows: right for over range and
      // left for under range here, up and down in the vertical case.
      double d = over ? s * 0.6 : -s * 0.6;
      chev.moveTo(x - d, bar.center().y() - s);
      chev.lineTo(x, bar.center().y());
      chev.lineTo(x - d, bar.center().y() + s);
    } else {
      double y = over ? bar.top() + s * 1.2 : bar.bottom() - s * 1.2;
      double d = over ? -s * 0.6 : s * 0.6;
      chev.moveTo(bar.center().x() - s, y - d);
      chev.lineTo(bar.center().x(), y);
      chev.lineTo(bar.center().x() + s, y - d);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(chev);
  }
}
