// Trial-weight balancing page against the test device: entry and the
// rebuild of the procedure from the device's trials, the steps of Start and
// RebalSave with the commands they send, a step or a reset the device does
// not take, the reference angles, the hold of Start and RebalSave below the
// vibration limits, the summary records, the form's shape and the teardown.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

#include "dash_balp_support.h"
#include "mwadvvalue.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace dashtest;
using namespace balptest;

namespace {

QString run(int step) { return cmd(10, static_cast<std::uint32_t>(step) << 8, 0, 0, 1); }
QString store(int step) { return cmd(11, static_cast<std::uint32_t>(step) << 8, 0, 0, 1); }

// Output angles of trial t in the fixture: weight 1 at (t + 1) x 10 degrees,
// weight 2 at 200 + t degrees; shown in tenths.
std::int32_t out1(int t) { return 10000 * (t + 1); }
std::int32_t out2(int t) { return 200000 + 1000 * t; }

class DashBalp : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsXml(settingsFilePath()).remove(QStringLiteral("balp/goniozero"));
    // The device's reference angles of the first two trials.
    dev.setData(99, trialIndex(0), 60000);
    dev.setData(101, trialIndex(0), 300000);
    dev.setData(99, trialIndex(1), 60000);
    dev.setData(101, trialIndex(1), 240000);
    // Vibration above the limits L1 and L2 of set 0: nothing held back.
    dev.setData(76, 0x0300, 1500);
    dev.setData(77, 0x0300, 4500);
    dev.setMeas(4, 0x10, 9000);
    // A run of step s (0..5) makes trial s; a reset clears every trial.
    dev.onCommand = [this](int code, std::uint32_t a1, std::uint32_t, std::uint32_t, std::uint32_t) {
      if (dev.commandResults.value(code, 0) != 0) return;
      const int step = static_cast<int>((a1 >> 8) & 0xFF);
      if (code == 10 && step <= 5) done(step);
      if (code == 9 && a1 == 0)
        for (int t = 0; t < 6; ++t) dev.setData(96, trialIndex(t), kNone);
    };
    page = balpPage();
  }
  // Trial t done; the reference angles of trials 0 and 1 stay the device's.
  void done(int t) {
    const std::int32_t ref2 = t == 0 ? 300000 : t == 1 ? 240000 : out2(t - 1);
    dev.trialDone(t, 1500000, 3456, 123400, t < 2 ? 60000 : out1(t - 1), ref2, out1(t), out2(t));
  }
  void enterWith(int version, std::initializer_list<int> trials) {
    dev.stat[94] = static_cast<std::uint32_t>(version);
    for (int t : trials) done(t);
    ASSERT_TRUE(page->enterDash());
  }
  mwBalWeightProc* w() { return proc(*page); }
  // A refresh ms after the one before, with the vibration vib: whether
  // Start and the RebalSave push are offered.
  QString refreshAfter(std::uint32_t ms, std::int32_t vib) {
    dev.now += ms;
    dev.setMeas(4, 0x10, vib);
    page->onTimerBalp();
    return QStringLiteral("start %1 push %2").arg(w()->isStartEnabled()).arg(rebalSave(*page)->isPushEnabled());
  }
  // Step, trial, angles, widget phase, RebalSave push, Start.
  std::string shown() {
    return QStringLiteral("step %1 trial %2 angles %3/%4 phase %5 push %6 start %7")
        .arg(page->step())
        .arg(page->trial())
        .arg(w()->angle1())
        .arg(w()->angle2())
        .arg(static_cast<int>(w()->phase()))
        .arg(rebalSave(*page)->isPushEnabled())
        .arg(w()->isStartEnabled())
        .toStdString();
  }

  TrialDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashBalp> page;
};

TEST_F(DashBalp, EntryNeedsManualModeAndTheLimitsMode) {
  dev.setState(11);
  EXPECT_FALSE(page->enterDash());
  dev.setState(12, 2);
  dev.stat[59] = 2;
  dev.setData(68, 2u << 16, 1500000);  // set 2 balances at a default speed
  EXPECT_FALSE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(page->pageTimer(), nullptr);

  // Cycle 8 that does not start: stopped again, reported, no refresh.
  dev.setData(68, 2u << 16, kNone);
  dev.commandResults[24] = 22;
  EXPECT_FALSE(page->enterDash());
  EXPECT_EQ(dev.commandsOf(24), (QStringList{cycleStart(8), cycleStop(8)}));
  EXPECT_EQ(boxes.texts(), QStringList{"ST_BALANCE_FAIL"});
  EXPECT_FALSE(page->isRunning());
}

