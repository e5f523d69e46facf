// The AE scope dashboard against a table device: entry by protocol version
// and setup status, the threshold selectors, the time base, the refresh
// (traces, maxima, current values, states, the set follow-up, the delayed
// store), leaving, a failed cycle restart, a form without widgets, and the
// destructor's trace. The device's clock runs only when the page sleeps or
// the test moves it.
#include <QStandardItemModel>
#include <QToolButton>
#include <memory>

#include "ae_support.h"
#include "clickabledynamiclabel.h"
#include "guscope.h"
#include "mwadvvalue.h"
#include "mwqvxbutton.h"
#include "mwselector.h"
#include "r7ktdashgrap.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace aetest;
using dashtest::cmd;

namespace {

// Fixture of a page on wb_grap.ui with a table device that reports protocol 5, setup status 1 and
// thresholds 20000 and 50000, which the page shows as 20.0 and 50.0.
class GrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no stored time base the setting reads 0, the first entry of the table.
    SettingsXml(settingsFilePath()).remove(QStringLiteral("grap/tbaseAE1"));
    dev.stat[94] = 5;
    dev.setSetup(1);
    // Data 79 holds the gap threshold of set 0 and data 80 the crash threshold; the page shows
    // each value divided by 1000.
    dev.setData(79, 0, 20000);
    dev.setData(80, 0, 50000);
  }
  // The page is destroyed here, while the device and the box answerer still exist.
  void TearDown() override { page.reset(); }

  template <typename W>
  W* w(const char* name) {
    // A missing widget, or one of another type, gives null; the helpers below do not check for it,
    // so they need the widgets of wb_grap.ui.
    return qobject_cast<W*>(page->pageWidget(QString::fromLatin1(name)));
  }
  QString shown(const char* name) { return w<mwAdvValue>(name)->advValue()->valueText(); }
  int state(const char* name) { return w<mwAdvValue>(name)->advValue()->statusValue(); }
  Scope* scope() { return w<GuScope>("Grap")->scope(); }
  QLabel* thresholdLabel(const char* name) { return w<mwSelector>(name)->selector()->valueLabel(); }
  // The index selects an entry of the five-entry time base table; a test may also store one
  // outside it.
  void setTimeBase(int index) { SettingsXml(settingsFilePath()).setValue(QStringLiteral("grap/tbaseAE1"), index); }

  // Entered and running, with what was sent so far forgotten.
  void enterRunning() {
    // A failed ASSERT here returns only from this helper, not from the test.
    ASSERT_TRUE(page->enterDash());
    ASSERT_TRUE(page->isRunning());
    // Clearing the device's record lets a test compare only what the page sends after entry.
    dev.clear();
  }

  AeFakeDevice dev;
  dashtest::BoxAnswerer boxes;
  std::unique_ptr<r7ktDashGrap> page = dashtest::pageWithForm<r7ktDashGrap>("wb_grap.ui");
};

// ---------------------------------------------------------------------------
// Entry

struct EntryCase {
  // Each case sets up protocol, device state, the result of command 24 and the setup status, then
  // states whether entry runs and which cycle commands go out.
  const char* what;
  std::uint32_t protocol;
  int deviceState;
  std::uint32_t cycleResult;  // result of command 24
  int setup;                  // setup status after the start; -1: stays 0
  bool runs;
  std::uint32_t argument;     // cycle argument sent; -1: no cycle
  bool stopped;               // a stop followed the start
};

// Protocols 3 and 5 start the cycle with argument 2 and need setup status 1; protocol 2 uses
// argument 0 and needs status 2. Any other status, or command 24 answering 22, stops the cycle
// again. In state 11 no cycle command is sent, which is why that row uses 0xFFFFFFFF as its
// argument.
const EntryCase kEntries[] = {
    {"protocol 5, status 1", 5, 12, 0, 1, true, 2, false},
    {"protocol 3, status 1", 3, 12, 0, 1, true, 2, false},
    {"protocol 2, status 2", 2, 12, 0, 2, true, 0, false},
    {"protocol 5, status 2", 5, 12, 0, 2, false, 2, true},
    {"protocol 2, status 1", 2, 12, 0, 1, false, 0, true},
    {"protocol 5, refused", 5, 12, 22, 1, false, 2, true},
    {"protocol 5, no status in 2 s", 5, 12, 0, -1, true, 2, false},
    {"automatic mode", 5, 11, 0, 1, true, 0xFFFFFFFF, false},
};

