// Surveillance page: no cycle and no device-state test, the choice of the
// vibration source, the acceleration state, the motor display and the
// bargraph.
#include <gtest/gtest.h>

#include "bargraphwithmarkers.h"
#include "dash_support.h"
#include "motordisp.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwmotordisp.h"
#include "r7ktdashsurv.h"
#include "widgetutils.h"

using namespace dashtest;

namespace {

// Sets the fake device up before each test: a head flag word, the limits of program set 0, and
// readings for items 0, 1, 3 and 4. The page is built only in open(), so a test can still change
// the head or the limits first, as the motor and bargraph tests do.
class DashSurv : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.setData(61, 0, 0x21);  // a head with motors
    // Limits are in thousandths: the bargraph test's 3000 and 7000 show as markers 3.0 and 7.0.
    dev.setLimits(0, 500, 1000);
    dev.setMeas(0, 0x12, 900000);
    // Items 3 and 4 are the two vibration sources; with these readings 300 shows as "0.30" and 400
    // as "0.40", so the text tells which one the page picked.
    dev.setMeas(1, 0x10, 2500);
    dev.setMeas(3, 0x10, 300);
    dev.setMeas(4, 0x10, 400);
  }
  // The state is set before the page is built, and the log is cleared before enterDash, so
  // dev.sent afterwards holds only what entering sends.
  void open(int deviceState = 12, int set = 0) {
    dev.setState(deviceState, set);
    page = pageWithForm<r7ktDashSurv>("wb_surv.ui");
    dev.clear();
    ASSERT_TRUE(page->enterDash());
  }
  mwAdvValue* value(const char* name) { return qobject_cast<mwAdvValue*>(page->pageWidget(name)); }
  QString vibText() { return value("VibValue")->advValue()->valueText(); }
  MotorDisp* motors() { return qobject_cast<mwMotorDisp*>(page->pageWidget("MotorDisp"))->motorDisp(); }
  BargraphWithMarkers* bar() {
    return qobject_cast<mwBargraphWithMarkers*>(page->pageWidget("VibBargraph"))->bargraph();
  }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashSurv> page;
};

