// The digital input and output test pages on a table device: which points
// get rows and with which function texts, how a poll hands states to rows
// (also after points changed direction), the test mode and the poll timer
// around showing and leaving, who may force an output, what forcing writes
// and how long it waits, and the destructors' traces.
#include <QApplication>
#include <QTimer>
#include <memory>

#include "iopage_support.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktparamio.h"
#include "r7ktparamsnshw.h"
#include "r7kttestbitin.h"
#include "r7kttestbitout.h"

using namespace iotest;

namespace {

// Runs the input and output test pages on the table device. The status entries and put() values
// set here are what the pages read, and the r7ktTestBitOut clock is replaced by a fake one for
// each test.
class TestBitPages : public TableDevice {
 protected:
  void SetUp() override {
    TableDevice::SetUp();
    // Sets no points (89 = 0), protocol 5 (94) and flow-control type 0x01 (72), the type under
    // which the alarm output is named XT_ALARM.
    status = {{89, 0}, {94, 5}, {72, 0x01}};
    // Waits run on a clock of the test: a sleep moves it on at once.
    r7ktTestBitOut::setClock({[this] { return fakeNow; }, [this](unsigned ms) { fakeNow += ms; }});
  }
  void TearDown() override {
    // Puts the default clock back, because the fake one captures this fixture, which ends with the
    // test.
    r7ktTestBitOut::setClock({});
    TableDevice::TearDown();
  }
  // Points by index: direction, function, state.
  void points(const QVector<std::int32_t>& dirs, const QVector<std::int32_t>& functions = {},
              const QVector<std::int32_t>& states = {}) {
    // Status 89 is the point count. For each index, item 90 gives the direction (1 is on the input
    // page, 2 on the output page), item 85 the function code and item 91 the state. A missing
    // function or state is written as 0.
    status[89] = dirs.size();
    for (int i = 0; i < dirs.size(); ++i) {
      put(90, dirs[i], i);
      put(85, i < functions.size() ? functions[i] : 0, i);
      put(91, i < states.size() ? states[i] : 0, i);
    }
  }
  // Tick of the fake clock. The fake sleep adds the requested milliseconds to it, so waits end
  // without real time passing.
  std::uint32_t fakeNow = 0;