TEST_F(GrapTest, EntryStartsTheNoiseCycleByProtocolAndSetupStatus) {
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.what);
    // Each case gets a new page, so nothing from the previous case carries over.
    page = dashtest::pageWithForm<r7ktDashGrap>("wb_grap.ui");
    dev.clear();
    QvxMessageBox::clearRequests();
    dev.stat[94] = c.protocol;
    dev.setState(c.deviceState);
    dev.commandResults[24] = c.cycleResult;
    if (c.setup < 0)
      dev.setSetupAfterStart([](std::uint32_t) { return 0u; });
    else
      dev.setSetup(static_cast<std::uint32_t>(c.setup));

    EXPECT_EQ(page->enterDash(), c.runs);
    EXPECT_EQ(page->isRunning(), c.runs);
    EXPECT_EQ(page->pageTimer()->isActive(), c.runs);
    const QStringList sent = dev.commands();
    if (c.argument == 0xFFFFFFFF) {
      EXPECT_TRUE(dev.commandsOf(24).isEmpty());
    } else {
      ASSERT_FALSE(dev.commandsOf(24).isEmpty());
      EXPECT_EQ(dev.commandsOf(24).first(), noiseStart(c.argument));
    }
    // A refused start is followed by a stop with the same argument, a single error box, and no
    // monitor command.
    if (c.stopped) {
      EXPECT_EQ(dev.commandsOf(24), QStringList({noiseStart(c.argument), noiseStop(c.argument)}));
      EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("ST_NOISE_FAIL")});
      EXPECT_EQ(boxes.boxes().first().boxType, int(QvxMessageBox::Error));
      EXPECT_TRUE(dev.commandsOf(8).isEmpty()) << "no monitor without the cycle";
    } else {
      EXPECT_TRUE(boxes.boxes().isEmpty());
      // A running entry sends R119 followed directly by the monitor command.
      EXPECT_TRUE(containsRun(dev.sent, {QStringLiteral("R119"), monitorOn()}));
    }
    // Clearing the results keeps a refusal of this case from reaching the next one.
    dev.commandResults.clear();
  }
}

TEST_F(GrapTest, FirstEntryLatchesReadsTheUnitAndRefreshesOnceAfterTheMonitorSettles) {
  // Measure 63 in the encoding this test gives it; the entry reads it for the unit.
  dev.setData(63, 0x0900, 9);  // decibel
  enterRunning();
  // One refresh ran: the set was selected and its thresholds shown.
  EXPECT_EQ(thresholdLabel("GapThreshold")->text(), "20.0");
  EXPECT_EQ(thresholdLabel("CrashThreshold")->text(), "50.0");
  // The scope draws each threshold as a line on its trace, in the shown unit.
  EXPECT_EQ(scope()->traceThresholds(0), QList<double>{20.0});
  EXPECT_EQ(scope()->traceThresholds(1), QList<double>{50.0});
  // Once running, the page refreshes every 150 ms.
  EXPECT_EQ(page->pageTimer()->interval(), 150);
  // A second entry of a running page sends nothing.
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
}

// Entry order on the wire: R19, cycle start with argument 2, R119, monitor on, select set 0, then
// command 120 with decimation 2, the entry of table index 0.
TEST_F(GrapTest, EntrySequenceOnTheWire) {
  ASSERT_TRUE(page->enterDash());
  // Without a stored time base the setting reads 0.
  EXPECT_EQ(dev.sent.mid(0, 6), QStringList({QStringLiteral("R19"), noiseStart(2), QStringLiteral("R119"), monitorOn(),
                                             selectSet(0), cmd(120, 0, 2, 0, 0)}));
  // The fake device records each sleep the page asks for; a 200 ms wait is among them.
  EXPECT_TRUE(dev.sleeps.contains(200u));
}

// ---------------------------------------------------------------------------
// Time base

