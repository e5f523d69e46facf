// Motor current page: one motor jogged at a time, the present current, the
// extremes taken once the motor has run for two seconds (on the device's
// clock), a refused jog, and leaving during a jog.
#include <gtest/gtest.h>

#include "dash_support.h"
#include "motorctrl.h"
#include "mwadvvalue.h"
#include "mwmotorctrl.h"
#include "r7ktdashcurr.h"
#include "widgetutils.h"

using namespace dashtest;

namespace {

class DashCurr : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.setMeas(3, 0x10, 1420);
    page = pageWithForm<r7ktDashCurr>("wb_curr.ui");
    ASSERT_TRUE(page->enterDash());
    dev.clear();
  }
  QString text(const char* name) {
    return qobject_cast<mwAdvValue*>(page->pageWidget(name))->advValue()->valueText();
  }
  // "<cur>/<min>/<max>" of a motor (1 or 2).
  QString motor(int m) {
    const QString n = QString::number(m);
    return text(qPrintable("CurrValueCur" + n)) + "/" + text(qPrintable("CurrValueMin" + n)) + "/" +
           text(qPrintable("CurrValueMax" + n));
  }
  // One refresh, ms after the one before on the device's clock, with the
  // current the device measures now.
  void tick(std::uint32_t ms, std::int32_t current) {
    dev.now += ms;
    dev.setMeas(7, 0x02, current);
    page->onTimerCurr();
  }
  MotorCtrl* ctrl() { return qobject_cast<mwMotorCtrl*>(page->pageWidget("MotorCtrl"))->motorCtrl(); }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashCurr> page;
};

TEST_F(DashCurr, EntryLabelsTheMotorsAndShowsNoCurrents) {
  auto value = [this](const char* n) { return qobject_cast<mwAdvValue*>(page->pageWidget(n)); };
  EXPECT_EQ(value("CurrValueMax1")->label(), "ST_MOTOR 1");
  EXPECT_EQ(value("CurrValueMax2")->label(), "ST_MOTOR 2");
  EXPECT_TRUE(value("CurrValueMax1")->isLabelVisible());
  EXPECT_FALSE(value("CurrValueCur1")->isLabelVisible());
  EXPECT_FALSE(value("CurrValueMin2")->isLabelVisible());
  EXPECT_EQ(value("CurrValueCur2")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(8, 3, 0));
  EXPECT_EQ(value("CurrValueMax2")->advValue()->unitIcon()->iconPath(), ":/IMAGES/images/units/max_caps.svg");
  EXPECT_EQ(value("CurrValueMin1")->advValue()->unitIcon()->iconPath(), ":/IMAGES/images/units/min_caps.svg");
  EXPECT_EQ(motor(1), " --- / --- / --- ");
  EXPECT_EQ(motor(2), " --- / --- / --- ");
  EXPECT_EQ(text("VibValue"), "1.42");
}

// One motor at a time at full speed, motor 1 first; a release always stops.
TEST_F(DashCurr, JogWordsAndTheMotorTheyName) {
  struct Case {
    bool on;
    int s1, s2;
    std::uint32_t word;
    int motor;  // the page's motor afterwards
  } cases[] = {
      {true, 1, 0, 0x007F, 0},  {true, 0, -1, 0x8100, 1}, {true, -1, 0, 0x0081, 0}, {true, 0, 1, 0x7F00, 1},
      {true, 1, -1, 0x007F, 0}, {true, -1, 1, 0x0081, 0}, {false, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.s1) + "," + std::to_string(c.s2) + (c.on ? " on" : " off"));
    dev.clear();
    page->motorcmd_move(c.on, c.s1, c.s2, 3);
    EXPECT_EQ(dev.commands(), QStringList{cmd(26, 0, c.word)});
    EXPECT_EQ(dev.sleeps, QList<std::uint32_t>{100});
    EXPECT_EQ(page->motor(), c.motor);
    EXPECT_EQ(page->moving(), c.on);
  }
}

TEST_F(DashCurr, ExtremesAreTakenAfterTwoSecondsOfAMove) {
  page->motorcmd_move(true, 1, 0, 1);
  // The move started before the jog's own 100 ms pause.
  tick(1999 - 100, 400000);
  EXPECT_EQ(motor(1), "400/ --- / --- ");
  tick(1, 400000);
  EXPECT_EQ(motor(1), "400/400/400");
  tick(100, 450000);
  EXPECT_EQ(motor(1), "450/400/450");
  // No value: shown as such, the extremes stay.
  tick(100, INT32_MIN);
  EXPECT_EQ(motor(1), " --- /400/450");
  tick(100, 380000);
  EXPECT_EQ(motor(1), "380/380/450");
  EXPECT_EQ(page->minValue(0), 380000);
  EXPECT_EQ(page->maxValue(0), 450000);
  EXPECT_EQ(motor(2), " --- / --- / --- ");

  // Released: the extremes stay on screen, the present current goes.
  page->motorcmd_move(false, 0, 0, 1);
  tick(100, 500000);
  EXPECT_EQ(motor(1), " --- /380/450");
}

TEST_F(DashCurr, AMoveClearsOnlyTheExtremesOfItsMotor) {
  page->motorcmd_move(true, 0, 1, 1);
  tick(1900, 300000);
  page->motorcmd_move(false, 0, 0, 1);
  page->motorcmd_move(true, -1, 0, 1);
  EXPECT_EQ(motor(2), " --- /300/300");
  tick(2000, 200000);
  EXPECT_EQ(motor(1), "200/200/200");
  EXPECT_EQ(motor(2), " --- /300/300");
  // Motor 2 again: its extremes start anew.
  page->motorcmd_move(true, 0, -1, 1);
  EXPECT_EQ(motor(2), " --- / --- / --- ");
  EXPECT_EQ(motor(1), " --- /200/200");
}

// A jog with both signs 0 stops the motors but counts as a new move of the
// last motor.
TEST_F(DashCurr, AJogWithoutAMotorSendsZeroAndRestartsTheLastMotor) {
  page->motorcmd_move(true, 0, 1, 1);
  tick(2000, 300000);
  dev.clear();
  page->motorcmd_move(true, 0, 0, 1);
  EXPECT_EQ(dev.commands(), QStringList{cmd(26, 0, 0)});
  EXPECT_TRUE(page->moving());
  EXPECT_EQ(page->motor(), 1);
  EXPECT_EQ(motor(2), " --- / --- / --- ");
}

TEST_F(DashCurr, ARefusedJogEndsTheMoveOnScreenWithoutAMessage) {
  ctrl()->setSpeed(1);
  dev.commandResults[26] = 22;
  emit ctrl()->button("M2Plus")->pressed();
  EXPECT_EQ(dev.commands(), QStringList{cmd(26, 0, 0x7F00)});
  EXPECT_FALSE(ctrl()->isMoving());
  EXPECT_FALSE(page->moving());
  tick(2500, 300000);
  EXPECT_EQ(motor(2), " --- / --- / --- ");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DashCurr, LeavingDuringAJogEndsItAndStopsTheCycle) {
  emit ctrl()->button("M1Minus")->pressed();
  tick(2000, 300000);
  ASSERT_TRUE(ctrl()->isMoving());
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(2)});
  EXPECT_FALSE(ctrl()->isMoving());
  EXPECT_FALSE(page->moving());
  EXPECT_EQ(motor(1), " --- /300/300");
  EXPECT_FALSE(page->pageTimer()->isActive());
}

}  // namespace
