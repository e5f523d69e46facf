// The gap and crash detection pages built from tables of device values: the
// output code and the zeroing mode as on/off rows (what they show, what a
// touch writes), which rows can be used at which user level, device state
// and flow-control word, the keyboard rows' limits, and that the crash page
// reads and writes the crash channel only. Nothing is sent: the pages read
// the tables, and every access they make is recorded.
#include <gtest/gtest.h>

#include <QHash>
#include <QMetaObject>
#include <QPair>
#include <QtGlobal>
#include <memory>

#include "modelvalue.h"
#include "progitemroles.h"
#include "widgetutils.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamcra.h"
#include "r7ktparamgap.h"

namespace {

// Channel numbers as the pages put them in rec.subIndex; page() builds the crash page for any
// value other than kGap.
constexpr std::uint8_t kGap = 9;
constexpr std::uint8_t kCrash = 10;

// Lets the pages run without a device: values, state and status come from the fixture's tables,
// every parameter access is recorded in calls, and message boxes are always accepted.
class AePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParamValueSource src;
    // Looks up the exact (id, channel) pair first, then the (id, -1) entry for every channel, then
    // 0. For example, put(69, 2) answers 2 on channel 9 and on channel 10, unless a per-channel
    // entry exists.
    src.value = [this](int id, const ParamAccessRec& rec) {
      return data.value(qMakePair(id, int(rec.subIndex)), data.value(qMakePair(id, -1), 0));
    };
    // The lambdas capture this, so a change to state or status during a test is seen by the page's
    // next read.
    src.state = [this] { return state; };
    src.status = [this](int item) { return status.value(item, 0); };
    paramValueSourceSet(src);
    paramAccessObserverSet([this](const ParamAccessCall& c) { calls << c; });
    // Confirmation boxes are accepted at once, so a write that asks first still goes through;
    // their texts are still recorded in QvxMessageBox::requests().
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    QvxMessageBox::clearRequests();
    QvxKeyboard::clearRequests();
  }
  // The hooks are global and their lambdas hold this, so they are reset before the fixture is
  // destroyed.
  void TearDown() override {
    paramAccessObserverSet({});
    paramValueSourceSet({});
    QvxMessageBox::setResponder({});
    QvxKeyboard::setResponder({});
  }

  // A value of the device for a channel (-1: every channel).
  void put(int id, std::int32_t value, int sub = -1) { data.insert(qMakePair(id, sub), value); }

  // Every page is built for set 2, which the keyboard and zeroing tests expect in rec.set.
  std::unique_ptr<r7ktParamAeMon> page(std::uint8_t channel, bool canEdit = true, bool notEndUser = true) {
    if (channel == kGap) return std::make_unique<r7ktParamGap>(canEdit, notEndUser, false, 2);
    return std::make_unique<r7ktParamCra>(canEdit, notEndUser, false, 2);
  }
  static ModelValue* model(r7ktParamAeMon& p) { return p.valueModel(); }

  // A touch on the row's value column, as the table reports it.
  static void touch(r7ktParamAeMon& p, int row) { p.layout()->clickCell(row, ModelValue::ColAction); }
  // The row's edit as if a touch had reached the page whatever the row shows.
  static void forceEdit(r7ktParamAeMon& p, int row) {
    // Calls the slot by name, past the view, so the page's own checks are tested even on rows the
    // model shows as disabled. The index is column 4 of p.model().
    QMetaObject::invokeMethod(&p, "setEditable", Qt::DirectConnection, Q_ARG(QModelIndex, p.model()->index(row, 4)));
  }

  // Reads the icon path that the row's unit cell offers through PicturePathRole.
  static QString unitPath(r7ktParamAeMon& p, int row) {
    return p.valueModel()->index(row, ModelValue::ColUnit).data(ProgItemRoles::PicturePathRole).toString();
  }

  // Only Command calls are writes to the device; reads (DataGet, StatGet) are left out.
  QList<ParamAccessCall> commands() const {
    QList<ParamAccessCall> out;
    for (const ParamAccessCall& c : calls)
      if (c.kind == ParamAccessCall::Command) out << c;
    return out;
  }
  // The answer carries the text and true, meaning the keyboard was confirmed.
  void answerKeyboard(const QString& text) {
    QvxKeyboard::setResponder([text](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, true}; });
  }

  // Keyed by (item id, channel), with -1 as the channel for a value shared by every channel.
  QHash<QPair<int, int>, std::int32_t> data;
  // 12 is the state the lock table calls manual; 11 is automatic.
  std::uint32_t state = 12;
  // Status item 72 is the flow-control word and 94 the protocol; protocol 5 is above 2, so
  // automatic zeroing is its own choice unless a test sets it lower.
  QHash<int, std::int32_t> status{{72, 1}, {94, 5}};
  QList<ParamAccessCall> calls;
};

