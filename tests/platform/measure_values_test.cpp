// Value displays of the dashboards: value widget states, bar graph scale,
// markers and range, round gauge zones and no-value handling, status lamp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <cmath>

#include "clickabledynamiclabel.h"
#include "measurestyle.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "mwbargraphwithmarkers.h"
#include "mwstatusobject.h"
#include "widgeticon.h"
#include "widgetstyles.h"

namespace {
// Whether a rendered widget shows a given colour anywhere (approximately).
bool showsColor(QWidget& w, const QColor& c) {
  // Grabs the rendered widget and samples every second pixel in each direction. A pixel matches
  // when each of its channels is within 3 of the wanted colour.
  QImage img = w.grab().toImage();
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 4 && std::abs(p.green() - c.green()) < 4 && std::abs(p.blue() - c.blue()) < 4)
        return true;
    }
  return false;
}
}  // namespace

TEST(MeasureAdvValue, StateSelectsFaceColourAndOutOfRangeIsNeutral) {
  // Each state is paired with the face colour expected for it. State 0 takes its colour from
  // MeasureStyle.
  struct Case {
    int state;
    QColor face;
  } cases[] = {
      {0, MeasureStyle::statusColor(0)},
      {1, QColor("#008D36")},
      {2, WidgetStyles::getWarningColor()},
      {3, WidgetStyles::getAlarmColor()},
      {4, QColor("#8F1F2D")},
  };
  mwAdvValue w;
  w.resize(300, 100);
  for (const Case& c : cases) {
    // Each int state is cast to the enum and then checked three ways: the stored state, the
    // reported colour, and a pixel of that colour in the grabbed widget.
    w.advValue()->setStatusValue(static_cast<AdvValue::AdvValStatusValueE>(c.state));
    EXPECT_EQ(w.advValue()->statusValue(), c.state);
    EXPECT_EQ(w.advValue()->statusColor(), c.face) << "state " << c.state;
    EXPECT_TRUE(showsColor(w, c.face)) << "state " << c.state << " not drawn";
  }
  // States 1 to 4 must be told apart at a glance.
  QSet<QRgb> distinct;
  // Five distinct RGB values for states 0 to 4 mean no two states share a colour.
  for (int s = 0; s <= 4; ++s) distinct.insert(MeasureStyle::statusColor(s).rgb());
  EXPECT_EQ(distinct.size(), 5);
  // An int outside the listed states falls back to AdvValStatusNone.
  w.advValue()->setStatusValue(static_cast<AdvValue::AdvValStatusValueE>(9));
  EXPECT_EQ(w.advValue()->statusValue(), AdvValue::AdvValStatusNone);
}

TEST(MeasureAdvValue, ValueTextUnitIconAndFunctionButton) {
  mwAdvValue w;
  w.setLabelPos(5);
  w.setLabel(QStringLiteral("Vibration"));
  // Text set directly on the value label is exactly what valueText returns, spaces included.
  w.advValue()->valueLabel()->setText(QStringLiteral(" INV "));
  EXPECT_EQ(w.advValue()->valueText(), QStringLiteral(" INV "));
  w.setUnitIcon(QStringLiteral(":/IMAGES/images/units/max_caps.svg"));
  EXPECT_EQ(w.advValue()->unitIcon()->iconPath(), QStringLiteral(":/IMAGES/images/units/max_caps.svg"));

  int clicks = 0;
  QObject::connect(w.functBtn(), &QToolButton::clicked, [&] { ++clicks; });
  w.setFunctBtnVisible(true);
  // Under Qt, isVisible needs the window to be shown too, so marking the button visible alone
  // would not pass.
  w.show();
  EXPECT_TRUE(w.functBtn()->isVisible());
  w.functBtn()->click();
  EXPECT_EQ(clicks, 1);
  // Disabled: the zeroing page locks the keyboard button while zeroing runs.
  w.setPushEnabled(false);
  // While push is disabled, a click never reaches the clicked signal, so the count stays at 1.
  w.functBtn()->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(w.isPushEnabled());
  w.setPushEnabled(true);
  w.functBtn()->click();
  EXPECT_EQ(clicks, 2);
  w.setFunctBtnVisible(false);
  EXPECT_FALSE(w.functBtn()->isVisible());
  EXPECT_FALSE(w.isFunctBtnVisible());
}

