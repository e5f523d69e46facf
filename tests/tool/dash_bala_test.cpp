// Automatic balancing page: the Start/Stop button's cycle under scripted
// setup statuses, the bargraph set-up per set, the state display, the motor
// display, and leaving.
#include <gtest/gtest.h>

#include "bargraphwithmarkers.h"
#include "dash_support.h"
#include "motordisp.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwmotordisp.h"
#include "mwqvxbutton.h"
#include "r7ktdashbala.h"
#include "widgetstyles.h"

using namespace dashtest;

namespace {

class DashBala : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.setLimits(0, 800, 1200);
    dev.setMeas(3, 0x10, 700);
    dev.setMeas(4, 0x20, 1100);
    dev.setMeas(0, 0x12, 1200000);
    page = pageWithForm<r7ktDashBala>("wb_bala.ui");
    ASSERT_TRUE(page->enterDash());
    button = qobject_cast<mwQvxButton*>(page->pageWidget("StartStop"))->button();
    dev.clear();
  }
  void tick() { page->onTimerBala(); }
  bool showsStop() const {
    return button->status() == 1 && button->offText() == "ST_STOP" && button->offColor() == WidgetStyles::getStopColor();
  }
  bool showsStart() const {
    return button->status() == 0 && button->shownText() == "ST_START" &&
           button->shownColor() == WidgetStyles::getStartColor();
  }
  mwAdvValue* value(const char* name) { return qobject_cast<mwAdvValue*>(page->pageWidget(name)); }
  BargraphWithMarkers* bar() {
    return qobject_cast<mwBargraphWithMarkers*>(page->pageWidget("VibBargraph"))->bargraph();
  }
  MotorDisp* motors() { return qobject_cast<mwMotorDisp*>(page->pageWidget("MotorDisp"))->motorDisp(); }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashBala> page;
  QvxButton* button = nullptr;
};

TEST_F(DashBala, EntrySendsNoCycleAndOffersStart) {
  // Entry (in SetUp): latch, then the bargraph of set 0 (latch, command 16).
  auto fresh = pageWithForm<r7ktDashBala>("wb_bala.ui");
  dev.clear();
  ASSERT_TRUE(fresh->enterDash());
  EXPECT_EQ(dev.sent, (QStringList{"R19", "R19", cmd(16, 0)}));
  EXPECT_TRUE(fresh->isCycleIdle());
  auto* b = qobject_cast<mwQvxButton*>(fresh->pageWidget("StartStop"))->button();
  EXPECT_EQ(b->status(), 0);
  EXPECT_EQ(b->onText(), "ST_START");
  EXPECT_EQ(b->offText(), "ST_START");
  EXPECT_EQ(b->onColor(), WidgetStyles::getStartColor());
  EXPECT_EQ(b->fontColor(), WidgetStyles::getOnStartStopColor());
  EXPECT_EQ(b->frameThickness(), WidgetStyles::calculateRescaledValue(4, WidgetStyles::getRescalePercent()));
  EXPECT_EQ(b->fontPixelSize(), WidgetStyles::calculateRescaledValue(16, WidgetStyles::getRescalePercent()));
  EXPECT_TRUE(fresh->pageTimer()->isActive());
  fresh->leaveDash();

  dev.setState(11);
  auto outside = pageWithForm<r7ktDashBala>("wb_bala.ui");
  dev.clear();
  EXPECT_FALSE(outside->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
}

TEST_F(DashBala, ARunFromStartToStop) {
  // Start: accepted; the button stays Start until the cycle runs.
  page->startstop();
  EXPECT_EQ(dev.commands(), QStringList{cycleStart(6)});
  EXPECT_EQ(dev.sleeps, QList<std::uint32_t>{250});
  EXPECT_TRUE(page->isStartPending());
  tick();
  EXPECT_TRUE(showsStart());
  dev.setSetup(1);
  tick();
  EXPECT_TRUE(showsStart());
  // A second press before status 2 sends nothing.
  dev.clear();
  page->startstop();
  dev.setSetup(0);
  page->startstop();
  EXPECT_TRUE(dev.commands().isEmpty());

  dev.setSetup(2);
  tick();
  EXPECT_TRUE(showsStop());
  EXPECT_FALSE(page->isCycleIdle());
  // Running: item 4 is shown.
  EXPECT_EQ(value("VibValue")->advValue()->valueText(), "1.10");

  // Stop: sent, then the status is read back until 0.
  dev.clear();
  int reads = 0;
  dev.setupScript = [&reads](std::uint32_t) { return ++reads > 3 ? 0u : 2u; };
  page->startstop();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(6)});
  EXPECT_GE(reads, 4);
  EXPECT_TRUE(page->isStopPending());
  EXPECT_EQ(dev.sleeps.last(), 250u);
  dev.setSetup(0);
  dev.clear();
  tick();
  EXPECT_TRUE(showsStart());
  EXPECT_TRUE(page->isCycleIdle());
  EXPECT_FALSE(page->isStopPending());
  EXPECT_TRUE(dev.commands().isEmpty());
  // Not running: item 3.
  EXPECT_EQ(value("VibValue")->advValue()->valueText(), "0.70");
}

