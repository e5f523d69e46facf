// Homing page: the balancing-mass widget's states and the stop commands
// under scripted setup statuses, the start's pause, leaving during a run.
#include <gtest/gtest.h>

#include "dash_support.h"
#include "mwadvvalue.h"
#include "mwbalmassproc.h"
#include "r7ktdashhome.h"

using namespace dashtest;

namespace {

// Fixture: a homing page on its form, entered against the fake device with vibration (item 3),
// item 4 and speed (item 0) set before entry so the first refresh has values. The device log is
// cleared afterwards, so each test sees only its own traffic.
class DashHome : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.setMeas(3, 0x10, 450);
    dev.setMeas(4, 0x20, 999);
    dev.setMeas(0, 0x02, 800000);
    page = pageWithForm<r7ktDashHome>("wb_home.ui");
    ASSERT_TRUE(page->enterDash());
    proc = qobject_cast<mwBalMassProc*>(page->pageWidget("StartStop"));
    ASSERT_NE(proc, nullptr);
    dev.clear();
  }
  // One refresh of the page, as its timer would run it.
  void tick() { page->onTimerHome(); }
  int status() const { return proc->balMassProc()->status(); }
  // Start, then the device reports setup status 2; with the start pending, that moves the widget
  // to 4 (running). The log is cleared so the test sees only what follows the start.
  void startRun() {
    page->startstop();
    dev.setSetup(2);
    tick();
    ASSERT_EQ(status(), 4);
    dev.clear();
  }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashHome> page;
  mwBalMassProc* proc = nullptr;
};

TEST_F(DashHome, EntryBindsWithoutCommand) {
  auto fresh = pageWithForm<r7ktDashHome>("wb_home.ui");
  dev.clear();
  ASSERT_TRUE(fresh->enterDash());
  // Entering sends only the read R19 and no cycle command.
  EXPECT_EQ(dev.sent, QStringList{"R19"});
  auto* w = qobject_cast<mwBalMassProc*>(fresh->pageWidget("StartStop"));
  EXPECT_EQ(w->balMassProc()->status(), 0);
  EXPECT_EQ(w->labelPos(), 5);
  // Vibration is always item 3, speed state by the standard rule.
  auto* vib = qobject_cast<mwAdvValue*>(fresh->pageWidget("VibValue"));
  auto* rpm = qobject_cast<mwAdvValue*>(fresh->pageWidget("RpmValue"));
  // The measured 450 is shown as 0.45, and the speed 800000 as 800.
  EXPECT_EQ(vib->advValue()->valueText(), "0.45");
  EXPECT_EQ(vib->advValue()->statusValue(), 1);
  EXPECT_EQ(rpm->advValue()->valueText(), "800");
  EXPECT_EQ(rpm->advValue()->statusValue(), 3);

  // In device state 11 the page refuses entry and sends nothing at all.
  dev.setState(11);
  auto outside = pageWithForm<r7ktDashHome>("wb_home.ui");
  dev.clear();
  EXPECT_FALSE(outside->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
}

TEST_F(DashHome, StartPausesBeforeItsResultCounts) {
  // The widget's click is the page's Start/Stop.
  emit proc->clickStartStopSIGN();
  EXPECT_EQ(dev.commands(), QStringList{cycleStart(5)});
  // The start is followed by a 250 ms pause, and the widget stays 0 until the device reports
  // status 2.
  EXPECT_EQ(dev.sleeps, QList<std::uint32_t>{250});
  EXPECT_TRUE(page->isStartPending());
  tick();
  EXPECT_EQ(status(), 0);
  dev.setSetup(2);
  dev.setMeas(3, 0x10, 123);
  tick();
  EXPECT_EQ(status(), 4);
  EXPECT_FALSE(page->isCycleIdle());
  // Vibration stays item 3 while running.
  EXPECT_EQ(qobject_cast<mwAdvValue*>(page->pageWidget("VibValue"))->advValue()->valueText(), "0.12");
}

TEST_F(DashHome, RunEndsDoneOrOtherwise) {
  struct Case {
    std::uint32_t end;
    int widget;
  } cases[] = {{3, 1}, {4, 3}, {6, 3}, {8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    // Each case starts from setup status 0 before its own run.
    dev.setSetup(0);
    startRun();
    dev.setSetup(c.end);
    tick();
    EXPECT_EQ(status(), c.widget);
    EXPECT_EQ(dev.commands(), QStringList{cycleStop(5)});
    EXPECT_EQ(dev.sleeps, QList<std::uint32_t>{250});
    EXPECT_TRUE(page->isCycleIdle());
    // While the status stays, every tick stops again.
    dev.clear();
    tick();
    EXPECT_EQ(dev.commands(), QStringList{cycleStop(5)});
    EXPECT_EQ(status(), c.widget);
    dev.clear();
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DashHome, PressWhileRunningStopsAndShowsStopped) {
  startRun();
  int reads = 0;
  // The scripted status reads 2 for the first two reads and 0 after that. The device runs on
  // briefly after the stop, and the next refresh then shows widget 3.
  dev.setupScript = [&reads](std::uint32_t) { return ++reads > 2 ? 0u : 2u; };
  page->startstop();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(5)});
  EXPECT_TRUE(page->isStopPending());
  EXPECT_EQ(status(), 4);
  tick();
  EXPECT_EQ(status(), 3);
  EXPECT_TRUE(page->isCycleIdle());
}

// Status 2 only counts while a start is pending; on its own it sends nothing.
TEST_F(DashHome, StatusTwoWithoutPendingStartChangesNothing) {
  dev.setSetup(2);
  tick();
  EXPECT_EQ(status(), 0);
  EXPECT_TRUE(page->isCycleIdle());
  EXPECT_TRUE(dev.commands().isEmpty());
}

TEST_F(DashHome, FailedStartIsReportedOnce) {
  // A start answered with 20 fails; two refreshes still give only one error box.
  dev.commandResults[24] = 20;
  page->startstop();
  tick();
  tick();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "ST_HOMEPROC_FAIL");
  EXPECT_EQ(boxes.boxes()[0].boxType, QvxMessageBox::Error);
}

TEST_F(DashHome, StartTimeOutGoesToStopPendingWithoutMessage) {
  // A start answered with 14 goes straight to stop-pending, and one refresh shows widget 3 with no
  // box.
  dev.commandResults[24] = 14;
  page->startstop();
  EXPECT_TRUE(page->isStopPending());
  tick();
  EXPECT_EQ(status(), 3);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DashHome, LeavingDuringARunStopsAndResets) {
  startRun();
  // Leaving while running sends one stop, clears both pending flags, returns the widget to 0 and
  // stops the page timer.
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(5)});
  EXPECT_EQ(status(), 0);
  EXPECT_TRUE(page->isCycleIdle());
  EXPECT_FALSE(page->isStartPending());
  EXPECT_FALSE(page->isStopPending());
  EXPECT_FALSE(page->pageTimer()->isActive());
  // Entering again starts from Idle without a command.
  dev.clear();
  dev.setSetup(0);
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.commands().isEmpty());
}

TEST_F(DashHome, LeavingIdleSendsNothingButAnUnconfirmedRunIsStopped) {
  page->leaveDash();
  EXPECT_TRUE(dev.commands().isEmpty());
  EXPECT_EQ(status(), 0);

  ASSERT_TRUE(page->enterDash());
  // A start answered with 14 leaves the run unconfirmed. A later status 1 does not end it, so
  // leaving still stops cycle 5.
  dev.commandResults[24] = 14;
  page->startstop();
  dev.commandResults[24] = 0;
  dev.setSetup(1);
  tick();
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(5)});
}

}  // namespace
