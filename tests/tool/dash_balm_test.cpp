// Manual balancing page: jogging the motors through the motor control, a
// failed jog, the stop on release, and the display of an invalid value.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "dash_support.h"
#include "motorctrl.h"
#include "mwadvvalue.h"
#include "mwmotorctrl.h"
#include "r7ktdashbalm.h"

using namespace dashtest;

namespace {

// Fixture for the manual balancing page: setup status 2 is set before the page is built and
// entered, and the command log is cleared at the end, so each test sees only the commands it
// caused.
class DashBalm : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.setSetup(2);
    page = pageWithForm<r7ktDashBalm>("wb_balm.ui");
    ASSERT_TRUE(page->enterDash());
    ctrl = qobject_cast<mwMotorCtrl*>(page->pageWidget("MotorCtrl"));
    ASSERT_NE(ctrl, nullptr);
    dev.clear();
  }
  // Emits the button's own pressed and released signals, so the page is reached through the motor
  // control's connections.
  void press(const char* button) { emit ctrl->motorCtrl()->button(button)->pressed(); }
  void release(const char* button) { emit ctrl->motorCtrl()->button(button)->released(); }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashBalm> page;
  mwMotorCtrl* ctrl = nullptr;
};

// In these cases motor 1's speed sits in the low byte and motor 2's in the high byte, a minus sign
// as a negative byte: M2Minus at speed 4 gives 0xF6, which is -10, in the high byte.
TEST_F(DashBalm, JogSendsTheMotorWordAndReleaseStops) {
  struct Case {
    const char* button;
    int speed;
    std::uint32_t word;
  } cases[] = {
      {"M1Plus", 2, 0x0005}, {"M1Minus", 1, 0x00FD}, {"M2Plus", 3, 0x0700},
      {"M2Minus", 4, 0xF600}, {"BothPlus", 4, 0x0A0A}, {"BothMinus", 2, 0xFBFB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    dev.clear();
    ctrl->motorCtrl()->setSpeed(c.speed);
    press(c.button);
    release(c.button);
    EXPECT_EQ(dev.commands(), (QStringList{cmd(26, 0, c.word), cmd(26, 0, 0)}));
    // 100 ms after each command.
    EXPECT_EQ(dev.sleeps, (QList<std::uint32_t>{100, 100}));
  }
}

TEST_F(DashBalm, SlotWordsFollowSpeedAndSigns) {
  // Called directly with signs 1 and -1 at speed 2: 5 in the low byte, 0xFB (-5) in the high byte,
  // so 0xFB05.
  page->motorcmd_move(true, 1, -1, 2);
  page->motorcmd_move(true, -1, -1, 9);
  page->motorcmd_move(true, 0, 0, 1);
  EXPECT_EQ(dev.commands(), (QStringList{cmd(26, 0, 0xFB05), cmd(26, 0, 0x8181), cmd(26, 0, 0)}));
}

// The motors stop on release even when the release carries signs.
TEST_F(DashBalm, ReleaseAlwaysSendsZero) {
  page->motorcmd_move(false, 1, -1, 4);
  EXPECT_EQ(dev.commands(), QStringList{cmd(26, 0, 0)});
}

// Any non-zero result of command 26 cancels the move shown on the control and opens no box; result
// 0 lets the next press move again.
TEST_F(DashBalm, FailedJogAbortsTheShownMove) {
  for (std::uint32_t result : {14u, 20u, 22u}) {
    SCOPED_TRACE(result);
    dev.commandResults[26] = result;
    press("M1Plus");
    EXPECT_FALSE(ctrl->motorCtrl()->isMoving());
    release("M1Plus");
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
  dev.commandResults[26] = 0;
  press("M1Plus");
  EXPECT_TRUE(ctrl->motorCtrl()->isMoving());
  release("M1Plus");
}

// Raw INT32_MIN reads " INV " and 0x7FFFFFFF reads "+OVR+", each with its own status value.
TEST_F(DashBalm, InvalidVibrationShowsInvInState4) {
  dev.setMeas(4, 0x10, INT32_MIN);
  dev.setMeas(0, 0x02, 0x7FFFFFFF);
  page->onTimerBalm();
  auto* vib = qobject_cast<mwAdvValue*>(page->pageWidget("VibValue"));
  auto* rpm = qobject_cast<mwAdvValue*>(page->pageWidget("RpmValue"));
  EXPECT_EQ(vib->advValue()->valueText(), " INV ");
  EXPECT_EQ(vib->advValue()->statusValue(), 4);
  EXPECT_EQ(rpm->advValue()->valueText(), "+OVR+");
  EXPECT_EQ(rpm->advValue()->statusValue(), 3);
}

}  // namespace