// The step, trial and angles the page rebuilds from the trials the device
// reports done, by data version.
TEST_F(DashBalp, EntryRebuildsTheProcedureFromTheDevice) {
  struct Case {
    int version;
    QList<int> done;
    const char* shown;
    bool references;  // commands 99 and 101 sent
  } cases[] = {
      // Four trials: the device's reference angles from data version 5 on,
      // else 60/300 and 60/240 degrees.
      {5, {}, "step 0 trial 0 angles 600/3000 phase 0 push 0 start 1", true},
      {5, {0}, "step 1 trial 0 angles 600/2400 phase 1 push 0 start 1", true},
      {5, {0, 1}, "step 2 trial 0 angles 200/2010 phase 2 push 1 start 1", false},
      {5, {0, 1, 2}, "step 2 trial 0 angles 300/2020 phase 2 push 1 start 1", false},
      {5, {0, 1, 3}, "step 3 trial 0 angles 400/2030 phase 2 push 1 start 0", false},
      {4, {}, "step 0 trial 0 angles 600/3000 phase 0 push 0 start 1", false},
      {4, {0}, "step 1 trial 0 angles 600/2400 phase 1 push 0 start 1", false},
      // Six trials: the last trial done, in the order 5, 3, 4, 2, 1, 0.
      {6, {}, "step 0 trial 0 angles 600/3000 phase 0 push 0 start 1", true},
      {6, {0}, "step 1 trial 0 angles 600/2400 phase 1 push 0 start 1", true},
      {6, {0, 1}, "step 2 trial 1 angles 200/2010 phase 2 push 1 start 1", false},
      {6, {0, 1, 2, 3, 4}, "step 3 trial 3 angles 400/2030 phase 3 push 1 start 1", false},
      {6, {0, 1, 2, 4}, "step 3 trial 4 angles 500/2040 phase 3 push 0 start 1", false},
      {6, {0, 1, 2, 3, 5}, "step 3 trial 5 angles 600/2050 phase 3 push 0 start 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("version %1 done %2").arg(c.version).arg(c.done.size()).toStdString());
    for (int t = 0; t < 6; ++t) dev.setData(96, trialIndex(t), kNone);
    page = balpPage();
    dev.clear();
    dev.stat[94] = static_cast<std::uint32_t>(c.version);
    for (int t : c.done) done(t);
    ASSERT_TRUE(page->enterDash());
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(dev.commandsOf(24), QStringList{cycleStart(8)});
    EXPECT_EQ(!dev.commandsOf(99).isEmpty() && !dev.commandsOf(101).isEmpty(), c.references);
    EXPECT_TRUE(page->isRunning());
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
}

TEST_F(DashBalp, RebuildWaitsForTrialsTheDeviceHasNotDeliveredYet) {
  done(0);
  done(1);
  const std::uint32_t start = dev.now;
  dev.deliverAt(start + 300);
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(page->step(), 2);
  EXPECT_EQ(page->trial(), 1);
  EXPECT_GE(dev.now - start, 300u);
  EXPECT_LT(dev.now - start, 1000u);

  // Never delivered: after 5 s the procedure counts as not started.
  page = balpPage();
  dev.deliverAt(0xFFFFFFF0u);
  const std::uint32_t again = dev.now;
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(page->step(), 0);
  EXPECT_GE(dev.now - again, 5000u);
  EXPECT_TRUE(page->isRunning());
}

// Six trials, one of them never told: after 5 s the procedure starts from
// its beginning, not from the trials that were told.
TEST_F(DashBalp, SixTrialsWithOneNeverToldStartFromTheBeginning) {
  dev.stat[94] = 6;
  for (int t : {0, 1, 2, 3}) done(t);
  dev.setData(96, trialIndex(5), 0xFFFFFFFFu);
  const std::uint32_t start = dev.now;
  ASSERT_TRUE(page->enterDash());
  EXPECT_GE(dev.now - start, 5000u);
  EXPECT_EQ(page->step(), 0);
  EXPECT_EQ(page->trial(), 0);
  EXPECT_TRUE(page->isRunning());
}

// Start three times, RebalSave, Start, RebalSave: the six trials in the
// order of the procedure, each run (command 10) and stored (command 11).
TEST_F(DashBalp, SixTrialsRunInTheOrderOfTheProcedure) {
  enterWith(6, {});
  struct Step {
    bool rebalSave;
    QStringList commands;
    const char* shown;
  } steps[] = {
      {false, {run(0), store(0)}, "step 1 trial 0 angles 600/2400 phase 1 push 0 start 1"},
      {false, {run(1), store(1)}, "step 2 trial 1 angles 200/2010 phase 2 push 1 start 1"},
      {false, {run(2), store(2)}, "step 2 trial 2 angles 300/2020 phase 2 push 1 start 1"},
      {true, {run(4), store(4)}, "step 3 trial 4 angles 500/2040 phase 3 push 0 start 1"},
      {false, {run(3), cmd(9, 0x500, 0, 0, 1), store(3)}, "step 3 trial 3 angles 400/2030 phase 3 push 1 start 1"},
      {true, {run(5), store(5)}, "step 3 trial 5 angles 600/2050 phase 3 push 0 start 1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shown);
    dev.clear();
    if (s.rebalSave)
      emit rebalSave(*page)->clicked();
    else
      emit w()->startButton()->clicked();
    QStringList sent = dev.commands();
    sent.removeAll(cmd(99, 0x100));
    sent.removeAll(cmd(101, 0x100));
    EXPECT_EQ(sent, s.commands);
    EXPECT_EQ(shown(), s.shown);
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DashBalp, FourTrialsRepeatTheThirdStartUntilTheUpdate) {
  enterWith(5, {0, 1});
  EXPECT_TRUE(page->balp_start());
  EXPECT_EQ(dev.commands().mid(dev.commands().size() - 2), (QStringList{run(2), store(2)}));
  EXPECT_EQ(page->step(), 2);
  EXPECT_TRUE(page->balp_start());
  EXPECT_EQ(page->step(), 2);
  dev.clear();
  page->balp_btnrebalsave();
  EXPECT_EQ(dev.commands(), (QStringList{run(3), store(3)}));
  EXPECT_EQ(shown(), "step 3 trial 3 angles 400/2030 phase 2 push 1 start 0");
}

TEST_F(DashBalp, RebalSaveInTheFirstStepsRunsTheStepItself) {
  enterWith(6, {0});
  dev.clear();
  page->balp_btnrebalsave();
  EXPECT_EQ(dev.commands().mid(0, 2), (QStringList{run(1), store(1)}));
  EXPECT_EQ(page->step(), 2);
}

// A step the device did not take leaves the page where it was: same step,
// same trial, same angles; the operator is told and runs the step again.
TEST_F(DashBalp, AStepTheDeviceDidNotTakeChangesNothing) {
  enterWith(6, {0, 1});
  const std::string before = shown();
  struct Case {
    int code;
    std::uint32_t result;
    bool rebalSave;
    QStringList commands;
    const char* box;
  } cases[] = {
      {11, 14, false, {run(2), store(2)}, "ST_BALP_STORE_FAIL"},
      {11, 22, true, {run(4), store(4)}, "ST_BALP_STORE_FAIL"},
      {10, 22, false, {run(2)}, "ST_BALANCE_FAIL"},
      {10, 14, true, {run(4)}, "ST_BALANCE_FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("command %1 result %2").arg(c.code).arg(c.result).toStdString());
    dev.clear();
    QvxMessageBox::clearRequests();
    dev.commandResults[c.code] = c.result;
    if (c.rebalSave)
      page->balp_btnrebalsave();
    else
      EXPECT_FALSE(page->balp_start());
    dev.commandResults.remove(c.code);
    EXPECT_EQ(dev.commands(), c.commands);
    EXPECT_EQ(shown(), before);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, c.box);
    EXPECT_EQ(boxes.boxes()[0].code, QString::number(c.result));
  }
  // Taken this time: the procedure goes on.
  EXPECT_TRUE(page->balp_start());
  EXPECT_EQ(page->trial(), 2);
}

TEST_F(DashBalp, ResetAfterConfirmationRestartsFromTheDevice) {
  enterWith(6, {0, 1, 2});
  dev.clear();
  emit w()->resetButton()->clicked();
  EXPECT_EQ(dev.commands(),
            (QStringList{cmd(9), cmd(11), cycleStop(8), cycleStart(8), cmd(99, 0), cmd(101, 0)}));
  EXPECT_EQ(boxes.texts(), QStringList{"ST_RESET_WB_WEIGHT"});
  EXPECT_EQ(boxes.boxes()[0].boxType, QvxMessageBox::Question);
  EXPECT_EQ(shown(), "step 0 trial 0 angles 600/3000 phase 0 push 0 start 1");
  EXPECT_TRUE(page->isRunning());
}

TEST_F(DashBalp, ResetDeclinedSendsNothing) {
  enterWith(6, {0, 1});
  const std::string before = shown();
  dev.clear();
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Rejected); });
  page->balp_reset();
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(shown(), before);
}

// A reset the device does not take: reported, no store of the empty trial,
// and the page still shows the procedure the device holds, also while the
// message is up.
TEST_F(DashBalp, AResetTheDeviceDidNotTakeIsReportedAndChangesNothing) {
  enterWith(6, {0, 1});
  const std::string before = shown();
  dev.clear();
  dev.commandResults[9] = 14;
  QStringList seenWhileAsked;
  QvxMessageBox::setResponder([&](const QvxMessageBoxRequest& r) {
    seenWhileAsked << r.text + QLatin1Char(' ') + QString::fromStdString(shown());
    return int(QDialog::Accepted);
  });
  page->balp_reset();
  EXPECT_TRUE(dev.commandsOf(11).isEmpty());
  const QString was = QString::fromStdString(before);
  EXPECT_EQ(seenWhileAsked, (QStringList{"ST_RESET_WB_WEIGHT " + was, "ST_BALP_RESET_FAIL " + was}));
  EXPECT_EQ(boxes.boxes()[1].code, "14");
  EXPECT_EQ(shown(), before);
}

TEST_F(DashBalp, ReferenceAnglesComeFromTheDeviceOnceItDeliversThem) {
  dev.stat[94] = 5;
  dev.setData(99, trialIndex(0), 45000);
  dev.setData(101, trialIndex(0), 315000);
  dev.deliverItemAt(99, trialIndex(0), dev.now + 50);
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(w()->angle1(), 450);
  EXPECT_EQ(w()->angle2(), 3150);
  // Each angle asked for, then fetched (request 21) until it is there.
  const int c99 = dev.sent.indexOf(cmd(99, 0)), c101 = dev.sent.indexOf(cmd(101, 0));
  ASSERT_GE(c99, 0);
  ASSERT_GT(c101, c99);
  EXPECT_GE(dev.sent.mid(c99, c101 - c99).count("R21"), 5);
  EXPECT_EQ(dev.sent.mid(c101).count("R21"), 1);

  // Never delivered: the positions of the first step, after 5 s.
  page = balpPage();
  dev.deliverItemAt(99, trialIndex(0), 0xFFFFFFF0u);
  const std::uint32_t t0 = dev.now;
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(w()->angle1(), 600);
  EXPECT_EQ(w()->angle2(), 3000);
  EXPECT_GE(dev.now - t0, 5000u);
}

// Start held back while the vibration is below L1 before the third start,
// released 2 s after the last refresh below it once the vibration is at L1
// + 10 or more; in the update step the same with L2.
TEST_F(DashBalp, StartIsHeldBelowTheLimitAndReleasedTwoSecondsAfter) {
  enterWith(6, {0, 1});
  auto tick = [this](std::uint32_t ms, std::int32_t vib) { return refreshAfter(ms, vib).startsWith("start 1"); };
  EXPECT_FALSE(tick(100, 1499));      // below L1: held
  EXPECT_FALSE(tick(100, 1505));      // between L1 and L1 + 10: no change
  EXPECT_FALSE(tick(100, 1200));      // below again: the 2 s start anew
  EXPECT_FALSE(tick(1000, 1510));
  EXPECT_FALSE(tick(1000, 1510));     // 2000 ms after the last value below
  EXPECT_TRUE(tick(1, 1510));         // more than 2000 ms
  EXPECT_TRUE(tick(100, 1505));

  // Switched off on the options page: nothing is held.
  SettingsXml(settingsFilePath()).setValue(QStringLiteral("balp/start3DisabledBelowL1"), false);
  EXPECT_TRUE(tick(100, 0));
  SettingsXml(settingsFilePath()).remove(QStringLiteral("balp/start3DisabledBelowL1"));

  // Update step (trial 3 done): L2.
  page->balp_btnrebalsave();  // step 2 -> save (trial 4), step 3
  ASSERT_EQ(page->step(), 3);
  EXPECT_FALSE(tick(100, 4400));
  EXPECT_FALSE(tick(2001, 4505));
  EXPECT_TRUE(tick(100, 4510)) << "2.1 s after the last value below L2";
}

// Four trials: below L1 both Start and RebalSave are held; above L1 + 10
// RebalSave follows L2.
TEST_F(DashBalp, FourTrialsHoldStartBelowL1AndTheUpdateBelowL2) {
  enterWith(5, {0, 1});
  auto tick = [this](std::uint32_t ms, std::int32_t vib) { return refreshAfter(ms, vib); };
  EXPECT_EQ(tick(100, 1000), "start 0 push 0");
  EXPECT_EQ(tick(2001, 3000), "start 1 push 0");  // L1 released; below L2 still held
  EXPECT_EQ(tick(100, 4600), "start 1 push 0");
  EXPECT_EQ(tick(2001, 4600), "start 1 push 1");
}

// The summary: seven values per trial as the device gives them, the phase
// with its sign, a value never delivered as missing; bit t of the mask for
// each trial that has a speed.
TEST_F(DashBalp, SummaryRecordsKeepThePhaseSignAndMarkMissingValues) {
  enterWith(6, {});
  dev.trialDone(0, 1500000, 3456, -45000, 60000, 300000, 95000, 215000);
  dev.trialDone(2, 1400000, 640, 98700, 87500, 207300, 84200, 203100);
  dev.setData(97, trialIndex(2), kUnknown);
  unsigned mask = 0xFFFF;
  BalpSummaryT* records = nullptr;
  QObject::connect(page.get(), &r7ktDashBalp::summaryBtnClickedSIGN, [&](unsigned m, BalpSummaryT* r) {
    mask = m;
    records = r;
  });
  emit qobject_cast<mwQvxButton*>(page->pageWidget("Summary"))->clicked();
  EXPECT_EQ(mask, 0b101u);
  ASSERT_EQ(records, page->summaryRecords());
  const std::int32_t expect0[] = {1500000, 3456, -45000, 60000, 300000, 95000, 215000};
  const std::int32_t expect2[] = {1400000, r7ktBalpMissing, 98700, 87500, 207300, 84200, 203100};
  for (int i = 0; i < BalpSummaryT::ValueCount; ++i) {
    EXPECT_EQ(records[0].iValue[i], expect0[i]) << i;
    EXPECT_EQ(records[2].iValue[i], expect2[i]) << i;
  }
  // Trial 1 not done: no speed, no result; its reference angles are the table's.
  EXPECT_EQ(records[1].iValue[BalpSummaryT::Speed], r7ktBalpMissing);
  EXPECT_EQ(records[1].iValue[BalpSummaryT::OutAngle1], r7ktBalpMissing);
  EXPECT_EQ(records[1].iValue[BalpSummaryT::RefAngle2], 240000);
  // Four trials: trials 4 and 5 are never read.
  dev.stat[94] = 5;
  page = balpPage();
  dev.trialDone(5, 1);
  ASSERT_TRUE(page->enterDash());
  mask = 0xFFFF;
  QObject::connect(page.get(), &r7ktDashBalp::summaryBtnClickedSIGN, [&](unsigned m, BalpSummaryT*) { mask = m; });
  page->balp_summary();
  EXPECT_EQ(mask, 0b101u);
  EXPECT_EQ(page->summaryRecords()[5].iValue[0], r7ktBalpMissing);
}

// While the page runs the summary needs nothing; over a left page it is
// read with cycle 8 run for the reading only.
TEST_F(DashBalp, SummaryRefreshRunsCycle8OnlyForTheReading) {
  enterWith(6, {0});
  int refreshes = 0;
  QObject::connect(page.get(), &r7ktDashBalp::summaryRefreshSIGN, [&](unsigned m, BalpSummaryT*) {
    EXPECT_EQ(m, 1u);
    ++refreshes;
  });
  dev.clear();
  EXPECT_TRUE(page->balp_summary_refresh());
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(refreshes, 0);

  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{cycleStop(8)});
  dev.clear();
  EXPECT_TRUE(page->balp_summary_refresh());
  EXPECT_EQ(dev.commands(), (QStringList{cycleStart(8), cycleStop(8)}));
  EXPECT_EQ(dev.sent.first(), "R19");
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(page->isRunning());

  dev.setState(11);
  dev.clear();
  EXPECT_FALSE(page->balp_summary_refresh());
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(refreshes, 1);
}

