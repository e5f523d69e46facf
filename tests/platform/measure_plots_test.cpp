// Plots of the dashboards: the spectrum histogram (items, axes, cursor,
// autoscale) and the AE scope (traces, thresholds, run flag, label).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <cmath>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include "guscope.h"
#include "mwhistogram.h"

namespace {
// Sends a synthetic left press and release at one widget-local point. sendEvent delivers each
// event directly, so the handlers run before the call returns without an event loop pass.
// mapToGlobal supplies the matching global position.
void click(QWidget* w, QPoint at) {
  QMouseEvent p(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &p);
  QMouseEvent r(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &r);
}

QVector<double> spectrum(int n, double scale) {
  QVector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = scale * i;
  return v;
}

// The spectrum page's set-up of the histogram.
class HistogramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The widget is shown first so the canvas has a real size for transform and clicks. Axis 2
    // gets four major steps over 0..256, so its ticks fall at 0, 64, 128, 192 and 256.
    // processEvents then lets the layout settle.
    w.resize(640, 360);
    w.show();
    h = w.histogram();
    h->setAxisScaleDiv(2, 4, 0.0, 256.0);
    h->setAxisScaleDraw(2, 0.003973640625, 3);
    h->setAxisScaleDraw(0, 1.0, 2);
    QApplication::processEvents();
  }
  // mwHistogram owns the Histogram. h only borrows it and is valid while w lives.
  mwHistogram w;
  Histogram* h = nullptr;
};
}  // namespace

TEST_F(HistogramTest, ItemIsAddedOnceAndUpdatedInPlace) {
  QVector<double> lines = spectrum(256, 0.001);
  // The first item gets index 0, which the later updateItem calls use to reach it.
  EXPECT_EQ(h->addItem(256, lines.constData(), QColor("#F39200"), 0, 255), 0);
  EXPECT_EQ(h->itemCount(), 1);
  lines[100] = 65.535;  // spectrum values are unsigned thousandths
  EXPECT_TRUE(h->updateItem(0, 256, lines.constData()));
  EXPECT_EQ(h->itemCount(), 1);
  EXPECT_DOUBLE_EQ(h->itemValues(0).at(100), 65.535);
  // Index 1 names no item and -1 is negative, so both updates are refused and no second item is
  // added.
  EXPECT_FALSE(h->updateItem(1, 256, lines.constData()));
  EXPECT_FALSE(h->updateItem(-1, 256, lines));
}

TEST_F(HistogramTest, CursorValuesComeFromTheLineUnderTheCursor) {
  QVector<double> lines = spectrum(256, 0.01);
  h->addItem(256, lines, QColor("#F39200"), 0, 255);
  EXPECT_EQ(h->getCursorPosition(), 0);
  h->setCursorPosition(100);
  EXPECT_EQ(h->getCursorPosition(), 100);
  ASSERT_EQ(h->getYVal().size(), 1);
  EXPECT_DOUBLE_EQ(h->getYVal().at(0), 1.0);
  // Positions are clamped to the ends of the 256-line axis: 999 becomes 255 and -4 becomes 0.
  h->setCursorPosition(999);  // beyond the last line
  EXPECT_EQ(h->getCursorPosition(), 255);
  h->setCursorPosition(-4);
  EXPECT_EQ(h->getCursorPosition(), 0);

  // The operator places the cursor by touching the plot.
  QWidget* canvas = h->canvas();
  int x = static_cast<int>(h->transform(QwtPlot::xBottom, 64.5));
  click(canvas, QPoint(x, canvas->height() / 2));
  EXPECT_EQ(h->getCursorPosition(), 64);
  EXPECT_DOUBLE_EQ(h->getYVal().at(0), 0.64);
}

TEST_F(HistogramTest, GetYValWithoutItemsIsEmpty) {
  EXPECT_TRUE(h->getYVal().isEmpty());
  h->setCursorPosition(10);
  // The cursor range comes from the axis interval, not from the items, so a position is accepted
  // even with no items.
  EXPECT_EQ(h->getCursorPosition(), 10);  // the axis still has 256 lines
}