// ---------------------------------------------------------------------------
// Output code

struct OutputCase {
  // Output code as read from item 69 of the channel.
  std::int32_t code;
  // Check marks expected on the direction, self-locked and inversion rows.
  bool up, locked, inverted;          // shown
  // Whole codes expected in command 37 when rows 2, 3 and 4 are touched, in that order.
  std::int32_t afterInv, afterUp, afterLocked;  // written by a touch on rows 2, 3, 4
};

// Codes 1 to 8 each encode one combination of the three properties. Code 0, code 9 and code -1
// show as code 1. For example, code 2 (rising, inverted) writes 1 when inversion is cleared, 6
// when the direction flips and 4 when self-locking is set.
const OutputCase kOutputCases[] = {
    {0, true, false, false, 2, 5, 3},  // undefined: a plain rising output
    {1, true, false, false, 2, 5, 3},  {2, true, false, true, 1, 6, 4},  {3, true, true, false, 4, 7, 1},
    {4, true, true, true, 3, 8, 2},    {5, false, false, false, 6, 1, 7}, {6, false, false, true, 5, 2, 8},
    {7, false, true, false, 8, 3, 5},  {8, false, true, true, 7, 4, 6},
    {9, true, false, false, 2, 5, 3},  // undefined
    {-1, true, false, false, 2, 5, 3},
};

// The page is not rebuilt between the three touches and item 69 keeps its value, so each expected
// code is the starting code with only one property flipped.
TEST_F(AePageTest, OutputCodeShowsThreePropertiesAndEveryToggleWritesTheWholeCode) {
  for (std::uint8_t ch : {kGap, kCrash}) {
    for (const OutputCase& c : kOutputCases) {
      SCOPED_TRACE(testing::Message() << "channel " << int(ch) << " code " << c.code);
      put(69, c.code, ch);
      auto p = page(ch);
      EXPECT_EQ(model(*p)->isChecked(r7ktParamAeMon::RowDirectionUp), c.up);
      EXPECT_EQ(model(*p)->isChecked(r7ktParamAeMon::RowSelfLocked), c.locked);
      EXPECT_EQ(model(*p)->isChecked(r7ktParamAeMon::RowInversion), c.inverted);
      const std::int32_t expected[3] = {c.afterInv, c.afterUp, c.afterLocked};
      for (int row = 2; row <= 4; ++row) {
        calls.clear();
        touch(*p, row);
        const QList<ParamAccessCall> cmd = commands();
        ASSERT_EQ(cmd.size(), 1) << "row " << row;
        EXPECT_EQ(cmd[0].code, 37);
        EXPECT_EQ(cmd[0].rec.value, expected[row - 2]) << "row " << row;
        EXPECT_EQ(cmd[0].rec.index, 0);
        EXPECT_EQ(cmd[0].rec.subIndex, ch);
        EXPECT_TRUE(p->isEditable());
      }
    }
  }
}

// Decoding then encoding must give each defined code back. A word the zeroing decoder rejects must
// leave both outputs as they were, which the 7s show.
TEST_F(AePageTest, CodecsRoundTripEveryDefinedCode) {
  for (std::int32_t code = 1; code <= 8; ++code) EXPECT_EQ(aeOutputEncode(aeOutputDecode(code)), code);
  std::int32_t z = 7, a = 7;
  EXPECT_FALSE(aeZeroingDecode(0x0300, z, a));
  EXPECT_EQ(z, 7);
  EXPECT_EQ(a, 7);
}