// The form: phase for service users only, Summary and RebalSave from data
// version 4 on; the procedure widget takes the room of what is not shown.
TEST_F(DashBalp, TheProcedureWidgetTakesTheRoomOfWhatIsNotShown) {
  struct Case {
    bool showPhase;
    int version;
    const char* rebalText;
  } cases[] = {{true, 6, "ST_SAVE"}, {false, 5, "ST_UPDATE_BALANCING"}, {true, 3, ""}, {false, 4, "ST_UPDATE_BALANCING"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("phase %1 version %2").arg(c.showPhase).arg(c.version).toStdString());
    page = balpPage(c.showPhase);
    dev.stat[94] = static_cast<std::uint32_t>(c.version);
    ASSERT_TRUE(page->enterDash());
    auto* pha = qobject_cast<mwAdvValue*>(page->pageWidget("PhaValue"));
    auto* sum = qobject_cast<mwQvxButton*>(page->pageWidget("Summary"));
    auto* rebal = qobject_cast<mwQvxButton*>(page->pageWidget("RebalSave"));
    const bool buttons = c.version > 3;
    EXPECT_EQ(!pha->isHidden(), c.showPhase);
    EXPECT_EQ(!sum->isHidden(), buttons);
    EXPECT_EQ(!rebal->isHidden(), buttons);
    const QRect r = w()->geometry();
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.top(), c.showPhase ? pha->geometry().bottom() : pha->geometry().top() - 1);
    EXPECT_EQ(r.bottom(), buttons ? sum->geometry().top() : sum->geometry().bottom() + 1);
    if (buttons) {
      EXPECT_EQ(rebal->button()->onText(), c.rebalText);
      EXPECT_EQ(sum->button()->onText(), "ST_SUMMARY_PAGE_BALANCING");
      EXPECT_FALSE(rebal->isLabelVisible());
    }
    dev.setMeas(5, 0x10, -45000);
    page->onTimerBalp();
    EXPECT_EQ(pha->advValue()->valueText(), c.showPhase ? "-45.0" : "");
  }
}

