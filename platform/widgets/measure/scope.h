#pragma once
// A two-trace scope: samples appended per trace scroll in from the right
// over a window of a fixed number of points, each trace with its threshold
// lines. The vertical axis follows the traces and the thresholds so that
// both stay in view.
#ifndef T4KVR_HAVE_QWT
#error "the measurement widgets need Qwt 6.1 (libqwt-qt5-dev)"
#endif
#include <QColor>
#include <QList>
#include <QVector>
#include <qwt_plot.h>

class QwtPlotCurve;
class QwtPlotMarker;

class Scope : public QwtPlot {
  Q_OBJECT
 public:
  static constexpr int kTraces = 2;
  static constexpr int kDefaultCapacity = 500;  // points across the window (10 divisions)

  explicit Scope(QWidget* parent = nullptr);

  // Threshold lines of a trace (replacing the previous ones).
  void setTraceThresholdsValues(int trace, const QList<double>& values);
  // Appends samples to a trace; the oldest leave the window.
  void appendTraceValues(int trace, const QVector<double>& values);
  void clearTraces();
  void setTraceColor(int trace, const QColor& color);
  void setTraceCapacity(int points);

  int traceCapacity() const { return m_capacity; }
  QVector<double> traceValues(int trace) const;
  QList<double> traceThresholds(int trace) const;
  QColor traceColor(int trace) const;
  // The vertical range shown.
  double shownMin() const { return m_yMin; }
  double shownMax() const { return m_yMax; }

 private:
  struct Trace {
    QVector<double> values;
    QList<double> thresholds;
    QList<QwtPlotMarker*> markers;
    QwtPlotCurve* curve = nullptr;
    QColor color;
  };
  void refreshCurve(int trace);
  void rescale();

  Trace m_traces[kTraces];
  int m_capacity = kDefaultCapacity;
  double m_yMin = 0.0;
  double m_yMax = 1.0;
};