// ---------------------------------------------------------------------------
// Zeroing mode (gap page only)

struct ZeroCase {
  // Its bits other than the zeroing mode field must come back unchanged in the write.
  std::int32_t word;   // AE configuration word of the set
  std::int32_t proto;  // status item 94
  bool zeroShown, autoShown, autoEnabled, timeEditable;
  // The row touched through forceEdit.
  int row;             // 7 zeroing, 8 automatic zeroing
  std::int32_t written;  // -1: nothing
};

// In these words the nibble at bits 8 to 11 holds the zeroing mode: 0 off, 1 automatic, 2 on
// without automatic zeroing. For example, touching row 7 on 0x1234 writes 0x1034. Any other value,
// such as 3 in 0xF3FF, shows as off, and switching zeroing on writes mode 2.
const ZeroCase kZeroCases[] = {
    // Protocol above 2: automatic zeroing is its own choice.
    {0x1234, 5, true, false, true, true, 7, 0x1034},   // off: mode 0, other bits kept
    {0x1034, 5, false, false, false, false, 7, 0x1234},  // on: mode 2, not automatic
    {0x1234, 5, true, false, true, true, 8, 0x1134},   // automatic on: mode 1
    {0x1134, 5, true, true, true, true, 8, 0x1234},    // automatic off
    {0x1134, 5, true, true, true, true, 7, 0x1034},
    {0x1034, 5, false, false, false, false, 8, -1},    // automatic zeroing needs zeroing
    {0x00FF, 3, false, false, false, false, 7, 0x02FF},
    // Protocol 2 or less: zeroing is always automatic; row 8 only shows it.
    {0x1034, 2, false, false, false, false, 7, 0x1134},
    {0x1134, 2, true, true, false, true, 7, 0x1034},
    {0x1234, 2, true, true, false, true, 8, -1},
    {0x1134, 1, true, true, false, true, 8, -1},
    // A mode the page does not know shows zeroing off; switching it on sets
    // a known mode and keeps the rest of the word.
    {0xF3FF, 5, false, false, false, false, 7, 0xF2FF},
};

// Each case goes through forceEdit, so the expected write, or no write, comes from the page's own
// checks and not from the row's enabled flag.
TEST_F(AePageTest, ZeroingRowsShowTheModeAndWriteTheWordWithOnlyTheModeChanged) {
  for (const ZeroCase& c : kZeroCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word << std::dec << " protocol " << c.proto
                                    << " row " << c.row);
    put(62, c.word);
    status[94] = c.proto;
    r7ktParamGap p(true, true, false, 2);
    ModelValue* m = p.valueModel();
    EXPECT_EQ(m->isChecked(r7ktParamGap::RowZeroing), c.zeroShown);
    EXPECT_EQ(m->isChecked(r7ktParamGap::RowAutoZeroing), c.autoShown);
    EXPECT_TRUE(m->isEditEnabled(r7ktParamGap::RowZeroing));
    EXPECT_EQ(m->isEditEnabled(r7ktParamGap::RowAutoZeroing), c.autoEnabled);
    EXPECT_EQ(m->isEditEnabled(r7ktParamGap::RowZeroingTime), c.timeEditable);
    calls.clear();
    // Also a touch that reaches the page on a row it shows unusable.
    forceEdit(p, c.row);
    const QList<ParamAccessCall> cmd = commands();
    // When the page refuses, nothing may be left pending either.
    if (c.written < 0) {
      EXPECT_TRUE(cmd.isEmpty());
      EXPECT_FALSE(p.isEditable()) << "nothing written, nothing pending";
      continue;
    }
    ASSERT_EQ(cmd.size(), 1);
    EXPECT_EQ(cmd[0].code, 30);
    EXPECT_EQ(cmd[0].rec.value, c.written);
    EXPECT_EQ(cmd[0].rec.index, 0);
    EXPECT_EQ(cmd[0].rec.set, 2);
    EXPECT_TRUE(p.isEditable());
  }
}