TEST(MeasureBargraph, MarkerWithTheSameLabelIsMovedNotAdded) {
  mwBargraphWithMarkers w;
  BargraphWithMarkers* b = w.bargraph();
  // Markers are keyed by label, so setting an existing label changes its value in place.
  b->setMarker(QStringLiteral("L1"), 0.5);
  b->setMarker(QStringLiteral("L2"), 1.0);
  b->setMarker(QStringLiteral("L1"), 0.7);  // next set: new limits
  ASSERT_EQ(b->markers().size(), 2);
  EXPECT_DOUBLE_EQ(b->markerValue(QStringLiteral("L1")), 0.7);
  EXPECT_DOUBLE_EQ(b->markerValue(QStringLiteral("L2")), 1.0);
  EXPECT_EQ(b->markers().at(0).label, QStringLiteral("L1"));  // keeps its place
  // An unknown label yields NaN rather than a default number.
  EXPECT_TRUE(std::isnan(b->markerValue(QStringLiteral("G"))));
  EXPECT_TRUE(b->removeMarker(QStringLiteral("L1")));
  EXPECT_FALSE(b->hasMarker(QStringLiteral("L1")));
}

TEST(MeasureBargraph, ScaleTicksAndValueClampedToScale) {
  BargraphWithMarkers b;
  b.resize(400, 100);
  // Automatic balancing: L2 1.2 -> full scale 6, step 1.
  b.setScale(0.0, 6.0, 1.0);
  // Ticks run from the minimum to the maximum in whole steps, with both ends included.
  EXPECT_EQ(b.scaleTicks(), (QVector<double>{0, 1, 2, 3, 4, 5, 6}));
  // AE: full scale 10, step 2.
  b.setScale(0.0, 10.0, 2.0);
  EXPECT_EQ(b.scaleTicks(), (QVector<double>{0, 2, 4, 6, 8, 10}));

  struct Case {
    double value, shown;
    bool over, under;
  } cases[] = {{5.0, 5.0, false, false}, {12.5, 10.0, true, false}, {-1.0, 0.0, false, true},
               {10.0, 10.0, false, false}, {NAN, 0.0, false, false}};
  for (const Case& c : cases) {
    b.setValue(c.value);
    EXPECT_DOUBLE_EQ(b.shownValue(), c.shown) << c.value;
    EXPECT_EQ(b.isOverRange(), c.over) << c.value;
    EXPECT_EQ(b.isUnderRange(), c.under) << c.value;
  }
}

TEST(MeasureBargraph, DegenerateScaleStillDrawsAndBarColourIsUsed) {
  BargraphWithMarkers b;
  b.resize(400, 100);
  // A zero-width scale with a zero step still yields at least one tick.
  b.setScale(0.0, 0.0, 0.0);  // a set without limits
  EXPECT_FALSE(b.scaleTicks().isEmpty());
  // A step of 0.001 over 0..1000 would give a million ticks, but the count stays at 52 or fewer.
  b.setScale(0.0, 1000.0, 0.001);  // absurd step: ticks stay bounded
  EXPECT_LE(b.scaleTicks().size(), 52);
  b.setScale(0.0, 10.0, 2.0);
  b.setBarColor("#126699");
  b.setValue(8.0);
  EXPECT_EQ(b.barColor(), QColor("#126699"));
  EXPECT_TRUE(showsColor(b, QColor("#126699")));
  b.setValue(0.0);
  EXPECT_FALSE(showsColor(b, QColor("#126699")));  // an empty bar draws no fill
  // Vertical form placement draws too.
  b.resize(90, 300);
  // Resized taller than wide, the bar graph reports it is not horizontal and still fills the bar.
  b.setValue(5.0);
  EXPECT_FALSE(b.isHorizontal());
  EXPECT_TRUE(showsColor(b, QColor("#126699")));
}