TEST_F(GrapTest, ATimeBaseChoiceIsStoredAndSentAtTheNextEntryOfANewerDevice) {
  setTimeBase(1);
  enterRunning();
  QStandardItemModel list(5, 1);
  // Row 3 is stored in the settings and marked as changed, but nothing goes to the device until
  // the next entry.
  page->TBaseListMenuChange(list.index(3, 0));
  EXPECT_EQ(SettingsXml(settingsFilePath()).value(QStringLiteral("grap/tbaseAE1")).toInt(), 3);
  EXPECT_TRUE(page->timeBaseChanged());
  EXPECT_TRUE(dev.sent.isEmpty());

  // A device of protocol 2 has no time base: the choice stays pending.
  dev.stat[94] = 2;
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.commandsOf(120).isEmpty());
  EXPECT_TRUE(page->timeBaseChanged());

  dev.stat[94] = 5;
  EXPECT_TRUE(page->enterDash());
  // Row 3 of the table gives decimation 20 and the label 1.000 s/div.
  EXPECT_EQ(dev.commandsOf(120), QStringList{cmd(120, 0, 20, 0, 0)});
  EXPECT_FALSE(page->timeBaseChanged());
  EXPECT_EQ(w<GuScope>("Grap")->scopeLabel(), "ST_TIMEBASE 1.000 s/div");
}

TEST_F(GrapTest, TimeBaseTableAndAStoredIndexOutsideIt) {
  // Each label is the decimation times 0.05 s/div: decimation 2 gives 0.100 and decimation 20
  // gives 1.000.
  const std::uint8_t decimation[] = {2, 4, 10, 20, 40};
  const char* suffix[] = {" 0.100 s/div", " 0.200 s/div", " 0.500 s/div", " 1.000 s/div", " 2.000 s/div"};
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(r7ktDashGrap::decimation(i), decimation[i]);
    EXPECT_EQ(r7ktDashGrap::timeBaseSuffix(i), suffix[i]);
  }
  // A hand-edited index has no entry: it stands for 0.5 s/div.
  setTimeBase(9);
  enterRunning();
  page->TBaseListMenuChange(QModelIndex());
  EXPECT_FALSE(page->timeBaseChanged()) << "an invalid row is no choice";
  // The next set change re-reads the setting.
  dev.setState(12, 1);
  page->onTimerGrap();
  EXPECT_EQ(dev.commandsOf(120), QStringList{cmd(120, 0, 10, 0, 0)});
  EXPECT_EQ(w<GuScope>("Grap")->scopeLabel(), "ST_TIMEBASE 0.500 s/div");
  EXPECT_TRUE(w<GuScope>("Grap")->isScopeLabelShown());
}

TEST_F(GrapTest, TheTimeBaseLabelAsksForTheList) {
  enterRunning();
  int asked = 0;
  QObject::connect(page.get(), &r7ktDashGrap::TBaseLabelClickedSIGN, [&asked] { ++asked; });
  // The scope's label signal is passed on once as the page's TBaseLabelClickedSIGN.
  emit w<GuScope>("Grap")->scopeLabelCustomSIGN();
  EXPECT_EQ(asked, 1);
}

// ---------------------------------------------------------------------------
// Thresholds

struct ThresholdCase {
  const char* selector;
  const char* text;
  int code;              // -1: nothing written
  std::int32_t written;
  const char* label;     // the selector afterwards
};

// The page writes the shown value times 1000, limited to 0 to 99.9: "120.0" gives 99900 and "-5"
// gives 0. Code 47 is the gap write and 48 the crash write. Text equal to the device's value
// writes nothing.
const ThresholdCase kThresholds[] = {
    {"GapThreshold", "120.0", 47, 99900, "99.9"},
    {"GapThreshold", "-5", 47, 0, "0.0"},
    {"GapThreshold", "12.3", 47, 12300, "12.3"},
    {"GapThreshold", "20.0", -1, 0, "20.0"},  // the device's value
    {"GapThreshold", "99.9", 47, 99900, "99.9"},
    {"CrashThreshold", "50.5", 48, 50500, "50.5"},
    {"CrashThreshold", "50.0", -1, 0, "50.0"},
    {"CrashThreshold", "100", 48, 99900, "99.9"},
};