// Between drawing and the touch the stored word changes from 0x0021 to 0x0031. The write is
// 0x0231, the new word with mode 2, so the page reads item 62 again at the touch and does not use
// its drawn copy.
TEST_F(AePageTest, ZeroingRowsReadTheWordAgainBeforeWriting) {
  put(62, 0x0021);
  r7ktParamGap p(true, true, false, 2);
  // Another page changed the gain bits meanwhile.
  put(62, 0x0031);
  calls.clear();
  touch(p, r7ktParamGap::RowZeroing);
  ASSERT_EQ(commands().size(), 1);
  EXPECT_EQ(commands()[0].rec.value, 0x0231);
}

// ---------------------------------------------------------------------------
// Which rows can be used

struct LockCase {
  // Label used in SCOPED_TRACE.
  const char* what;
  bool canEdit, notEndUser;
  std::uint32_t state;
  std::int32_t flow;  // status item 72
  // rows 0..9: 1 usable
  int usable[10];
};

// Compared with the service user in manual mode, the end user loses rows 2 to 4. Automatic state
// 11 also loses rows 2 to 4, and rows 7 to 9 as well. Flow word 0x48 loses only row 2, and canEdit
// false loses every row.
const LockCase kLockCases[] = {
    {"service, manual", true, true, 12, 0x1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"end user, manual", true, false, 12, 0x1, {1, 1, 0, 0, 0, 1, 1, 1, 1, 1}},
    {"service, automatic", true, true, 11, 0x1, {1, 1, 0, 0, 0, 1, 1, 0, 0, 0}},
    {"no flow-control type", true, true, 12, 0x48, {1, 1, 0, 1, 1, 1, 1, 1, 1, 1}},
    {"not connected", false, true, 12, 0x1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Mode 1 in 0x0100 switches zeroing on with automatic zeroing, so the zeroing rows 7 to 9 can be
// used at all; the crash page has only rows 0 to 6.
TEST_F(AePageTest, RowsAreUsableByUserLevelDeviceStateAndFlowControl) {
  put(62, 0x0100);  // zeroing with automatic zeroing
  put(69, 2);       // inverted
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.what);
    state = c.state;
    status[72] = c.flow;
    r7ktParamGap gap(c.canEdit, c.notEndUser, false, 2);
    r7ktParamCra crash(c.canEdit, c.notEndUser, false, 2);
    for (int row = 0; row < 10; ++row) {
      EXPECT_EQ(gap.valueModel()->isEditEnabled(row), c.usable[row] != 0) << "gap row " << row;
      if (row < 7) {
        EXPECT_EQ(crash.valueModel()->isEditEnabled(row), c.usable[row] != 0) << "crash row " << row;
      }
    }
    // The inversion mark shows only where the output can be inverted.
    EXPECT_EQ(gap.valueModel()->isChecked(r7ktParamAeMon::RowInversion), (c.flow & 7) != 0);
    EXPECT_EQ(crash.rowCount(), 7);
    EXPECT_EQ(gap.rowCount(), 10);
  }
}

// The lock conditions are changed after the page is built, so any refusal has to come from a check
// the page makes when the touch arrives.
TEST_F(AePageTest, OutputRowsRefuseTouchesThatReachThePageWhenTheConditionsFail) {
  struct Case {
    const char* what;
    bool notEndUser;
    std::uint32_t state;
    std::int32_t flow;
    int row;
  };
  const Case cases[] = {
      {"end user", false, 12, 1, 3},
      {"automatic", true, 11, 1, 4},
      {"no flow-control type, inversion", true, 12, 0x48, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint8_t ch : {kGap, kCrash}) {
      auto p = page(ch, true, c.notEndUser);
      state = c.state;
      status[72] = c.flow;
      calls.clear();
      forceEdit(*p, c.row);
      EXPECT_TRUE(commands().isEmpty());
      EXPECT_FALSE(p->isEditable());
      // Restores the defaults before the next channel's page is built.
      state = 12;
      status[72] = 1;
    }
  }
}