TEST_F(DashBalp, WeightDirectionsAndGoniometerZeroFromDeviceAndSettings) {
  struct Case {
    int version;
    std::uint32_t setCode;  // item 65 of the set
    std::uint32_t code;     // item 64
    const char* zero;       // "balp/goniozero", null: missing
    int dir1, dir2;
    bool zeroUp;
  } cases[] = {
      {6, 1, 3, nullptr, 0, 1, true}, {6, 2, 3, "right", 1, 0, false}, {6, 3, 0, "up", 1, 1, true},
      {6, 0, 3, "Right", 0, 0, true}, {6, 4, 2, nullptr, 1, 0, true},  {3, 1, 3, nullptr, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("version %1 item65 %2").arg(c.version).arg(c.setCode).toStdString());
    dev.stat[94] = static_cast<std::uint32_t>(c.version);
    dev.setData(65, 0, c.setCode);
    dev.setData(64, 0, c.code);
    SettingsXml settings(settingsFilePath());
    if (c.zero != nullptr)
      settings.setValue(QStringLiteral("balp/goniozero"), QString::fromLatin1(c.zero));
    else
      settings.remove(QStringLiteral("balp/goniozero"));
    page = balpPage();
    ASSERT_TRUE(page->enterDash());
    EXPECT_EQ(static_cast<int>(w()->direction1()), c.dir1);
    EXPECT_EQ(static_cast<int>(w()->direction2()), c.dir2);
    EXPECT_EQ(w()->goniometerZeroUp(), c.zeroUp);
  }
}

// Deleting the page writes its trace and the base's, and sends nothing,
// also while it runs.
TEST_F(DashBalp, DestructorTracesTheClassThenTheBase) {
  for (bool entered : {false, true}) {
    SCOPED_TRACE(entered);
    page = balpPage();
    if (entered) {
      ASSERT_TRUE(page->enterDash());
    }
    QPointer<QTimer> timer = page->findChild<QTimer*>();
    EXPECT_EQ(timer != nullptr, entered);
    dev.clear();
    DebugLines lines;
    page.reset();
    EXPECT_EQ(DebugLines::lines(), (QStringList{"~r7ktDashBalp", "~DashboardViewer"}));
    EXPECT_TRUE(dev.sent.isEmpty());
    EXPECT_TRUE(timer.isNull());
  }
}

}  // namespace