TEST_F(GrapTest, ASelectorValueIsClampedAndWrittenWhenItDiffersFromTheDevice) {
  // Set 3 is active, so both thresholds sit at 3 << 16 and each write carries that word.
  dev.setState(12, 3);
  dev.setData(79, 3u << 16, 20000);
  dev.setData(80, 3u << 16, 50000);
  for (const ThresholdCase& c : kThresholds) {
    SCOPED_TRACE(testing::Message() << c.selector << " \"" << c.text << "\"");
    page = dashtest::pageWithForm<r7ktDashGrap>("wb_grap.ui");
    enterRunning();
    QLabel* label = thresholdLabel(c.selector);
    label->setText(QString::fromLatin1(c.text));
    // The selector's centre signal takes the label text as the new value.
    emit w<mwSelector>(c.selector)->selector()->CenterSIGN();
    EXPECT_EQ(label->text(), c.label);
    if (c.code < 0) {
      EXPECT_TRUE(dev.sent.isEmpty());
      EXPECT_FALSE(page->storePending());
      continue;
    }
    // Each write is followed by R20; storing to the device waits for the delay.
    EXPECT_EQ(dev.sent, QStringList({cmd(c.code, 3u << 16, static_cast<std::uint32_t>(c.written), 0, 0),
                                     QStringLiteral("R20")}));
    EXPECT_TRUE(page->storePending());
    // With lastSet at -1, the next refresh reads the set again.
    EXPECT_EQ(page->lastSet(), -1) << "the next refresh reads the set again";
  }
}

TEST_F(GrapTest, ArrowsStepTheThresholdByATenth) {
  enterRunning();
  // A step is a tenth, 100 in device units: 20.0 becomes 20100 and 50.0 becomes 49900.
  w<mwSelector>("GapThreshold")->selector()->stepRight();
  EXPECT_EQ(dev.commandsOf(47), QStringList{cmd(47, 0, 20100, 0, 0)});
  w<mwSelector>("CrashThreshold")->selector()->stepLeft();
  EXPECT_EQ(dev.commandsOf(48), QStringList{cmd(48, 0, 49900, 0, 0)});
}

TEST_F(GrapTest, SeveralChangesMakeOneStoreAfterTheLastOneWaitedFiveSeconds) {
  enterRunning();
  Selector* s = w<mwSelector>("GapThreshold")->selector();
  s->stepRight();
  // The first change at 0 ms, the second at 3000 ms; the delay counts from the last change, so
  // 7999 ms stores nothing and 8000 ms stores once.
  dev.now += 3000;
  page->onTimerGrap();
  s->stepRight();  // 3 s after the first
  dev.now += 4999;
  page->onTimerGrap();
  EXPECT_FALSE(dev.sent.contains(QStringLiteral("R23"))) << "4999 ms after the last change";
  dev.now += 1;
  dev.clear();
  page->onTimerGrap();
  EXPECT_EQ(dev.sent.count(QStringLiteral("R23")), 1);
  // The store R23 is followed directly by the scope's restart sequence.
  EXPECT_TRUE(containsRun(dev.sent, QStringList{QStringLiteral("R23")} + restartSequence()));
  EXPECT_FALSE(page->storePending());
  // Once stored, nothing is pending, so ten seconds later nothing more is stored.
  dev.now += 10000;
  dev.clear();
  page->onTimerGrap();
  EXPECT_FALSE(dev.sent.contains(QStringLiteral("R23")));
}

TEST_F(GrapTest, AFrozenPictureStillStoresAThresholdChange) {
  enterRunning();
  // The picture is frozen, yet the store still goes out after 5000 ms.
  w<GuScope>("Grap")->setRun(false);
  w<mwSelector>("GapThreshold")->selector()->stepRight();
  dev.now += 5000;
  dev.clear();
  page->onTimerGrap();
  EXPECT_EQ(dev.sent.count(QStringLiteral("R23")), 1);
}