  // Each row as "label:value", where labels are the 1-based point numbers.
  static QStringList rows(DeviceParamPage& p) {
    QStringList out;
    for (int r = 0; r < p.rowCount(); ++r)
      out << p.optionsModel()->label(r) + ":" + p.optionsModel()->value(r);
    return out;
  }
  // The input page's state per row, read through target().
  static QList<bool> lamps(DeviceParamPage& p) {
    QList<bool> out;
    for (int r = 0; r < p.rowCount(); ++r) out << p.optionsModel()->target(r);
    return out;
  }
  static QList<bool> checks(DeviceParamPage& p) {
    QList<bool> out;
    for (int r = 0; r < p.rowCount(); ++r) out << p.optionsModel()->isChecked(r);
    return out;
  }
};

TEST_F(TestBitPages, EachPageListsThePointsOfItsDirectionWithTheirFunctions) {
  // Inputs are points 1, 3, 5 and 8 (direction 1), and outputs are points 2 and 6 (direction 2).
  // Directions 0 and 3 appear on neither page. Function 0x777 matches no text, so point 5 shows as
  // not assigned.
  points({1, 2, 1, 0, 1, 2, 3, 1}, {0x110000, 0x990000, 0x10000, 0x20000, 0x777, 0x960000, 0, 0x140000},
         {1, 0, 0, 1, 1, 1, 0, 0});
  r7ktTestBitIn in;
  EXPECT_EQ(rows(in), (QStringList{"1:XT_ABAL_CYC_REQ", "3:XT_1ST_SET", "5:XT_INPUT_NOT_ASSIGNED", "8:XT_GAP_CYC_REQ"}));
  // The input states are 1, 0, 1 and 0 for points 1, 3, 5 and 8.
  EXPECT_EQ(lamps(in), (QList<bool>{true, false, true, false}));
  for (int r = 0; r < in.rowCount(); ++r) {
    EXPECT_EQ(in.optionsModel()->type(r), ModelOptions::TypeIndicator);
    // Input rows are indicators only and are never editable.
    EXPECT_FALSE(in.optionsModel()->isEditEnabled(r));
  }

  r7ktTestBitOut out(false);
  EXPECT_EQ(rows(out), (QStringList{"2:XT_ACC_CNT", "6:XT_ALARM"}));
  // Point 2 is off and point 6 is on.
  EXPECT_EQ(checks(out), (QList<bool>{false, true}));
  for (int r = 0; r < out.rowCount(); ++r) EXPECT_EQ(out.optionsModel()->type(r), ModelOptions::TypeOnOff);

  // The alarm output is named after the flow-control type when the rows are made.
  status[72] = 0x40;
  r7ktTestBitOut legacy(false);
  EXPECT_EQ(rows(legacy), (QStringList{"2:XT_ACC_CNT", "6:XT_WB_ALR"}));
}

TEST_F(TestBitPages, FunctionTexts) {
  const QPair<std::int32_t, const char*> inputs[] = {
      {0x10000, "XT_1ST_SET"},       {0x20000, "XT_2ND_SET"},         {0x30000, "XT_3RD_SET"},
      {0x100000, "XT_BAL_CYC_EN"},   {0x110000, "XT_ABAL_CYC_REQ"},   {0x120000, "XT_HBAL_CYC_REQ"},
      {0x130000, "XT_CRASH_CYC_REQ"}, {0x140000, "XT_GAP_CYC_REQ"},   {0, "XT_INPUT_NOT_ASSIGNED"},
      {0x10001, "XT_INPUT_NOT_ASSIGNED"}, {0x810000, "XT_INPUT_NOT_ASSIGNED"},
  };
  // Only the listed codes have texts. A low bit set (0x10001) or an output code such as 0x810000
  // gives "not assigned".
  for (const auto& c : inputs) EXPECT_EQ(r7ktTestBitIn::inputFunctionText(c.first), c.second) << std::hex << c.first;
  const QPair<std::int32_t, const char*> outputs[] = {
      {0x810000, "XT_AUT_MAN"},        {0x900000, "XT_LOW_COMM"},      {0x910000, "XT_ABAL_CYC_PEND"},
      {0x920000, "XT_HBAL_CYC_PEND"},  {0x930000, "XT_CRASH_CYC_PEND"}, {0x940000, "XT_GAP_CYC_PEND"},
      {0x950000, "XT_OUTPUT_NOT_ASSIGNED"}, {0x970000, "XT_AE_ALR"},   {0x980000, "XT_RPM_CNT"},
      {0x990000, "XT_ACC_CNT"},        {0x9A0000, "XT_SPD_CNT"},       {0x9B0000, "XT_UNB1_CNT"},
      {0x9C0000, "XT_UNB2_CNT"},       {0x9D0000, "XT_UNBHI_CNT"},     {0x9E0000, "XT_CRASH_CNT"},
      {0x9F0000, "XT_GAP_CNT"},        {0x10000, "XT_OUTPUT_NOT_ASSIGNED"}, {0xA00000, "XT_OUTPUT_NOT_ASSIGNED"},
  };
  for (const auto& c : outputs) EXPECT_EQ(r7ktTestBitOut::outputFunctionText(c.first, 0), c.second) << std::hex << c.first;
  // 0x960000 is the one code whose text depends on the second argument: 0x38 names it XT_WB_ALR,
  // while 1, 2, 4 and 7 name it XT_ALARM.
  EXPECT_EQ(r7ktTestBitOut::outputFunctionText(0x960000, 0x38), "XT_WB_ALR");
  for (std::int32_t fc : {1, 2, 4, 7}) EXPECT_EQ(r7ktTestBitOut::outputFunctionText(0x960000, fc), "XT_ALARM");
}

TEST_F(TestBitPages, ThePollHandsTheNthPointOfTheDirectionToRowNAndNeverBeyondTheRows) {
  // Inputs are points 1 and 3 (indices 0 and 2), and outputs are points 2 and 4 (indices 1 and 3).
  // All start off.
  points({1, 2, 1, 2}, {}, {0, 0, 0, 0});
  r7ktTestBitIn in;
  r7ktTestBitOut out(false);
  ASSERT_EQ(in.rowCount(), 2);
  ASSERT_EQ(out.rowCount(), 2);
  // Index 2 is the second input and index 3 the second output, so only row 1 of each page turns
  // on.
  put(91, 1, 2);
  put(91, 1, 3);
  in.onTimerTestBitIn();
  out.onTimerTestBitOut();
  EXPECT_EQ(lamps(in), (QList<bool>{false, true}));
  EXPECT_EQ(checks(out), (QList<bool>{false, true}));

  // Every point an input now: the rows keep their labels, the first two
  // inputs found reach them, and the others have no row to go to.
  for (int i = 0; i < 4; ++i) put(90, 1, i);
  // With all four points now inputs, the first two found are indices 0 and 1. Their states 1 and 0
  // give the lamps, and index 2's new 0 is never shown.
  put(91, 1, 0);
  put(91, 0, 2);
  clearRecords();
  in.onTimerTestBitIn();
  out.onTimerTestBitOut();
  EXPECT_EQ(rows(in), (QStringList{"1:XT_INPUT_NOT_ASSIGNED", "3:XT_INPUT_NOT_ASSIGNED"}));
  EXPECT_EQ(lamps(in), (QList<bool>{true, false}));
  EXPECT_EQ(checks(out), (QList<bool>{false, true})) << "no output left: the rows keep what they showed";
  for (const ParamAccessCall& c : of(ParamAccessCall::DataGet, 91)) EXPECT_LT(c.rec.index, 2) << "no state read without a row";

  // More points than were counted when the rows were made are not read.
  status[89] = 200;
  clearRecords();
  in.onTimerTestBitIn();
  // Directions are read only for the 4 indices counted when the page was built.
  for (const ParamAccessCall& c : of(ParamAccessCall::DataGet, 90)) EXPECT_LT(c.rec.index, 4);
}

// Three visits per page check that showing the page again reuses the one timer rather than adding
// another.
TEST_F(TestBitPages, ShowingSwitchesTestModeOnAndStartsOnePollTimerLeavingStopsBoth) {
  points({1, 1, 2});
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "input page" : "output page");
    std::unique_ptr<r7ktTestBitPage> p;
    if (which == 0)
      p = std::make_unique<r7ktTestBitIn>();
    else
      p = std::make_unique<r7ktTestBitOut>(false);
    // No timer exists before the page is first shown.
    EXPECT_EQ(p->pollTimer(), nullptr);
    for (int visit = 0; visit < 3; ++visit) {
      clearRecords();
      p->enterParam();
      ASSERT_EQ(commands().size(), 1);
      // Command 25 with extra3 set to 1 switches test mode on; leaving sends command 25 again with
      // 0.
      EXPECT_EQ(commands()[0].code, 25);
      EXPECT_EQ(commands()[0].rec.extra3, 1);
      QTimer* timer = p->pollTimer();
      ASSERT_NE(timer, nullptr);
      EXPECT_TRUE(timer->isActive());
      EXPECT_EQ(timer->interval(), 100);
      EXPECT_EQ(p->findChildren<QTimer*>().size(), 1) << "one timer, however often the page is shown";
      const int polls = p->pollCount();
      // Two further polls show that the running timer actually drives the page.
      ASSERT_TRUE(waitFor([&] { return p->pollCount() >= polls + 2; }));

      clearRecords();
      p->leaveParam();
      ASSERT_EQ(commands().size(), 1);
      EXPECT_EQ(commands()[0].code, 25);
      EXPECT_EQ(commands()[0].rec.extra3, 0);
      EXPECT_FALSE(timer->isActive());
      EXPECT_FALSE(p->testModeOn());
    }
  }
}