// The page is drawn in manual state 12 with zeroing on, then the state drops to 11. Neither
// zeroing row may write or open a keyboard, so the state is checked again at the touch.
TEST_F(AePageTest, DeviceLeavingManualModeAfterDrawingStopsZeroingChanges) {
  put(62, 0x0200);
  r7ktParamGap p(true, true, false, 2);
  state = 11;
  calls.clear();
  forceEdit(p, r7ktParamGap::RowZeroing);
  forceEdit(p, r7ktParamGap::RowZeroingTime);
  EXPECT_TRUE(commands().isEmpty());
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty()) << "no keyboard for the zeroing time";
}

// ---------------------------------------------------------------------------
// Keyboard rows

struct EntryCase {
  std::uint8_t channel;
  int row;
  // Text the faked keyboard returns.
  const char* input;
  const char* title;
  // Command code expected for the write, or -1 for no write.
  int code;            // -1: nothing written
  std::int32_t value;
  // Expected message-box text, or none.
  const char* box;     // "" none
};

// Threshold, minimum on-time and zeroing time are written at 1000 times the typed value, the
// filter value at 1000000 times, and gain as typed. For example, 12.34 becomes 12340. Input out of
// range, or input that is not a number, shows the range box and writes nothing. Typing 7, the gain
// already shown, writes nothing and shows no box. The threshold goes out as command 47 on the gap
// channel and 48 on the crash channel.
const EntryCase kEntries[] = {
    {kGap, 0, "20", "ST_SWGAIN", 51, 20, ""},
    {kGap, 0, "0", "ST_SWGAIN", 51, 0, ""},
    {kGap, 0, "21", "ST_SWGAIN", -1, 0, "ST_OUT_OF_RANGE\n(0 \u00F7 20)"},
    {kGap, 0, "7", "ST_SWGAIN", -1, 0, ""},  // the value shown
    {kGap, 1, "99.9", "ST_THRESHOLD", 47, 99900, ""},
    {kGap, 1, "12.34", "ST_THRESHOLD", 47, 12340, ""},
    {kGap, 1, "100", "ST_THRESHOLD", -1, 0, "ST_OUT_OF_RANGE\n(0.0 \u00F7 99.9)"},
    {kGap, 1, "gap", "ST_THRESHOLD", -1, 0, "ST_OUT_OF_RANGE\n(0.0 \u00F7 99.9)"},
    {kGap, 5, "0.06", "ST_FILTER_VALUE", 49, 60000, ""},
    {kGap, 5, "0.061", "ST_FILTER_VALUE", -1, 0, "ST_OUT_OF_RANGE\n(0.000 \u00F7 0.060)"},
    {kGap, 6, "9", "ST_MINTIMEON", 38, 9000, ""},
    {kGap, 6, "9.001", "ST_MINTIMEON", -1, 0, "ST_OUT_OF_RANGE\n(0.000 \u00F7 9.000)"},
    {kGap, 9, "2.5", "ST_ZEROINGTIME", 52, 2500, ""},
    {kGap, 9, "5", "ST_ZEROINGTIME", 52, 5000, ""},
    {kGap, 9, "5.001", "ST_ZEROINGTIME", -1, 0, "ST_OUT_OF_RANGE\n(0.000 \u00F7 5.000)"},
    {kCrash, 0, "20", "ST_SWGAIN", 51, 20, ""},
    {kCrash, 1, "99.9", "ST_THRESHOLD", 48, 99900, ""},
    {kCrash, 1, "-1", "ST_THRESHOLD", -1, 0, "ST_OUT_OF_RANGE\n(0.0 \u00F7 99.9)"},
    {kCrash, 5, "0.06", "ST_FILTER_VALUE", 49, 60000, ""},
    {kCrash, 6, "0.5", "ST_MINTIMEON", 38, 500, ""},
};