TEST_F(GrapTest, LeavingStoresAChangeThatStillWaits) {
  enterRunning();
  w<mwSelector>("CrashThreshold")->selector()->stepRight();
  dev.clear();
  page->leaveDash();
  // Leaving with a store pending sends R23 before monitor off and the cycle stop; a second leave
  // sends nothing.
  EXPECT_EQ(dev.sent, QStringList({QStringLiteral("R23"), monitorOff(), noiseStop(2)}));
  dev.clear();
  page->leaveDash();
  EXPECT_TRUE(dev.sent.isEmpty());
}

// ---------------------------------------------------------------------------
// Refresh

TEST_F(GrapTest, PairsFeedTheTracesSecondWordFirstInTheShownUnit) {
  enterRunning();
  // Each gap pair (a, b) becomes b/1000 then a/1000, so (1000, 2000) gives 2.0 and 1.0, and (-500,
  // 12345) gives 12.345 and -0.5.
  dev.queueBatch({{1000, 2000}, {3000, 4500}, {-500, 12345}}, {{10, 20}, {30, 40}, {50, 60}});
  page->onTimerGrap();
  EXPECT_EQ(scope()->traceValues(0), QVector<double>({2.0, 1.0, 4.5, 3.0, 12.345, -0.5}));
  EXPECT_EQ(scope()->traceValues(1), QVector<double>({0.02, 0.01, 0.04, 0.03, 0.06, 0.05}));
  // The current value is the last pair's second word rounded to one decimal: 12345 shows as 12.3
  // and crash 60 as 0.1.
  EXPECT_EQ(shown("GapValue"), "12.3");
  EXPECT_EQ(shown("CrashValue"), "0.1");
  EXPECT_EQ(shown("GapValueMax"), "12.3");
  // The maxima are the largest words of the batch, kept in device units.
  EXPECT_EQ(page->gapMaximum(), 12345);
  EXPECT_EQ(page->crashMaximum(), 60);
}

TEST_F(GrapTest, ASampleAboveAThresholdIsDrawnAboveItsLine) {
  dev.setData(79, 0, 12500);
  enterRunning();
  dev.queueBatch({{5000, 12900}}, {{0, 0}});
  page->onTimerGrap();
  ASSERT_EQ(scope()->traceThresholds(0), QList<double>{12.5});
  // 12900 is drawn at 12.9, above the 12.5 threshold line.
  EXPECT_GT(scope()->traceValues(0).first(), 12.5);
}

TEST_F(GrapTest, OnePairGivesTwoPointsTheCurrentValueAndTheMaximum) {
  enterRunning();
  dev.queueBatch({{1000, 3000}}, {{0, 1000}});
  page->onTimerGrap();
  dev.queueBatch({{5000, 7999}}, {{0, 500}});
  page->onTimerGrap();
  const QVector<double> g = scope()->traceValues(0);
  // The second batch gives 7.999 then 5.0; 7999 shows as 8.0.
  EXPECT_EQ(g.mid(g.size() - 2), QVector<double>({7.999, 5.0}));
  EXPECT_EQ(shown("GapValue"), "8.0");
  EXPECT_EQ(page->gapMaximum(), 7999);
  EXPECT_EQ(shown("GapValueMax"), "8.0");
  // The crash maximum keeps its larger earlier sample.
  EXPECT_EQ(shown("CrashValue"), "0.5");
  EXPECT_EQ(shown("CrashValueMax"), "1.0");
}

TEST_F(GrapTest, MaximaNeverShowANegativeSampleAndResetShowsOnTheNextRun) {
  enterRunning();
  dev.queueBatch({{0, 9000}}, {{0, 9000}});
  page->onTimerGrap();
  dev.clear();
  // The reset zeroes the maximum and restarts the scope, but the shown maximum changes only at the
  // next refresh.
  w<mwQvxButton>("ResetMax")->button()->click();
  EXPECT_EQ(dev.sent, restartSequence());
  EXPECT_EQ(page->gapMaximum(), 0);
  EXPECT_EQ(shown("GapValueMax"), "9.0") << "rewritten by the next run";
  // Negative samples leave the shown maxima at 0.0, never below zero.
  dev.queueBatch({{-1000, -2000}}, {{0, -1}});
  page->onTimerGrap();
  EXPECT_EQ(shown("GapValueMax"), "0.0");
  EXPECT_EQ(shown("CrashValueMax"), "0.0");
}