TEST_F(DashBala, StopWaitsAtMostTwoSecondsForTheCycleToEnd) {
  page->startstop();
  dev.setSetup(2);
  tick();
  dev.clear();
  const std::uint32_t t0 = dev.now;
  page->startstop();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(6)});
  EXPECT_GE(dev.now - t0, 2000u + 250u);
  EXPECT_LT(dev.now - t0, 2000u + 250u + 10u);
  EXPECT_TRUE(page->isStopPending());
  // The device still runs: the button stays Stop until it leaves 1..8.
  tick();
  EXPECT_TRUE(showsStop());
}

TEST_F(DashBala, PressIgnoredUnlessTheDeviceIsIdleOrRunning) {
  for (std::uint32_t s : {1u, 2u, 3u, 5u, 9u}) {
    SCOPED_TRACE(s);
    dev.setSetup(s);
    page->startstop();
  }
  EXPECT_TRUE(dev.commands().isEmpty());
  // Running page: a press stops only with status 2.
  dev.setSetup(0);
  page->startstop();
  dev.setSetup(2);
  tick();
  dev.clear();
  dev.setSetup(1);
  page->startstop();
  EXPECT_TRUE(dev.commands().isEmpty());
}

TEST_F(DashBala, EndStatusesStopTheCycleAndResetTheButtonEveryTick) {
  page->startstop();
  dev.setSetup(2);
  tick();
  ASSERT_TRUE(showsStop());
  dev.setMotorByte(0x23);  // both motors, level 2
  for (std::uint32_t s : {3u, 5u, 8u}) {
    SCOPED_TRACE(s);
    dev.clear();
    dev.setSetup(s);
    tick();
    EXPECT_EQ(dev.commands(), QStringList{cycleStop(6)});
    EXPECT_EQ(dev.sleeps, QList<std::uint32_t>{250});
    EXPECT_TRUE(showsStart());
    EXPECT_TRUE(page->isCycleIdle());
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
  // The motor display is then set from the status record as on every tick.
  EXPECT_EQ(motors()->signM1(), 1);
  EXPECT_EQ(motors()->speedLevel(), 2);
}

TEST_F(DashBala, StartTimeOutWaitsForTheDeviceToSettle) {
  dev.commandResults[24] = 14;
  page->startstop();
  EXPECT_FALSE(page->isStartPending());
  EXPECT_TRUE(page->isStopPending());
  dev.setSetup(0);
  tick();
  EXPECT_TRUE(showsStart());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DashBala, FailedStartIsReportedOnceByTheNextTick) {
  dev.commandResults[24] = 22;
  page->startstop();
  dev.clear();
  tick();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "ST_BALANCE_FAIL");
  EXPECT_EQ(boxes.boxes()[0].boxType, QvxMessageBox::Error);
  // That tick does nothing else.
  EXPECT_TRUE(dev.sent.isEmpty());
  tick();
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(showsStart());
}

TEST_F(DashBala, LeavingWhileRunningSendsOneStop) {
  page->startstop();
  dev.setSetup(2);
  tick();
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(6)});
  EXPECT_EQ(button->status(), 0);
  EXPECT_FALSE(page->pageTimer()->isActive());
  dev.clear();
  page->leaveDash();
  EXPECT_TRUE(dev.sent.isEmpty());
}

TEST_F(DashBala, LeavingIdleSendsNothing) {
  page->leaveDash();
  EXPECT_TRUE(dev.commands().isEmpty());
}

// A start whose answer timed out while the device did start: leaving the
// page must not leave the device balancing.
TEST_F(DashBala, LeavingStopsACycleWhoseStartTimedOut) {
  dev.commandResults[24] = 14;
  page->startstop();
  dev.commandResults[24] = 0;
  dev.setSetup(2);
  tick();
  EXPECT_TRUE(page->isCycleIdle());  // the page never saw its start confirmed
  dev.clear();
  page->startstop();  // idle page, device not idle: nothing
  EXPECT_TRUE(dev.commands().isEmpty());
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(6)});
}