// With no points the poll sends nothing, so the only commands are the two test-mode switches.
TEST_F(TestBitPages, WithoutPointsThePageIsEmptyButTheTestModeStillSwitches) {
  r7ktTestBitIn in;
  EXPECT_EQ(in.rowCount(), 0);
  clearRecords();
  in.enterParam();
  in.onTimerTestBitIn();
  in.leaveParam();
  EXPECT_EQ(commandTexts(), (QStringList{"25:0=0x0", "25:0=0x0"}));
  ASSERT_EQ(commands().size(), 2);
  EXPECT_EQ(commands()[0].rec.extra3, 1);
  EXPECT_EQ(commands()[1].rec.extra3, 0);
}

TEST_F(TestBitPages, ATestModeSwitchTheServerDidNotTakeIsShown) {
  // The server answers 20 to command 25, so both switches show an error box that carries the code
  // as text.
  results[25] = 20;
  r7ktTestBitIn in;
  in.enterParam();
  in.leaveParam();
  ASSERT_EQ(boxes().size(), 2);
  for (const QvxMessageBoxRequest& b : boxes()) {
    EXPECT_EQ(b.text, "ST_COMMUNICATION_ERROR");
    EXPECT_EQ(b.code, "20");
  }
}

// In these cases outputs are locked when the state is not 12, for an end user, or with flow bit
// 0x40 from protocol 4 on (including 0x41 at protocol 7). Protocol 3 with 0x40 stays open.
TEST_F(TestBitPages, WhoMayForceOutputs) {
  struct Case {
    std::uint32_t state;
    std::int32_t protocol;
    std::int32_t flow;
    bool endUser;
    bool locked;
  } cases[] = {
      {12, 3, 0x00, false, false}, {12, 3, 0x00, true, true},  {12, 3, 0x40, false, false},
      {12, 3, 0x40, true, true},   {12, 4, 0x00, false, false}, {12, 4, 0x00, true, true},
      {12, 4, 0x40, false, true},  {12, 4, 0x40, true, true},  {12, 7, 0x41, false, true},
      {12, 7, 0x01, false, false}, {10, 3, 0x00, false, true},  {11, 7, 0x00, false, true},
      {0, 4, 0x00, false, true},
  };
  points({2, 2}, {}, {1, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " protocol " << c.protocol << std::hex << " flow 0x"
                                    << c.flow << std::dec << " end user " << c.endUser);
    // The page is built in state 12 with flow 0, and the state and flow change before the poll.
    // The lock is therefore decided at the poll, not at construction.
    state = 12;
    status[94] = c.protocol;
    status[72] = 0;
    r7ktTestBitOut p(c.endUser);
    state = c.state;
    status[72] = c.flow;
    p.onTimerTestBitOut();
    EXPECT_EQ(p.outputsLocked(), c.locked);
    for (int r = 0; r < 2; ++r) EXPECT_EQ(p.optionsModel()->isEditEnabled(r), !c.locked) << r;
    // States are still shown while locked: point 1 is on and point 2 is off.
    EXPECT_EQ(checks(p), (QList<bool>{true, false}));
    clearRecords();
    forceEdit(p, 1);
    // A forced edit writes command 55 only when the outputs are unlocked.
    EXPECT_EQ(of(ParamAccessCall::Command, 55).size(), c.locked ? 0 : 1);
  }
}