TEST_F(GrapTest, AFrozenPictureDropsTheSamplesAndRewritesOnlyTheMaxima) {
  enterRunning();
  dev.queueBatch({{0, 4000}}, {{0, 4000}});
  page->onTimerGrap();
  page->resetMax();
  w<GuScope>("Grap")->setRun(false);
  const QVector<double> before = scope()->traceValues(0);
  dev.queueBatch({{0, 9000}}, {{0, 9000}});
  dev.clear();
  page->onTimerGrap();
  // The frozen refresh still drains the device's batch but adds no points and leaves the maximum
  // zero from resetMax.
  EXPECT_EQ(dev.drains, 2 + 1) << "the batch was drained";  // entry refresh, first run, this one
  EXPECT_EQ(scope()->traceValues(0), before);
  EXPECT_EQ(page->gapMaximum(), 0);
  EXPECT_EQ(shown("GapValueMax"), "0.0");
  EXPECT_EQ(shown("GapValue"), "4.0") << "current values stay";
}

TEST_F(GrapTest, EmptyRingsShowNoValueAndTheNextSamplesRestartTheScope) {
  enterRunning();
  dev.queueBatch({{0, 4000}}, {{0, 4000}});
  page->onTimerGrap();
  dev.clear();
  // Empty rings show " INV ", keep the maxima, and mark a restart without sending one.
  page->onTimerGrap();  // nothing came
  EXPECT_EQ(shown("GapValue"), " INV ");
  EXPECT_EQ(shown("CrashValue"), " INV ");
  EXPECT_EQ(shown("GapValueMax"), "4.0");
  EXPECT_TRUE(page->restartPending());
  EXPECT_FALSE(containsRun(dev.sent, restartSequence()));
  // A second empty refresh queues no second restart.
  page->onTimerGrap();  // still nothing: no second restart is queued
  dev.queueBatch({{0, 5000}}, {{0, 5000}});
  dev.clear();
  page->onTimerGrap();
  EXPECT_EQ(shown("GapValue"), "5.0");
  // The first samples after empty rings send the restart once and clear the mark.
  EXPECT_TRUE(containsRun(dev.sent, restartSequence()));
  EXPECT_FALSE(page->restartPending());
  dev.queueBatch({{0, 5000}}, {{0, 5000}});
  dev.clear();
  page->onTimerGrap();
  EXPECT_FALSE(containsRun(dev.sent, restartSequence()));
}

struct StateCase {
  std::uint32_t status;
  int deviceState;
  int gap, crash;
};

// The state shown follows the status word only in device states 12 and 9: 0x02 gives gap 2 and
// crash 3, and with bit 0x10 both give 1; 0x00 or states 0, 10 and 11 give 0.
const StateCase kStates[] = {
    {0x00, 12, 0, 0}, {0x10, 12, 0, 0}, {0x02, 12, 2, 3}, {0x12, 12, 1, 1}, {0x32, 12, 1, 1},
    {0x12, 11, 0, 0}, {0x12, 10, 0, 0}, {0x02, 0, 0, 0},  {0x02, 9, 2, 3},
};

TEST_F(GrapTest, ValueStatesFollowTheStatusWordAndTheDeviceState) {
  for (const StateCase& c : kStates) {
    SCOPED_TRACE(testing::Message() << std::hex << "status 0x" << c.status << std::dec << " state " << c.deviceState);
    page = dashtest::pageWithForm<r7ktDashGrap>("wb_grap.ui");
    dev.setState(c.deviceState);
    // Both measures get the case's status word with the value 1000.
    dev.setMeas(9, c.status, 1000);
    dev.setMeas(10, c.status, 1000);
    ASSERT_TRUE(page->enterDash());
    dev.queueBatch({{0, 1}}, {{0, 1}});
    page->onTimerGrap();
    EXPECT_EQ(state("GapValue"), c.gap);
    EXPECT_EQ(state("CrashValue"), c.crash);
  }
}