TEST_F(HistogramTest, AxesLabelLinesInTheShownUnit) {
  const QwtScaleDiv& div = h->axisScaleDiv(2);
  EXPECT_EQ(div.ticks(QwtScaleDiv::MajorTick), (QList<double>{0, 64, 128, 192, 256}));
  EXPECT_EQ(h->axisLabelText(2, 256.0), QStringLiteral("1.017"));
  EXPECT_EQ(h->axisLabelText(2, 64.0), QStringLiteral("0.254"));
  // A new factor relabels the same positions: 256 × 238.4184375 ≈ 61035.1, printed with no
  // decimals. Axis 0 keeps its factor of 1.0 and two decimals, so 0.5 reads 0.50.
  h->setAxisScaleDraw(2, 238.4184375, 0);  // rpm
  EXPECT_EQ(h->axisLabelText(2, 256.0), QStringLiteral("61035"));
  EXPECT_EQ(h->axisLabelText(0, 0.5), QStringLiteral("0.50"));
}

TEST_F(HistogramTest, AutoScaleStartsOnAndTheOperatorTogglesIt) {
  h->addItem(256, spectrum(256, 0.02), QColor("#F39200"), 0, 255);
  // Axis 0 scales itself from the start, so after a replot its upper bound covers the largest
  // value, 255 × 0.02 = 5.1.
  EXPECT_TRUE(h->getAxisAutoScale(0));
  h->replot();
  EXPECT_GE(h->axisScaleDiv(0).upperBound(), 255 * 0.02);

  int changes = 0;
  // Only changes to axis 0 are counted; the bool argument is ignored.
  QObject::connect(h, &Histogram::autoScaleChanged, [&](int axis, bool) { changes += axis == 0; });
  click(h->axisWidget(QwtPlot::yLeft), QPoint(5, 20));
  EXPECT_FALSE(h->getAxisAutoScale(0));
  EXPECT_EQ(changes, 1);
  h->setAxisIntervalScale(0, 0.0, 4.0);
  EXPECT_DOUBLE_EQ(h->axisScaleDiv(0).lowerBound(), 0.0);
  EXPECT_DOUBLE_EQ(h->axisScaleDiv(0).upperBound(), 4.0);
  click(h->axisWidget(QwtPlot::yLeft), QPoint(5, 20));
  EXPECT_TRUE(h->getAxisAutoScale(0));
  // A fixed interval set while scaling itself waits for the next fixed phase.
  h->setAxisIntervalScale(0, 0.0, 1.0);
  EXPECT_TRUE(h->getAxisAutoScale(0));
  // Switching back to fixed applies the interval stored while autoscale was on, so the upper bound
  // becomes 1.0. Three changes have been signalled by then: two from clicks and one from this
  // call.
  h->toggleAxisAutoScale(0);
  EXPECT_DOUBLE_EQ(h->axisScaleDiv(0).upperBound(), 1.0);
  EXPECT_EQ(changes, 3);
}

TEST_F(HistogramTest, ConfigurationButtonShowsItsStateAndReportsClicks) {
  int clicks = 0;
  QObject::connect(&w, &mwHistogram::clickCnfgBtnSIGN, [&] { ++clicks; });
  // The button stays hidden until setConfigurationBtn gives it a pixmap.
  EXPECT_FALSE(w.configurationBtn()->isVisible());
  QPixmap pm(40, 40);
  pm.fill(Qt::white);
  w.setConfigurationBtn(pm, true);
  EXPECT_TRUE(w.configurationBtn()->isVisible());
  EXPECT_TRUE(w.isConfigurationBtnChecked());
  // Clicks are reported whether the button shows checked or unchecked, so both of them count.
  w.configurationBtn()->click();
  w.setConfigurationBtn(pm, false);
  EXPECT_FALSE(w.isConfigurationBtnChecked());
  w.configurationBtn()->click();
  EXPECT_EQ(clicks, 2);
}

