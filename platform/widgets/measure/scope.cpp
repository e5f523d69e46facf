/*
 * Implements the two-trace scrolling scope on a Qwt plot. Each trace keeps at most m_capacity
 * samples, dropping the oldest first, plus its threshold values, each with one dashed horizontal
 * marker. Every change re-lays the curve so the newest sample sits at the right edge, recomputes
 * the vertical range and replots by hand. The vertical axis always includes zero and reaches to a
 * 1-2-5 bound 10% beyond the extremes of samples and thresholds.
 */
#include "scope.h"

#include <algorithm>
#include <cmath>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include "measurestyle.h"
#include "widgetstyles.h"

namespace {
// The smallest of 1, 2, 5 times a power of ten that is at least v (v > 0).
double niceCeil(double v) {
  // e is the power of ten at or below v. For v = 37, e is 10 and the loop returns 50.
  double e = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * e >= v * (1 - 1e-9)) return m * e;
  return 10.0 * e;
}
}  // namespace

Scope::Scope(QWidget* parent) : QwtPlot(parent) {
  // With auto replot off, each public mutator calls replot() itself.
  setAutoReplot(false);
  setCanvasBackground(Qt::white);
  auto* canvas = qobject_cast<QwtPlotCanvas*>(this->canvas());
  if (canvas != nullptr) canvas->setFrameStyle(QFrame::NoFrame);
  setAxisFont(QwtPlot::yLeft, MeasureStyle::font(14));
  // The bottom axis is hidden, but its scale is still set in setTraceCapacity to fix the window's
  // x range.
  enableAxis(QwtPlot::xBottom, false);

  auto* grid = new QwtPlotGrid;
  grid->setMajorPen(MeasureStyle::track(), 1.0, Qt::DotLine);
  grid->attach(this);

  const QColor defaults[kTraces] = {WidgetStyles::getSecondaryColor(), WidgetStyles::getWarningColor()};
  for (int t = 0; t < kTraces; ++t) {
    m_traces[t].color = defaults[t];
    m_traces[t].curve = new QwtPlotCurve;
    m_traces[t].curve->setPen(defaults[t], 2.0);
    m_traces[t].curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_traces[t].curve->attach(this);
  }
  setTraceCapacity(kDefaultCapacity);
}

void Scope::setTraceCapacity(int points) {
  // The capacity is at least 10 points; shrinking it keeps each trace's newest samples.
  m_capacity = std::max(10, points);
  for (int t = 0; t < kTraces; ++t) {
    Trace& tr = m_traces[t];
    if (tr.values.size() > m_capacity) tr.values.remove(0, tr.values.size() - m_capacity);
    refreshCurve(t);
  }
  // The x range is 0..capacity with a major step of a tenth, so the grid shows 10 divisions; 500
  // points give a step of 50.
  setAxisScale(QwtPlot::xBottom, 0.0, m_capacity, m_capacity / 10.0);
  rescale();
  replot();
}

void Scope::setTraceColor(int trace, const QColor& color) {
  if (trace < 0 || trace >= kTraces) return;
  m_traces[trace].color = color;
  m_traces[trace].curve->setPen(color, 2.0);
  // The threshold lines take the trace's new colour as well.
  for (QwtPlotMarker* m : m_traces[trace].markers) m->setLinePen(color, 1.5, Qt::DashLine);
  replot();
}

QColor Scope::traceColor(int trace) const {
  return (trace >= 0 && trace < kTraces) ? m_traces[trace].color : QColor();
}

void Scope::setTraceThresholdsValues(int trace, const QList<double>& values) {
  if (trace < 0 || trace >= kTraces) return;
  Trace& tr = m_traces[trace];
  for (QwtPlotMarker* m : tr.markers) {
    m->detach();
    delete m;
  }
  tr.markers.clear();
  tr.thresholds.clear();
  for (double v : values) {
    // Non-finite thresholds are skipped, so traceThresholds can return fewer values than were
    // given.
    if (!std::isfinite(v)) continue;
    tr.thresholds.append(v);
    auto* m = new QwtPlotMarker;
    m->setLineStyle(QwtPlotMarker::HLine);
    m->setLinePen(tr.color, 1.5, Qt::DashLine);
    m->setYValue(v);
    m->setZ(50);
    m->attach(this);
    tr.markers.append(m);
  }
  rescale();
  replot();
}

void Scope::appendTraceValues(int trace, const QVector<double>& values) {
  if (trace < 0 || trace >= kTraces || values.isEmpty()) return;
  Trace& tr = m_traces[trace];
  // A batch at least as long as the window replaces the trace with its newest part. With capacity
  // 500, 600 values keep the last 500.
  if (values.size() >= m_capacity) {
    tr.values = values.mid(values.size() - m_capacity);
  } else {
    // Otherwise only the overflow is dropped: 480 held plus 40 new drops the 20 oldest.
    int drop = tr.values.size() + values.size() - m_capacity;
    if (drop > 0) tr.values.remove(0, drop);
    tr.values += values;
  }
  refreshCurve(trace);
  rescale();
  replot();
}

void Scope::clearTraces() {
  for (int t = 0; t < kTraces; ++t) {
    m_traces[t].values.clear();
    refreshCurve(t);
  }
  rescale();
  replot();
}

QVector<double> Scope::traceValues(int trace) const {
  return (trace >= 0 && trace < kTraces) ? m_traces[trace].values : QVector<double>();
}

QList<double> Scope::traceThresholds(int trace) const {
  return (trace >= 0 && trace < kTraces) ? m_traces[trace].thresholds : QList<double>();
}

void Scope::refreshCurve(int trace) {
  Trace& tr = m_traces[trace];
  // Newest sample at the right edge of the window.
  QVector<double> xs(tr.values.size());
  // A partly filled trace is right-aligned: 200 samples in a 500-point window sit at x 300..499.
  const int offset = m_capacity - tr.values.size();
  for (int i = 0; i < tr.values.size(); ++i) xs[i] = offset + i;
  tr.curve->setSamples(xs, tr.values);
}

void Scope::rescale() {
  double lo = 0.0, hi = 0.0;
  for (const Trace& tr : m_traces) {
    // Non-finite samples do not count toward the range; thresholds were filtered when set.
    for (double v : tr.values)
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    for (double v : tr.thresholds) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // The top bound is the 1-2-5 ceiling of 110% of the highest value: 37 gives 40.7, then 50. With
  // no positive value, the top is 1.0.
  hi = hi > 0 ? niceCeil(hi * 1.1) : 1.0;
  // The same for the bottom: -3 gives -5. With no negative value, the bottom stays at 0.
  lo = lo < 0 ? -niceCeil(-lo * 1.1) : 0.0;
  m_yMin = lo;
  m_yMax = hi;
  setAxisScale(QwtPlot::yLeft, lo, hi);
}
