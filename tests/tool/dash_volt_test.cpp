// Voltage page: the gauge's range by the head, the voltage as number and on
// the gauge (0 V is a reading; no value never reaches the gauge as a
// number), the speed lamp, and the jog of both motors.
#include <gtest/gtest.h>

#include "analoggauge.h"
#include "dash_support.h"
#include "motorctrl.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "mwmotorctrl.h"
#include "mwstatusobject.h"
#include "r7ktdashvolt.h"
#include "widgetutils.h"

using namespace dashtest;

namespace {

class DashVolt : public ::testing::Test {
 protected:
  // The head flags are written before the page is built, because the gauge range tested below
  // changes with them.
  void open(std::uint32_t headFlags = 0x21) {
    dev.setData(61, 0, headFlags);
    page = pageWithForm<r7ktDashVolt>("wb_volt.ui");
    ASSERT_TRUE(page->enterDash());
    dev.clear();
  }
  AnalogGauge* gauge() { return qobject_cast<mwAnalogGauge*>(page->pageWidget("AnalogVolt"))->gauge(); }
  QString voltText() { return qobject_cast<mwAdvValue*>(page->pageWidget("VoltValue"))->advValue()->valueText(); }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashVolt> page;
};

// Flags 0x12 and 0x11 give a 16 V scale with thresholds 8.0 and 12.2; 0x21 and 0x01 give 30 V with
// 13.5 and 18.0. Each case builds a new page.
TEST_F(DashVolt, GaugeRangeFollowsTheHead) {
  struct Case {
    std::uint32_t flags;
    double max;
    QList<double> thresholds;
  } cases[] = {
      {0x12, 16.0, {8.0, 12.2}}, {0x11, 16.0, {8.0, 12.2}}, {0x21, 30.0, {13.5, 18.0}}, {0x01, 30.0, {13.5, 18.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    open(c.flags);
    EXPECT_EQ(gauge()->scaleMin(), 0.0);
    EXPECT_EQ(gauge()->scaleMax(), c.max);
    EXPECT_EQ(gauge()->maxMajor(), 15);
    EXPECT_EQ(gauge()->maxMinor(), 0);
    EXPECT_EQ(gauge()->thresholds(), c.thresholds);
    EXPECT_EQ(gauge()->decimalValue(), 1);
  }
  EXPECT_EQ(qobject_cast<mwAdvValue*>(page->pageWidget("VoltValue"))->advValue()->unitIcon()->iconPath(),
            WidgetUtils::getUnitIconPath(9, 0, 0));
}

// Readings are in thousandths: 24000 shows "24.0". INT32_MIN, 0x7FFFFFFF and INT32_MIN + 1 leave
// the gauge without a value, showing " --- ", while the number reads " --- ", "+OVR+" and "-OVR-".
TEST_F(DashVolt, VoltageAsNumberAndOnTheGauge) {
  open();
  struct Case {
    std::int32_t raw;
    const char* text;
    bool gaugeHasValue;
    double gaugeValue;
  } cases[] = {
      {24000, "24.0", true, 24.0},
      {0, "0.0", true, 0.0},  // a supply that is off reads 0 V
      {INT32_MIN, " --- ", false, 0.0},
      {0x7FFFFFFF, "+OVR+", false, 0.0},
      {INT32_MIN + 1, "-OVR-", false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    dev.setMeas(6, 0x02, c.raw);
    page->onTimerVolt();
    EXPECT_EQ(voltText(), c.text);
    EXPECT_EQ(gauge()->hasGaugeValue(), c.gaugeHasValue);
    if (c.gaugeHasValue)
      EXPECT_DOUBLE_EQ(gauge()->gaugeValue(), c.gaugeValue);
    else
      EXPECT_EQ(gauge()->valueText(), " --- ") << gauge()->gaugeValue();
  }
}

// Only bit 0x8000 of item 0's status lights the lamp: 0x8000 gives colour 1, and 0x7FFF, every
// other bit, gives 0.
TEST_F(DashVolt, SpeedLampLightsOnBit8000) {
  open();
  for (auto [status, color] : {std::pair<std::uint32_t, int>{0x8002, 1}, {0x0002, 0}, {0x8000, 1}, {0x7FFF, 0}}) {
    dev.setMeas(0, status, 1000);
    page->onTimerVolt();
    EXPECT_EQ(qobject_cast<mwStatusObject*>(page->pageWidget("RPMStatus"))->color(), color) << status;
  }
}

// While a jog is held both motors run at full speed; a motor whose sign is
// 0 runs forwards.
TEST_F(DashVolt, JogDrivesBothMotors) {
  open();
  // The low byte of the word drives motor 1 and the high byte motor 2: 0x81 runs backwards and
  // 0x7F forwards, so {-1, 0} gives 0x7F81. Each call sends one command 26 on set 0 and one 100
  // sleep; turning the jog off sends 0.
  struct Case {
    bool on;
    int s1, s2;
    std::uint32_t word;
  } cases[] = {
      {true, -1, 0, 0x7F81}, {true, 1, -1, 0x817F}, {true, 0, 0, 0x7F7F}, {true, -1, -1, 0x8181},
      {false, -1, -1, 0},
  };
  for (const Case& c : cases) {
    dev.clear();
    page->motorcmd_move(c.on, c.s1, c.s2, 2);
    EXPECT_EQ(dev.commands(), QStringList{cmd(26, 0, c.word)}) << c.s1 << "," << c.s2;
    EXPECT_EQ(dev.sleeps, QList<std::uint32_t>{100});
  }
  MotorCtrl* ctrl = qobject_cast<mwMotorCtrl*>(page->pageWidget("MotorCtrl"))->motorCtrl();
  // Result 14 makes the jog command fail: the control does not start moving and no message box
  // appears. The result is then reset so the following press succeeds.
  dev.commandResults[26] = 14;
  emit ctrl->button("M1Plus")->pressed();
  EXPECT_FALSE(ctrl->isMoving());
  EXPECT_TRUE(boxes.boxes().isEmpty());
  dev.commandResults[26] = 0;
  emit ctrl->button("M1Plus")->released();

  emit ctrl->button("M1Plus")->pressed();
  ASSERT_TRUE(ctrl->isMoving());
  // Leaving while a jog is held sends only cycleStop(1) and stops the control.
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(1)});
  EXPECT_FALSE(ctrl->isMoving());
}

}  // namespace