// Item 83 holds 7 as the shown gain, and 0x0200 switches zeroing on so that the zeroing-time row
// opens a keyboard.
TEST_F(AePageTest, KeyboardRowsCheckTheirLimitsAndWriteOnTheirChannel) {
  put(83, 7);
  put(62, 0x0200);
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(testing::Message() << "channel " << int(c.channel) << " row " << c.row << " \"" << c.input << "\"");
    auto p = page(c.channel);
    calls.clear();
    QvxMessageBox::clearRequests();
    QvxKeyboard::clearRequests();
    answerKeyboard(QString::fromUtf8(c.input));
    touch(*p, c.row);
    // Every entry, valid or not, opens exactly one keyboard, whose title names the row.
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, c.title);
    const QList<ParamAccessCall> cmd = commands();
    if (c.code < 0) {
      EXPECT_TRUE(cmd.isEmpty());
      EXPECT_FALSE(p->isEditable());
    } else {
      ASSERT_EQ(cmd.size(), 1);
      EXPECT_EQ(cmd[0].code, c.code);
      EXPECT_EQ(cmd[0].rec.value, c.value);
      EXPECT_EQ(cmd[0].rec.index, 0);
      EXPECT_EQ(cmd[0].rec.subIndex, c.channel);
      EXPECT_EQ(cmd[0].rec.set, 2);
      EXPECT_TRUE(p->isEditable());
    }
    const QList<QvxMessageBoxRequest> boxes = QvxMessageBox::requests();
    // A non-empty expected text means exactly one box with that text.
    if (*c.box) {
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box));
    } else {
      EXPECT_TRUE(boxes.isEmpty());
    }
  }
}

// With the mode nibble at 0, the zeroing-time row opens no keyboard even when the touch reaches
// the page.
TEST_F(AePageTest, ZeroingTimeOpensNoKeyboardWhileZeroingIsOff) {
  put(62, 0x0000);
  r7ktParamGap p(true, true, false, 2);
  answerKeyboard("1");
  forceEdit(p, r7ktParamGap::RowZeroingTime);
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  EXPECT_TRUE(commands().isEmpty());
}

// ---------------------------------------------------------------------------
// The crash page and the gap channel

TEST_F(AePageTest, CrashPageNeverReadsOrWritesTheGapChannel) {
  // The gap-only items are filled in too, so a read of them would return data and still be
  // recorded.
  put(62, 0x0200);
  put(69, 1);
  put(83, 7);
  r7ktParamCra p(true, true, false, 2);
  answerKeyboard("0.05");
  for (int row : {0, 1, 5, 6}) touch(p, row);
  for (int row : {2, 3, 4}) touch(p, row);
  // enterParam is run as well, so the reads made when the page is shown also come under the checks
  // below.
  p.enterParam();
  ASSERT_FALSE(calls.isEmpty());
  int commandsSeen = 0;
  for (const ParamAccessCall& c : calls) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << c.code);
    if (c.kind == ParamAccessCall::DataGet) {
      // 79, 62 and 84 are items the gap page reads and the crash page must not read.
      EXPECT_TRUE(c.code != 79 && c.code != 62 && c.code != 84);
      EXPECT_EQ(c.rec.subIndex, kCrash);
    } else if (c.kind == ParamAccessCall::Command) {
      ++commandsSeen;
      EXPECT_TRUE(c.code != 47 && c.code != 30 && c.code != 52);
      EXPECT_EQ(c.rec.subIndex, kCrash);
    } else if (c.kind == ParamAccessCall::StatGet) {
      // The protocol status item is used only by the gap page's zeroing rows.
      EXPECT_NE(c.code, 94);
    }
  }
  // Seven touches, each of which has to produce exactly one write on the crash channel.
  EXPECT_EQ(commandsSeen, 7);
}

