/*
 * Wraps QwtPlot as a line-indexed histogram with a per-axis AxisState, a list of items and a
 * cursor. AxisState keeps factor, decimals and a fixed interval for each axis; applyFixed pushes
 * that interval to Qwt whenever an axis stops scaling itself. Each item owns a QwtPlotHistogram
 * plus a copy of its values, turned into one interval sample per line by setItemSamples. The
 * cursor is a vertical marker placed by placeCursor, and an event filter on the canvas and the
 * left axis turns touches into cursor moves and autoscale toggles. Auto-replot is off, so every
 * mutator calls replot itself.
 */
#include "histogram.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_histogram.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include "measurestyle.h"

namespace {
// Axis labels as the axis value times a factor, with fixed decimals.
class FactorScaleDraw : public QwtScaleDraw {
 public:
  FactorScaleDraw(double factor, int decimals) : m_factor(factor), m_decimals(decimals) {}
  QwtText label(double v) const override {
    double x = v * m_factor;
    // Values within 1e-12 of zero print as a plain 0, so rounding noise near zero does not show up
    // as a signed zero.
    if (std::fabs(x) < 1e-12) x = 0.0;
    return QwtText(QString::number(x, 'f', m_decimals));
  }

 private:
  double m_factor;
  int m_decimals;
};

bool validAxis(int axis) { return axis >= 0 && axis < QwtPlot::axisCnt; }
}  // namespace

Histogram::Histogram(QWidget* parent) : QwtPlot(parent) {
  // With auto-replot off, changes only appear on screen when a method calls replot, as each
  // mutator below does.
  setAutoReplot(false);
  setCanvasBackground(Qt::white);
  auto* canvas = qobject_cast<QwtPlotCanvas*>(this->canvas());
  if (canvas != nullptr) canvas->setFrameStyle(QFrame::NoFrame);
  // Both filters feed eventFilter: canvas presses and drags move the cursor, and releases on the
  // left axis toggle its autoscale.
  this->canvas()->installEventFilter(this);
  axisWidget(QwtPlot::yLeft)->installEventFilter(this);
  for (int a = 0; a < QwtPlot::axisCnt; ++a) {
    setAxisFont(a, MeasureStyle::font(14));
    // Matches the AxisState defaults of factor 1 and 0 decimals, so the getters agree with the
    // labels from the start.
    setAxisScaleDraw(a, new FactorScaleDraw(1.0, 0));
  }

  auto* grid = new QwtPlotGrid;
  grid->setMajorPen(MeasureStyle::track(), 1.0, Qt::DotLine);
  grid->attach(this);

  m_cursorMarker = new QwtPlotMarker;
  m_cursorMarker->setLineStyle(QwtPlotMarker::VLine);
  m_cursorMarker->setLinePen(MeasureStyle::text(), 2.0);
  m_cursorMarker->setZ(100);
  m_cursorMarker->attach(this);

  m_autoLabel = new QwtPlotTextLabel;
  m_autoLabel->setZ(101);
  m_autoLabel->attach(this);

  setAxisScaleDiv(QwtPlot::xBottom, 4, 0.0, 256.0);
  // Only the stored interval is set here; the left axis starts autoscaled, and this maximum is
  // used once autoscale is turned off.
  m_axes[QwtPlot::yLeft].fixedMax = 1.0;
  setAxisAutoScale(QwtPlot::yLeft, true);
  refreshAutoLabel();
  placeCursor();
  replot();
}

Histogram::~Histogram() = default;

void Histogram::setAxisScaleDiv(int axis, int majorSteps, double min, double max) {
  if (!validAxis(axis)) return;
  AxisState& s = m_axes[axis];
  // At least one step, so applyFixed never divides by zero.
  s.majorSteps = std::max(1, majorSteps);
  s.fixedMin = min;
  // An empty or reversed range becomes one unit wide: (5, 5) is kept as 5 .. 6.
  s.fixedMax = max > min ? max : min + 1.0;
  setAxisAutoScale(axis, false);
  applyFixed(axis);
  replot();
}