TEST_F(TestBitPages, ForcingWritesTheOtherStateAndWaitsForIt) {
  // Outputs are points 2, 4 and 5 (indices 1, 3 and 4), with states 1, 0 and 1.
  points({1, 2, 1, 2, 2}, {}, {0, 1, 0, 0, 1});
  // The device drives the output: the data show it two looks later.
  int looksLeft = -1;
  int pending = -1;
  std::int32_t pendingState = 0;
  // Each command 55 arms the device model: the written state reaches item 91 on the second clock
  // read after the command.
  onCommand = [&](int code, const ParamAccessRec& rec) {
    if (code != 55) return;
    pending = rec.index;
    pendingState = rec.value;
    looksLeft = 2;
  };
  std::uint32_t now = 5000;
  int sleeps = 0;
  // Each clock read counts as one look, and each sleep advances the fake tick by its milliseconds.
  r7ktTestBitOut::setClock({[&] {
                              if (looksLeft > 0 && --looksLeft == 0) put(91, pendingState, pending);
                              return now;
                            },
                            [&](unsigned ms) {
                              ++sleeps;
                              now += ms;
                            }});
  r7ktTestBitOut p(false);
  ASSERT_EQ(rows(p).size(), 3);
  struct Case {
    int row;
    int point;
    std::int32_t written;
  } cases[] = {{0, 1, 0}, {1, 3, 1}, {2, 4, 0}, {0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    clearRecords();
    sleeps = 0;
    p.layout()->clickCell(c.row, ModelOptions::ColAction);
    const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 1);
    EXPECT_EQ(cmd[0].code, 55);
    EXPECT_EQ(cmd[0].rec.index, c.point);
    EXPECT_EQ(cmd[0].rec.value, c.written);
    // The state arrives on the second look, so the wait must sleep at least once and stop soon
    // after.
    EXPECT_GE(sleeps, 1) << "the wait sleeps between its looks";
    EXPECT_LT(sleeps, 5);
    EXPECT_EQ(p.optionsModel()->isChecked(c.row), c.written != 0) << "the row shows the state reached";
    // The busy cursor must be gone once the wait ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes().isEmpty());
  }
}

