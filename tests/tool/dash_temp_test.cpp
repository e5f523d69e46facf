// Temperature page: the gauge's set-up, the temperature as number and on
// the gauge (0 degrees is a reading; no value never reaches the gauge as a
// number), and values whose status bits never colour the widgets.
#include <gtest/gtest.h>

#include "analoggauge.h"
#include "dash_support.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "r7ktdashtemp.h"
#include "widgetutils.h"

using namespace dashtest;

namespace {

// Fixture: vibration item 3 at 650 ("0.65") and speed item 0 at 1800000 ("1800"). The page is
// entered and then the log is cleared.
class DashTemp : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.setMeas(3, 0x10, 650);
    dev.setMeas(0, 0x12, 1800000);
    page = pageWithForm<r7ktDashTemp>("wb_temp.ui");
    ASSERT_TRUE(page->enterDash());
    dev.clear();
  }
  AnalogGauge* gauge() { return qobject_cast<mwAnalogGauge*>(page->pageWidget("AnalogTmp"))->gauge(); }
  mwAdvValue* value(const char* name) { return qobject_cast<mwAdvValue*>(page->pageWidget(name)); }

  FakeDashDevice dev;
  std::unique_ptr<r7ktDashTemp> page;
};

// The single 75 degree threshold puts 80 in the alarm zone, and the gauge shows no decimals.
TEST_F(DashTemp, GaugeShowsZeroToHundredWithTheHotZoneFrom75) {
  EXPECT_EQ(gauge()->scaleMin(), 0.0);
  EXPECT_EQ(gauge()->scaleMax(), 100.0);
  EXPECT_EQ(gauge()->maxMajor(), 10);
  EXPECT_EQ(gauge()->maxMinor(), 0);
  EXPECT_EQ(gauge()->thresholds(), QList<double>{75.0});
  EXPECT_EQ(gauge()->decimalValue(), 0);
  EXPECT_TRUE(gauge()->scaleDirection());
  EXPECT_EQ(gauge()->zoneOf(80.0), AnalogGauge::ZoneAlarm);
  EXPECT_EQ(value("TmpValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(7, 0, 0));
  EXPECT_EQ(value("TmpValue")->label(), "XT_TEMPERATURE");
}

// Raw readings are in thousandths, so 41000 shows as "41". INT32_MIN reads " INV " as a number and
// " --- " on the gauge. 0x7FFFFFFF reads "+OVR+" as a number but also " --- " on the gauge.
TEST_F(DashTemp, TemperatureAsNumberAndOnTheGauge) {
  struct Case {
    std::int32_t raw;
    const char* text;
    const char* gaugeText;
  } cases[] = {
      {41000, "41", "41"},
      {0, "0", "0"},  // 0 degrees is a temperature like any other
      {-5000, "-5", "-5"},
      {INT32_MIN, " INV ", " --- "},
      {0x7FFFFFFF, "+OVR+", " --- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    dev.setMeas(8, 0x02, c.raw);
    page->onTimerTemp();
    EXPECT_EQ(value("TmpValue")->advValue()->valueText(), c.text);
    EXPECT_EQ(gauge()->valueText(), c.gaugeText);
  }
  // The temperature tick also refreshes vibration and speed from the fixture's readings.
  EXPECT_EQ(value("VibValue")->advValue()->valueText(), "0.65");
  EXPECT_EQ(value("RpmValue")->advValue()->valueText(), "1800");
}

// Every status word tried, on every item, leaves each value at AdvValStatusNone.
TEST_F(DashTemp, StatusBitsNeverColourTheValues) {
  for (std::uint32_t status : {0x12u, 0xFF40u, 0x20u}) {
    for (int item : {0, 3, 8}) dev.setMeas(item, status, 1000);
    page->onTimerTemp();
    for (const char* n : {"VibValue", "RpmValue", "TmpValue"})
      EXPECT_EQ(value(n)->advValue()->statusValue(), AdvValue::AdvValStatusNone) << n << " " << status;
  }
}

}  // namespace