void Histogram::applyFixed(int axis) {
  const AxisState& s = m_axes[axis];
  setAxisMaxMajor(axis, s.majorSteps);
  // The step is the range divided by majorSteps: 0 .. 256 with 4 steps gives labelled ticks every
  // 64.
  setAxisScale(axis, s.fixedMin, s.fixedMax, (s.fixedMax - s.fixedMin) / s.majorSteps);
}

void Histogram::setAxisScaleDraw(int axis, double factor, int decimals) {
  if (!validAxis(axis)) return;
  m_axes[axis].factor = factor;
  // Decimals are clamped to 0..9 before they are stored and passed on, so axisDecimals reports the
  // value in use.
  m_axes[axis].decimals = std::clamp(decimals, 0, 9);
  QwtPlot::setAxisScaleDraw(axis, new FactorScaleDraw(factor, m_axes[axis].decimals));
  replot();
}

double Histogram::axisFactor(int axis) const { return validAxis(axis) ? m_axes[axis].factor : 1.0; }
int Histogram::axisDecimals(int axis) const { return validAxis(axis) ? m_axes[axis].decimals : 0; }

QString Histogram::axisLabelText(int axis, double value) const {
  const QwtScaleDraw* sd = axisScaleDraw(axis);
  // Returns an empty string when the axis has no scale draw.
  return sd != nullptr ? sd->label(value).text() : QString();
}

bool Histogram::getAxisAutoScale(int axis) const { return validAxis(axis) && axisAutoScale(axis); }

void Histogram::setAxisAutoScaleEnabled(int axis, bool on) {
  // Invalid axes and no-change calls stop here, so autoScaleChanged fires only on a real switch.
  if (!validAxis(axis) || axisAutoScale(axis) == on) return;
  if (on)
    setAxisAutoScale(axis, true);
  else
    applyFixed(axis);  // setAxisScale ends the autoscale
  // The AUTO caption reflects the left axis only, whichever axis was switched.
  refreshAutoLabel();
  replot();
  emit autoScaleChanged(axis, on);
}

void Histogram::toggleAxisAutoScale(int axis) { setAxisAutoScaleEnabled(axis, !getAxisAutoScale(axis)); }

void Histogram::setAxisIntervalScale(int axis, double min, double max) {
  if (!validAxis(axis)) return;
  AxisState& s = m_axes[axis];
  s.fixedMin = min;
  // A degenerate range is widened by only 1e-3 here, unlike the full unit in setAxisScaleDiv.
  // While the axis autoscales, the interval is only stored and takes effect at the next switch to
  // fixed.
  s.fixedMax = max > min ? max : min + 1e-3;
  if (!axisAutoScale(axis)) {
    applyFixed(axis);
    replot();
  }
}

void Histogram::refreshAutoLabel() {
  // An empty text hides the caption while the left axis is fixed.
  QwtText t(axisAutoScale(QwtPlot::yLeft) ? QStringLiteral("AUTO") : QString());
  t.setFont(MeasureStyle::font(13, true));
  t.setColor(MeasureStyle::textDim());
  t.setRenderFlags(Qt::AlignLeft | Qt::AlignTop);
  m_autoLabel->setText(t);
}

void Histogram::setItemSamples(Item& item) {
  QVector<QwtIntervalSample> samples;
  samples.reserve(item.values.size());
  // Line i becomes the interval i .. i+1 with the value as height: values {3, 5} give a column 3
  // high over 0..1 and 5 high over 1..2.
  for (int i = 0; i < item.values.size(); ++i) samples.append(QwtIntervalSample(item.values[i], i, i + 1));
  item.plot->setSamples(samples);
}