TEST_F(GrapTest, ASetChangeOutsideManualModeRestartsTheScopeFirst) {
  dev.setState(11, 0);
  enterRunning();
  // Outside manual mode, a change to set 2 sends the restart sequence before selecting the set.
  dev.setState(11, 2);
  page->onTimerGrap();
  EXPECT_TRUE(containsRun(dev.sent, restartSequence() + QStringList{selectSet(2)}));

  page = dashtest::pageWithForm<r7ktDashGrap>("wb_grap.ui");
  dev.setState(12, 0);
  enterRunning();
  dev.setState(12, 2);
  page->onTimerGrap();
  EXPECT_TRUE(dev.sent.contains(selectSet(2)));
  // In manual mode the set change selects the set without releasing the monitor.
  EXPECT_FALSE(dev.sent.contains(monitorOff()));
}

TEST_F(GrapTest, TheDeviceLeavingAndReachingManualModeIsFollowed) {
  enterRunning();
  EXPECT_TRUE(page->cycleActive());
  dev.setState(11);
  page->onTimerGrap();
  EXPECT_FALSE(page->cycleActive());
  // Leaving manual mode marks the cycle over without a stop command and reads the set again.
  EXPECT_TRUE(dev.commandsOf(24).isEmpty()) << "the device ended the cycle itself";
  EXPECT_TRUE(dev.sent.contains(selectSet(0))) << "the set is read again";
  dev.setState(12);
  dev.clear();
  page->onTimerGrap();
  EXPECT_TRUE(page->cycleActive());
  // Back in manual mode the page starts the cycle once with argument 2.
  EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(2)});
}

TEST_F(GrapTest, AFailedRestartStopsThePageUntilTheScopeIsStartedAgain) {
  dev.setState(11);
  enterRunning();
  dev.queueBatch({{0, 3000}}, {{0, 3000}});
  page->onTimerGrap();
  ASSERT_EQ(shown("GapValue"), "3.0");
  dev.setState(12);
  // Setup status 5 makes the cycle start fail when the device returns to manual mode.
  dev.setSetup(5);
  // A timer tick during the alarm box must not refresh again.
  int nested = 0;
  // The answerer runs a refresh while the error box is shown, to check that the nested tick does
  // no second refresh.
  QvxMessageBox::setResponder([&](const QvxMessageBoxRequest&) {
    ++nested;
    page->onTimerGrap();
    return int(QDialog::Accepted);
  });
  dev.clear();
  page->onTimerGrap();
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("ST_NOISE_FAIL")});
  // Stopped as when left: no timer, the monitor released (the failed start
  // stopped the cycle); the scope shows itself paused.
  EXPECT_FALSE(page->pageTimer()->isActive());
  EXPECT_FALSE(page->isRunning());
  // The failed start is followed by a stop, and the monitor is released once, as on leaving.
  EXPECT_EQ(dev.commandsOf(24), QStringList({noiseStart(2), noiseStop(2)}));
  EXPECT_EQ(dev.commandsOf(8), QStringList{monitorOff()});
  GuScope* grap = w<GuScope>("Grap");
  EXPECT_FALSE(grap->bRun);
  EXPECT_EQ(shown("GapValue"), " INV ");
  EXPECT_EQ(state("GapValue"), 0);

  // The scope's run button starts it again; a second refusal stops it
  // again, and the button is there for one more try.
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  // A second refusal shows a second box and leaves the scope paused.
  grap->runButton()->click();
  EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("ST_NOISE_FAIL"), QStringLiteral("ST_NOISE_FAIL")}));
  EXPECT_FALSE(page->isRunning());
  EXPECT_FALSE(grap->bRun);
  dev.setSetup(1);
  dev.clear();
  grap->runButton()->click();
  EXPECT_TRUE(grap->bRun);
  EXPECT_TRUE(page->isRunning());
  EXPECT_TRUE(page->pageTimer()->isActive());
  // With status 1 the run button starts the cycle and takes the monitor again.
  EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(2)});
  EXPECT_TRUE(containsRun(dev.sent, {QStringLiteral("R119"), monitorOn()}));
  dev.queueBatch({{0, 4000}}, {{0, 4000}});
  page->onTimerGrap();
  EXPECT_EQ(shown("GapValue"), "4.0");
  // On a running page the button only freezes the picture.
  dev.clear();
  // Two clicks on a running page freeze and release the picture without any cycle command.
  grap->runButton()->click();
  grap->runButton()->click();
  EXPECT_TRUE(dev.commandsOf(24).isEmpty());
  EXPECT_TRUE(page->isRunning());

  // After a refusal, entering again starts the page as well, and the
  // picture runs again.
  dev.setSetup(5);
  // Leaving and reaching manual mode with status 5 gives another refusal, so the page stops.
  dev.setState(11);
  page->onTimerGrap();
  dev.setState(12);
  page->onTimerGrap();
  ASSERT_FALSE(page->isRunning());
  ASSERT_FALSE(grap->bRun);
  dev.setSetup(1);
  // Entering after the refusal starts the page again and sets the picture running.
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(page->pageTimer()->isActive());
  EXPECT_TRUE(grap->bRun);
  // Leaving then releases the monitor once more: one holder, one release.
  dev.clear();
  page->leaveDash();
  // The monitor is released once, matching the one take made by the last start.
  EXPECT_EQ(dev.commandsOf(8), QStringList{monitorOff()});
}