TEST(MeasureScope, TracesScrollThroughAFixedWindow) {
  GuScope w;
  Scope* s = w.scope();
  // Each trace holds at most 10 samples, and the oldest drop off the front as new ones arrive.
  s->setTraceCapacity(10);
  s->appendTraceValues(0, {7.0, 5.0, 3.0});
  s->appendTraceValues(1, {1.0});
  EXPECT_EQ(s->traceValues(0), (QVector<double>{7.0, 5.0, 3.0}));
  EXPECT_EQ(s->traceValues(1), (QVector<double>{1.0}));
  QVector<double> batch;
  for (int i = 0; i < 9; ++i) batch << i;
  s->appendTraceValues(0, batch);  // 12 samples for 10 places: the oldest two leave
  EXPECT_EQ(s->traceValues(0).size(), 10);
  // The ten kept are the 3 from the first batch followed by 0 to 8, so the first is 3.0 and the
  // last is 8.0.
  EXPECT_DOUBLE_EQ(s->traceValues(0).first(), 3.0);
  EXPECT_DOUBLE_EQ(s->traceValues(0).last(), 8.0);
  QVector<double> big(25, 2.0);
  big.last() = 9.0;
  // A batch longer than the capacity keeps only its last 10 values, ending with 9.
  s->appendTraceValues(1, big);
  EXPECT_EQ(s->traceValues(1).size(), 10);
  EXPECT_DOUBLE_EQ(s->traceValues(1).last(), 9.0);
  s->appendTraceValues(2, {1.0});  // only two traces
  // Indices outside 0..1 are only passed in; nothing is checked about them afterwards.
  s->appendTraceValues(-1, {1.0});
  s->clearTraces();
  EXPECT_TRUE(s->traceValues(0).isEmpty());
}

TEST(MeasureScope, ThresholdsReplaceAndStayInView) {
  GuScope w;
  Scope* s = w.scope();
  // A new set for a trace replaces its earlier threshold list instead of adding to it.
  s->setTraceThresholdsValues(0, {12.5});
  s->setTraceThresholdsValues(1, {40.0});
  s->setTraceThresholdsValues(0, {20.0});  // next set
  EXPECT_EQ(s->traceThresholds(0), (QList<double>{20.0}));
  EXPECT_EQ(s->traceThresholds(1), (QList<double>{40.0}));
  s->appendTraceValues(0, {1.0, 2.0});
  // The shown range spans the data and every trace's thresholds (here 40, from trace 1) and starts
  // at 0 while all values are positive.
  EXPECT_GE(s->shownMax(), 40.0);  // quiet signal, thresholds still visible
  EXPECT_DOUBLE_EQ(s->shownMin(), 0.0);
  s->appendTraceValues(1, {150.0});
  EXPECT_GE(s->shownMax(), 150.0);
  // A negative sample pulls the lower bound below zero.
  s->appendTraceValues(0, {-3.0});
  EXPECT_LE(s->shownMin(), -3.0);
}

TEST(MeasureScope, RunFlagFollowsTheButtonAndLabelReportsTouches) {
  GuScope w;
  w.resize(600, 300);
  w.show();
  // bRun starts true, and each click of the run button flips it.
  EXPECT_TRUE(w.bRun);
  w.runButton()->click();
  EXPECT_FALSE(w.bRun);
  w.runButton()->click();
  EXPECT_TRUE(w.bRun);

  int labelClicks = 0;
  QObject::connect(&w, &GuScope::scopeLabelCustomSIGN, [&] { ++labelClicks; });
  w.setScopeLabel(QStringLiteral("ST_TIMEBASE 0.500 s/div"), Qt::AlignCenter);
  // Setting the text does not show the label; showScopeLabel has to be called as well.
  EXPECT_FALSE(w.isScopeLabelShown());
  w.showScopeLabel(true);
  EXPECT_TRUE(w.scopeLabelWidget()->isVisible());
  EXPECT_EQ(w.scopeLabel(), QStringLiteral("ST_TIMEBASE 0.500 s/div"));
  EXPECT_EQ(w.scopeLabelWidget()->alignment(), Qt::AlignCenter);
  QLabel* l = w.scopeLabelWidget();
  // Clicking the shown label emits scopeLabelCustomSIGN exactly once.
  click(l, l->rect().center());
  EXPECT_EQ(labelClicks, 1);
  w.setLabelVisible(false);  // the form caption, not the time base
  EXPECT_TRUE(w.scopeLabelWidget()->isVisible());
}