// State 11 still starts the page and its timer but sends no command 24. The second enterDash on a
// page that is already running sends nothing, and leaving stops the timer without commands.
TEST_F(DashSurv, RunsInAnyStateWithoutACycle) {
  open(11);
  EXPECT_TRUE(page->isRunning());
  EXPECT_TRUE(page->pageTimer()->isActive());
  EXPECT_TRUE(dev.commandsOf(24).isEmpty());
  // The only command is the bargraph's program set.
  EXPECT_EQ(dev.sent, (QStringList{"R19", "R19", cmd(16, 0)}));
  EXPECT_EQ(value("AccValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(11, 0, 0));
  EXPECT_EQ(value("AccValue")->label(), "XT_ACCEL");
  dev.clear();
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
  page->leaveDash();
  EXPECT_FALSE(page->pageTimer()->isActive());
  EXPECT_TRUE(dev.commands().isEmpty());
}

// States 4 to 6 show item 4, and fall back to item 3 when item 4 holds INT32_MIN. State 12 uses
// item 4 only with setup 2. Any other setup or state shows item 3, so {12, 1, 400} shows item 3's
// "0.30".
TEST_F(DashSurv, VibrationSourceByDeviceState) {
  struct Case {
    int state;
    std::uint32_t setup;
    std::int32_t item4;
    const char* shown;
  } cases[] = {
      {4, 0, 400, "0.40"},         {5, 0, 400, "0.40"},   {6, 0, 400, "0.40"},
      {5, 0, INT32_MIN, "0.30"},   // falls back to item 3
      {12, 2, 400, "0.40"},        {12, 2, INT32_MIN, "0.30"},
      {12, 1, 400, "0.30"},        {12, 0, 400, "0.30"},
      {3, 2, 400, "0.30"},         {0, 0, 400, "0.30"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.setup));
    // The page is opened once; each case only changes the fake and runs one tick.
    dev.setState(c.state);
    dev.setSetup(c.setup);
    dev.setMeas(4, 0x10, c.item4);
    page->onTimerSurv();
    EXPECT_EQ(vibText(), c.shown);
  }
}

// Status 0x30 on item 1 gives status 1; 0x110 on item 1 with 0x02 on item 0 gives 4, and an
// INT32_MIN reading keeps 4.
TEST_F(DashSurv, StatesByDeviceState) {
  open();
  dev.setMeas(1, 0x30, 2500);
  page->onTimerSurv();
  EXPECT_EQ(value("AccValue")->advValue()->statusValue(), 1);
  EXPECT_EQ(value("AccValue")->advValue()->valueText(), "2.50");
  EXPECT_EQ(value("VibValue")->advValue()->statusValue(), 1);
  EXPECT_EQ(value("RpmValue")->advValue()->statusValue(), 1);
  dev.setMeas(1, 0x110, 2500);
  dev.setMeas(0, 0x02, 900000);
  page->onTimerSurv();
  EXPECT_EQ(value("AccValue")->advValue()->statusValue(), 4);
  EXPECT_EQ(value("RpmValue")->advValue()->statusValue(), 4);
  dev.setMeas(1, 0x10, INT32_MIN);
  page->onTimerSurv();
  EXPECT_EQ(value("AccValue")->advValue()->statusValue(), 4);

  // In state 0 every value drops to status 0 whatever its bits, and the bar turns grey.
  dev.setState(0);
  dev.setMeas(1, 0x10, 2500);
  page->onTimerSurv();
  for (const char* n : {"VibValue", "RpmValue", "AccValue"})
    EXPECT_EQ(value(n)->advValue()->statusValue(), 0) << n;
  EXPECT_EQ(bar()->barColor(), QColor("#606060"));
}

// Motor byte 0x13 moves both signs and the speed level to 1 in state 5; in state 12 the same byte
// leaves them at 0.
TEST_F(DashSurv, MotorsMoveOnlyInState5) {
  open();
  dev.setMotorByte(0x13);  // both motors, direction 0, level 1
  dev.setState(5);
  page->onTimerSurv();
  EXPECT_EQ(motors()->signM1(), 1);
  EXPECT_EQ(motors()->signM2(), 1);
  EXPECT_EQ(motors()->speedLevel(), 1);
  dev.setState(12);
  page->onTimerSurv();
  EXPECT_EQ(motors()->signM1(), 0);
  EXPECT_EQ(motors()->speedLevel(), 0);
}

// With head flags 0x20 the motor display is disabled and ignores the motor byte even in state 5.
// Reopening with 0x21 builds a new page whose display is enabled.
TEST_F(DashSurv, HeadWithoutMotorsDisablesTheDisplayAndNeverMovesIt) {
  dev.setData(61, 0, 0x20);
  open();
  auto* disp = qobject_cast<mwMotorDisp*>(page->pageWidget("MotorDisp"));
  EXPECT_FALSE(disp->isEnabled());
  dev.setState(5);
  dev.setMotorByte(0x13);
  page->onTimerSurv();
  EXPECT_EQ(motors()->signM1(), 0);
  EXPECT_EQ(motors()->speedLevel(), 0);

  dev.setData(61, 0, 0x21);
  open();
  EXPECT_TRUE(qobject_cast<mwMotorDisp*>(page->pageWidget("MotorDisp"))->isEnabled());
}

// Opening on set 2 sends exactly one cmd(16, 2), and the markers take set 2's limits scaled by
// 1/1000.
TEST_F(DashSurv, BargraphShowsTheLimitsOfTheActiveSet) {
  dev.setLimits(2, 3000, 7000);
  open(12, 2);
  page->onTimerSurv();
  EXPECT_EQ(dev.commandsOf(16), QStringList{cmd(16, 2)});
  EXPECT_EQ(bar()->markerValue("L1"), 3.0);
  EXPECT_EQ(bar()->markerValue("L2"), 7.0);
  EXPECT_DOUBLE_EQ(page->fullScale(), 12.0);
  EXPECT_DOUBLE_EQ(bar()->scaleStep(), 2.0);
}

}  // namespace