TEST_F(GrapTest, AfterARefusedEntryTheScopeStartsFromItsRunButton) {
  // Command 24 answers 22, so entry is refused with an error box and no monitor.
  dev.commandResults[24] = 22;
  EXPECT_FALSE(page->enterDash());
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("ST_NOISE_FAIL")});
  GuScope* grap = w<GuScope>("Grap");
  EXPECT_FALSE(grap->bRun);
  EXPECT_TRUE(dev.commandsOf(8).isEmpty()) << "no monitor without the cycle";
  dev.commandResults.clear();
  dev.clear();
  // Once command 24 is accepted, the run button starts the cycle, the monitor and the timer.
  grap->runButton()->click();
  EXPECT_TRUE(page->isRunning());
  EXPECT_TRUE(page->pageTimer()->isActive());
  EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(2)});
  EXPECT_EQ(dev.commandsOf(8), QStringList{monitorOn()});
}

// ---------------------------------------------------------------------------
// Leaving, missing widgets, teardown

TEST_F(GrapTest, LeavingByDeviceState) {
  page->leaveDash();
  // A page that never ran has no monitor or cycle to end.
  EXPECT_TRUE(dev.sent.isEmpty()) << "a page that never ran sends nothing";

  enterRunning();
  page->leaveDash();
  // A running page releases the monitor, then stops the cycle with argument 2.
  EXPECT_EQ(dev.sent, QStringList({monitorOff(), noiseStop(2)}));
  EXPECT_FALSE(page->isRunning());
  EXPECT_FALSE(page->pageTimer()->isActive());

  dev.stat[94] = 2;
  dev.setSetup(2);
  enterRunning();
  dev.setState(11);
  // Here the device has left manual mode, so leaving sends only monitor off and no cycle stop.
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList{monitorOff()});
}

TEST_F(GrapTest, AFormWithoutTheWidgetsStillRuns) {
  // A page without a form: every widget lookup is empty, yet each call must run and the gap
  // maximum still follows the samples.
  auto bare = std::make_unique<r7ktDashGrap>(0, nullptr);
  ASSERT_TRUE(bare->enterDash());
  dev.queueBatch({{0, 4000}}, {{0, 4000}});
  bare->onTimerGrap();
  EXPECT_EQ(bare->gapMaximum(), 4000);
  bare->onTimerGrap();
  bare->gapThrChanged();
  bare->resetMax();
  bare->leaveDash();
}

TEST_F(GrapTest, DestructorTracesTheClassThenTheBaseAndSendsNothing) {
  for (bool entered : {false, true}) {
    SCOPED_TRACE(entered ? "running" : "never entered");
    page = dashtest::pageWithForm<r7ktDashGrap>("wb_grap.ui");
    if (entered) enterRunning();
    dev.clear();
    dashtest::DebugLines lines;
    page.reset();
    // The destructor writes its own trace line, then the base's, and sends nothing to the device,
    // whether or not the page was entered.
    EXPECT_EQ(dashtest::DebugLines::lines(), QStringList({QStringLiteral("~r7ktDashGrap"), QStringLiteral("~DashboardViewer")}));
    EXPECT_TRUE(dev.sent.isEmpty());
  }
}

}  // namespace