// Left while the start was taken but the cycle not yet running: the button
// still offers Start, yet the device is about to balance.
TEST_F(DashBala, LeavingStopsACycleThatIsStillStarting) {
  page->startstop();
  dev.setSetup(1);
  tick();
  EXPECT_TRUE(page->isCycleIdle());
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(6)});
}

TEST_F(DashBala, LeavingAfterATimedOutStartThatNeverRanSendsNothing) {
  dev.commandResults[24] = 14;
  page->startstop();
  dev.setSetup(0);
  tick();
  dev.clear();
  page->leaveDash();
  EXPECT_TRUE(dev.commands().isEmpty());
}

TEST_F(DashBala, BargraphFollowsTheSetInUse) {
  EXPECT_EQ(bar()->markerValue("L1"), 0.8);
  EXPECT_EQ(bar()->markerValue("L2"), 1.2);
  EXPECT_DOUBLE_EQ(bar()->scaleMax(), 6.0);
  EXPECT_DOUBLE_EQ(bar()->scaleStep(), 1.0);
  EXPECT_DOUBLE_EQ(page->fullScale(), 6.0);

  // The same set: nothing is sent.
  tick();
  EXPECT_TRUE(dev.commands().isEmpty());

  // Set 3 with L2 = 15: full scale 60; command 16 once.
  dev.setLimits(3, 10000, 15000);
  dev.setState(12, 3);
  tick();
  tick();
  EXPECT_EQ(dev.commandsOf(16), QStringList{cmd(16, 3)});
  EXPECT_EQ(bar()->markerValue("L1"), 10.0);
  EXPECT_EQ(bar()->markerValue("L2"), 15.0);
  EXPECT_DOUBLE_EQ(bar()->scaleMax(), 60.0);
  EXPECT_DOUBLE_EQ(bar()->scaleStep(), 10.0);
  EXPECT_EQ(bar()->markers().size(), 2);

  // An unreadable status record changes nothing.
  dev.clear();
  dev.recordReadable = false;
  tick();
  EXPECT_TRUE(dev.commands().isEmpty());
}

TEST_F(DashBala, StatesAndBarColourByDeviceState) {
  struct Case {
    int deviceState;
    std::uint32_t vibStatus;
    std::uint32_t rpmStatus;
    int vibState, rpmState;
    QColor bar;
  } cases[] = {
      {12, 0x10, 0x12, 1, 1, QColor("#008D36")},
      {12, 0x20, 0x02, 2, 4, WidgetStyles::getWarningColor()},
      {12, 0x00, 0x00, 3, 0, WidgetStyles::getAlarmColor()},
      {12, 0x40, 0x12, 4, 1, WidgetStyles::getAlarmColor()},
      {10, 0x40, 0x12, 0, 0, QColor("#606060")},
      {11, 0x10, 0x12, 0, 0, QColor("#606060")},
      {0, 0x10, 0x12, 0, 0, QColor("#606060")},
      {5, 0x10, 0x02, 1, 4, QColor("#008D36")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceState);
    dev.setState(c.deviceState);
    dev.setMeas(3, c.vibStatus, 700);
    dev.setMeas(0, c.rpmStatus, 1200000);
    tick();
    EXPECT_EQ(value("VibValue")->advValue()->statusValue(), c.vibState);
    EXPECT_EQ(value("RpmValue")->advValue()->statusValue(), c.rpmState);
    EXPECT_EQ(bar()->barColor(), c.bar);
  }
}

TEST_F(DashBala, BarShowsTheRoundedValueAndZeroForNoValue) {
  dev.setMeas(3, 0x10, 1236);
  tick();
  EXPECT_DOUBLE_EQ(bar()->value(), 1.24);
  dev.setMeas(3, 0x10, INT32_MIN);
  tick();
  EXPECT_EQ(value("VibValue")->advValue()->valueText(), " INV ");
  EXPECT_DOUBLE_EQ(bar()->value(), 0.0);
}

TEST_F(DashBala, MotorDisplayFollowsTheStatusRecordInAnyState) {
  dev.setState(12);
  dev.setMotorByte(0x2D);  // motor 2... turning 1, direction 3, level 2
  tick();
  EXPECT_EQ(motors()->signM1(), 1);
  EXPECT_EQ(motors()->signM2(), 0);
  EXPECT_EQ(motors()->speedLevel(), 2);
  dev.setState(0);
  dev.setMotorByte(0x36);  // turning 2, direction 1, level 3
  tick();
  EXPECT_EQ(motors()->signM1(), 0);
  EXPECT_EQ(motors()->signM2(), -1);
  EXPECT_EQ(motors()->speedLevel(), 3);
}

}  // namespace