TEST(MeasureGauge, ScaleThresholdsAndZonesByDirection) {
  mwAnalogGauge w;
  AnalogGauge* g = w.gauge();
  // Voltage, 12 V supply: low values are bad.
  g->setScale(0.0, 16.0, 15, 0);
  // Thresholds given out of order come back sorted ascending.
  g->setThresholds({12.2, 8.0});
  w.setDecimalValue(1);
  EXPECT_EQ(g->thresholds(), (QList<double>{8.0, 12.2}));
  // Before setScaleDirection(true), values below 8 are alarm, values from 8 to 12.2 are warning
  // and values above 12.2 are good.
  EXPECT_EQ(g->zoneOf(5.0), AnalogGauge::ZoneAlarm);
  EXPECT_EQ(g->zoneOf(10.0), AnalogGauge::ZoneWarning);
  EXPECT_EQ(g->zoneOf(13.0), AnalogGauge::ZoneGood);
  g->setGaugeValue(12.345);
  // With one decimal, 12.345 reads 12.3.
  EXPECT_EQ(g->valueText(), QStringLiteral("12.3"));
  // Temperature: high values are bad, one threshold.
  g->setScale(0.0, 100.0, 10, 0);
  g->setThresholds({75.0});
  // With the direction reversed and one threshold at 75, values below it are good and 75 itself
  // counts as alarm. Once no thresholds are set, every value is ZoneNone.
  w.setScaleDirection(true);
  w.setDecimalValue(0);
  EXPECT_EQ(g->zoneOf(40.0), AnalogGauge::ZoneGood);
  EXPECT_EQ(g->zoneOf(75.0), AnalogGauge::ZoneAlarm);
  EXPECT_EQ(g->zoneOf(90.0), AnalogGauge::ZoneAlarm);
  g->setThresholds({});
  EXPECT_EQ(g->zoneOf(90.0), AnalogGauge::ZoneNone);
}

TEST(MeasureGauge, OutOfScaleClampsAndNoValueHidesTheNeedle) {
  AnalogGauge g;
  g.setScale(0.0, 30.0, 15, 0);
  g.setDecimalValue(1);
  struct Case {
    double value, needle;
    bool has, out;
    const char* text;
  } cases[] = {
      {13.5, 13.5, true, false, "13.5"},
      {45.0, 30.0, true, true, "45.0"},
      {-3.0, 0.0, true, true, "-3.0"},
      {-2147483.648, 0.0, false, false, " --- "},  // the device's no-value marker
      {NAN, 0.0, false, false, " --- "},
  };
  for (const Case& c : cases) {
    // The needle and dial are clamped into 0..30, while the text keeps the raw value with one
    // decimal: 45 shows 45.0, with the needle at 30 and out-of-scale set. The no-value marker and
    // NaN both clear hasGaugeValue, park the needle at 0 and show " --- ".
    g.setGaugeValue(c.value);
    EXPECT_DOUBLE_EQ(g.needleValue(), c.needle) << c.value;
    EXPECT_DOUBLE_EQ(g.value(), c.needle) << "dial position for " << c.value;
    EXPECT_EQ(g.hasGaugeValue(), c.has) << c.value;
    EXPECT_EQ(g.isOutOfScale(), c.out) << c.value;
    EXPECT_EQ(g.valueText(), QString::fromLatin1(c.text)) << c.value;
  }
}

TEST(MeasureStatusObject, LampColours) {
  mwStatusObject w;
  w.resize(120, 120);
  w.setLabelVisible(false);
  // Code 1 sets #008D36, the same face as value state 1. Code 0 uses MeasureStyle::track(), and
  // the unknown code 7 is stored as 0.
  w.setColor(1);
  EXPECT_EQ(w.color(), 1);
  EXPECT_EQ(w.lamp()->lampColor(), QColor("#008D36"));
  w.setColor(0);
  EXPECT_EQ(w.lamp()->lampColor(), MeasureStyle::track());
  w.setColor(7);
  EXPECT_EQ(w.color(), 0);
}