int Histogram::addItem(int n, const double* values, const QColor& color, int mode, int alpha) {
  Item item;
  item.plot = new QwtPlotHistogram;
  QColor fill = color;
  // The fill is the given colour at the clamped opacity; Lines mode uses only the pen and ignores
  // it.
  fill.setAlpha(std::clamp(alpha, 0, 255));
  switch (mode) {
    case GraphicOutline:
      item.plot->setStyle(QwtPlotHistogram::Outline);
      item.plot->setPen(color, 1.5);
      item.plot->setBrush(fill);
      break;
    case GraphicLines:
      item.plot->setStyle(QwtPlotHistogram::Lines);
      item.plot->setPen(color, 2.0);
      break;
    default:
      item.plot->setStyle(QwtPlotHistogram::Columns);
      // Columns get an outline slightly darker than their fill, at cosmetic pen width 0.
      item.plot->setPen(fill.darker(110), 0.0);
      item.plot->setBrush(fill);
      break;
  }
  // A null array or n of 0 or less still adds and attaches an empty item and returns its index.
  if (values != nullptr && n > 0) item.values = QVector<double>(values, values + n);
  setItemSamples(item);
  item.plot->attach(this);
  m_items.append(item);
  placeCursor();
  replot();
  // The returned index is the item's position in m_items, used by updateItem and itemValues.
  return m_items.size() - 1;
}

int Histogram::addItem(int n, const QVector<double>& values, const QColor& color, int mode, int alpha) {
  // n is clamped to the vector size so the pointer overload never reads past its end: n 300 with
  // 256 values copies 256.
  n = std::clamp(n, 0, values.size());
  return addItem(n, values.constData(), color, mode, alpha);
}

bool Histogram::updateItem(int index, int n, const double* values) {
  if (index < 0 || index >= m_items.size()) return false;
  Item& item = m_items[index];
  // A null array or n of 0 or less empties the item instead of keeping its old lines.
  if (values != nullptr && n > 0)
    item.values = QVector<double>(values, values + n);
  else
    item.values.clear();
  setItemSamples(item);
  placeCursor();
  replot();
  return true;
}

bool Histogram::updateItem(int index, int n, const QVector<double>& values) {
  n = std::clamp(n, 0, values.size());
  return updateItem(index, n, values.constData());
}

QVector<double> Histogram::itemValues(int index) const {
  if (index < 0 || index >= m_items.size()) return {};
  return m_items.at(index).values;
}

int Histogram::lineCount() const {
  int n = 0;
  // Items can differ in length; the longest one decides the count.
  for (const Item& i : m_items) n = std::max(n, static_cast<int>(i.values.size()));
  return n;
}

void Histogram::setCursorPosition(int line) {
  int last = std::max(lineCount(), static_cast<int>(std::ceil(m_axes[QwtPlot::xBottom].fixedMax))) - 1;
  line = std::clamp(line, 0, std::max(0, last));
  // No redraw and no cursorMoved when the clamped line equals the current one.
  if (line == m_cursor) return;
  m_cursor = line;
  placeCursor();
  replot();
  emit cursorMoved(line);
}

// The +0.5 centres the marker in the column of its line, which spans line .. line+1.
void Histogram::placeCursor() { m_cursorMarker->setXValue(m_cursor + 0.5); }

QList<double> Histogram::getYVal() const {
  QList<double> out;
  // One entry per item, 0.0 where the item is shorter than the cursor line.
  for (const Item& i : m_items) out.append(m_cursor < i.values.size() ? i.values.at(m_cursor) : 0.0);
  return out;
}

bool Histogram::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress || (me->buttons() & Qt::LeftButton)) {
      double x = invTransform(QwtPlot::xBottom, me->pos().x());
      setCursorPosition(static_cast<int>(std::floor(x)));
      return true;
    }
  }
  // The axis toggles on release, not on press, so one touch switches autoscale once.
  if (watched == axisWidget(QwtPlot::yLeft) && event->type() == QEvent::MouseButtonRelease) {
    toggleAxisAutoScale(QwtPlot::yLeft);
    return true;
  }
  return QwtPlot::eventFilter(watched, event);
}