TEST_F(TestBitPages, AnOutputThatDoesNotFollowEndsTheWaitAfterASecond) {
  points({2}, {}, {0});
  std::uint32_t now = 0xFFFFFF00u;  // the wait is right across a wrap of the tick
  unsigned slept = 0;
  r7ktTestBitOut::setClock({[&] { return now; }, [&](unsigned ms) {
                              slept += ms;
                              now += ms;
                            }});
  r7ktTestBitOut p(false);
  clearRecords();
  p.layout()->clickCell(0, ModelOptions::ColAction);
  // 0xFFFFFF00 lies 256 ms before the 32-bit tick wraps, so the one-second limit falls past the
  // wrap. The wait must still last 999 to 1020 ms.
  EXPECT_GE(slept, 999u);
  EXPECT_LE(slept, 1020u);
  // The output never reached 1, so the row stays off.
  EXPECT_FALSE(p.optionsModel()->isChecked(0));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(boxes().isEmpty()) << "the row shows the state; no message";
}

TEST_F(TestBitPages, AForcingTheServerDidNotTakeIsShownWithoutWaiting) {
  points({2}, {}, {0});
  results[55] = 20;
  unsigned slept = 0;
  // The clock never advances, so any sleep would show up in slept.
  r7ktTestBitOut::setClock({[] { return 0u; }, [&](unsigned ms) { slept += ms; }});
  r7ktTestBitOut p(false);
  p.layout()->clickCell(0, ModelOptions::ColAction);
  // A refused command ends the forcing at once, with no wait.
  EXPECT_EQ(slept, 0u);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_COMMUNICATION_ERROR");
  EXPECT_EQ(boxes()[0].code, "20");
}

TEST_F(TestBitPages, EveryNewPageWritesItsDestructorTrace) {
  points({1, 2});
  // Static because only a lambda without captures converts to QtMessageHandler.
  static QStringList lines;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& m) {
    // Stored as text|category|file, so the test sees which header wrote each line.
    lines << m + "|" + QString::fromLatin1(ctx.category) + "|" + QString::fromLatin1(ctx.file);
  });
  struct Case {
    std::function<ParamViewer*()> make;
    const char* trace;
  } cases[] = {
      {[] { return new r7ktParamIO(true, false); }, "~r7ktParamIO|default|setparam/r7ktparamio.h"},
      {[] { return new r7ktParamSnsHw(1, true, false); }, "~r7ktParamSnsHw|default|setparam/r7ktparamsnshw.h"},
      {[] { return new r7ktTestBitIn(); }, "~r7ktTestBitIn|default|setparam/r7kttestbitin.h"},
      {[] { return new r7ktTestBitOut(true); }, "~r7ktTestBitOut|default|setparam/r7kttestbitout.h"},
  };
  // Each page class writes its own trace first, and its ParamViewer base then writes one. Deleting
  // right after construction is enough to produce both.
  for (const Case& c : cases) {
    lines.clear();
    delete c.make();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], c.trace);
    EXPECT_TRUE(lines[1].startsWith("~ParamViewer|default|")) << lines[1].toStdString();
  }
  // Restores the handler that was in use before this test.
  qInstallMessageHandler(previous);
}

}  // namespace