// Item 63 on the channel gives the unit code. Code 9 shows the icon that WidgetUtils gives for
// unit 5, and any other code shows the one for unit 12. The gain row always shows the unit-5 icon.
TEST_F(AePageTest, ThresholdUnitFollowsTheChannelUnitCode) {
  const QString decibel = WidgetUtils::getUnitIconPath(5, 0, 0);
  const QString percent = WidgetUtils::getUnitIconPath(12, 0, 0);
  ASSERT_NE(decibel, percent);
  for (std::uint8_t ch : {kGap, kCrash}) {
    for (std::int32_t unit : {9, 10, 0}) {
      put(63, unit, ch);
      auto p = page(ch);
      EXPECT_EQ(p->unitCode(), unit);
      EXPECT_EQ(unitPath(*p, r7ktParamAeMon::RowThreshold), unit == 9 ? decibel : percent);
      EXPECT_EQ(unitPath(*p, r7ktParamAeMon::RowGain), decibel);
    }
  }
}

// ---------------------------------------------------------------------------
// Showing, leaving, teardown

TEST_F(AePageTest, EnterRedrawsForTheDeviceStateAndFreesBack) {
  // Built in manual state 12, so the zeroing row starts out usable.
  r7ktParamGap p(true, true, false, 2);
  EXPECT_TRUE(p.valueModel()->isEditEnabled(r7ktParamGap::RowZeroing));
  QList<bool> back;
  QObject::connect(&p, &PlainPage::enablingBackSIGN, [&back](bool on) { back << on; });
  state = 10;
  // With state 10, redrawing on entry disables the zeroing row and emits enablingBackSIGN once,
  // with true.
  p.enterParam();
  EXPECT_FALSE(p.valueModel()->isEditEnabled(r7ktParamGap::RowZeroing));
  EXPECT_EQ(back, QList<bool>{true});
}

// The third constructor argument is true here; the keyboard responder calls leaveParam while the
// gain keyboard is still open, then answers not confirmed.
TEST_F(AePageTest, LeavingWithChangesPendingLocksBackAndClosesTheKeyboard) {
  r7ktParamCra p(true, true, true, 2);
  QList<bool> back;
  QObject::connect(&p, &PlainPage::enablingBackSIGN, [&back](bool on) { back << on; });
  bool closedOpen = false;
  QvxKeyboard::setResponder([&](const QvxKeyboardRequest&) {
    p.leaveParam();
    closedOpen = p.keyboard() == nullptr || !p.keyboard()->isVisible();
    return QvxKeyboardAnswer{QStringLiteral("1"), false};
  });
  touch(p, r7ktParamAeMon::RowGain);
  // Leaving has to close or hide the page's open keyboard.
  EXPECT_TRUE(closedOpen);
  // A single false is emitted, and the cancelled answer writes nothing.
  EXPECT_EQ(back, QList<bool>{false});
  EXPECT_TRUE(commands().isEmpty());
}

// A QtMessageHandler is a plain function with no context pointer, so the list to fill is passed
// through this global.
QStringList* g_trace = nullptr;
// Keeps only debug messages of the default category, each as the message and the context's
// function name joined by '|'.
void traceHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (g_trace != nullptr && type == QtDebugMsg && QString::fromLatin1(ctx.category) == QLatin1String("default"))
    *g_trace << msg + QLatin1Char('|') + QString::fromLatin1(ctx.function);
}

// The page is destroyed while the handler is installed, so the trace holds the derived class's
// destructor message and then ParamViewer's, in the order C++ runs destructors.
TEST_F(AePageTest, DestructorsTraceTheirClassThenTheBase) {
  for (std::uint8_t ch : {kGap, kCrash}) {
    auto p = page(ch);
    QStringList trace;
    g_trace = &trace;
    // The previous handler is put back before any assertion, so gtest's own output does not pass
    // through traceHandler.
    const QtMessageHandler old = qInstallMessageHandler(traceHandler);
    p.reset();
    qInstallMessageHandler(old);
    g_trace = nullptr;
    const QString cls = ch == kGap ? QStringLiteral("r7ktParamGap") : QStringLiteral("r7ktParamCra");
    ASSERT_EQ(trace.size(), 2);
    EXPECT_EQ(trace[0], QStringLiteral("~%1|virtual %1::~%1()").arg(cls));
    EXPECT_EQ(trace[1], QStringLiteral("~ParamViewer|virtual ParamViewer::~ParamViewer()"));
  }
}

}  // namespace
