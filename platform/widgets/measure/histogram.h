#pragma once
// Histogram plot (the spectrum): items of n lines drawn as columns over the
// line index, axes addressed by Qwt's axis ids (0 left, 1 right, 2 bottom,
// 3 top), and a cursor line that the operator places by touching the plot.
// The left axis scales itself until the operator touches it; a second touch
// fixes it again at the interval last set with setAxisIntervalScale.
#ifndef T4KVR_HAVE_QWT
#error "the measurement widgets need Qwt 6.1 (libqwt-qt5-dev)"
#endif
#include <QColor>
#include <QList>
#include <QVector>
#include <qwt_plot.h>

class QwtPlotHistogram;
class QwtPlotMarker;
class QwtPlotTextLabel;

class Histogram : public QwtPlot {
  Q_OBJECT
 public:
  enum GraphicModeE { GraphicColumns = 0, GraphicOutline = 1, GraphicLines = 2 };

  explicit Histogram(QWidget* parent = nullptr);
  ~Histogram() override;

  using QwtPlot::setAxisScaleDiv;
  using QwtPlot::setAxisScaleDraw;
  // Fixed scale from min to max divided into majorSteps labelled steps.
  void setAxisScaleDiv(int axis, int majorSteps, double min, double max);
  // Labels of an axis: the axis value times factor with the given decimals
  // (the bottom axis counts lines; a factor of the line width labels it in
  // frequency).
  void setAxisScaleDraw(int axis, double factor, int decimals);
  bool getAxisAutoScale(int axis) const;
  void setAxisAutoScaleEnabled(int axis, bool on);
  void toggleAxisAutoScale(int axis);
  // The interval an axis shows while it does not scale itself.
  void setAxisIntervalScale(int axis, double min, double max);
  double axisFactor(int axis) const;
  int axisDecimals(int axis) const;
  QString axisLabelText(int axis, double value) const;

  // Adds an item of n lines; returns its index. alpha (0..255) is the
  // opacity of its fill.
  int addItem(int n, const double* values, const QColor& color, int mode, int alpha);
  int addItem(int n, const QVector<double>& values, const QColor& color, int mode, int alpha);
  // Replaces the lines of an item; false for an unknown index.
  bool updateItem(int index, int n, const double* values);
  bool updateItem(int index, int n, const QVector<double>& values);
  int itemCount() const { return m_items.size(); }
  QVector<double> itemValues(int index) const;

  // Cursor, in lines (0 .. lines - 1).
  int getCursorPosition() const { return m_cursor; }
  void setCursorPosition(int line);
  // The value of every item at the cursor line (0 for an item shorter than
  // the cursor), in item order; empty without items.
  QList<double> getYVal() const;
  int lineCount() const;  // lines of the longest item

 signals:
  void cursorMoved(int line);
  void autoScaleChanged(int axis, bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    QwtPlotHistogram* plot;
    QVector<double> values;
  };
  struct AxisState {
    double factor = 1.0;
    int decimals = 0;
    double fixedMin = 0.0;
    double fixedMax = 1.0;
    int majorSteps = 5;
  };
  void setItemSamples(Item& item);
  void applyFixed(int axis);
  void placeCursor();
  void refreshAutoLabel();

  QList<Item> m_items;
  AxisState m_axes[QwtPlot::axisCnt];
  int m_cursor = 0;
  QwtPlotMarker* m_cursorMarker = nullptr;
  QwtPlotTextLabel* m_autoLabel = nullptr;
};
