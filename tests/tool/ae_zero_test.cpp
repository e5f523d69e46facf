// The AE zeroing dashboard against a table device: entry and re-entry by
// zeroing mode, the bar's scale and marker, the value and its state, the
// buttons after a zeroing in manual and automatic mode, a set change, the
// zeroing time entry, leaving, and the destructor's trace.
#include <QToolButton>
#include <memory>

#include "ae_support.h"
#include "clickabledynamiclabel.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwqvxbutton.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktdashzero.h"

using namespace aetest;
using dashtest::cmd;

namespace {

// Value of item 121 that marks a set as not zeroed; a zeroed set holds a reading instead (25000 in
// the tests), and the page's zeroStatus() is compared against both.
constexpr std::uint32_t kNotZeroed = 0x80000000u;

// Packs an address for the table device: sub into bits 8 to 15 and the set into bits 16 to 23,
// e.g. at(9, 2) = 0x00020900. Bits 0 to 7 stay zero.
constexpr std::uint32_t at(std::uint8_t sub, std::uint8_t set) {
  return (static_cast<std::uint32_t>(sub) << 8) | (static_cast<std::uint32_t>(set) << 16);
}

// Every test gets a fresh table device, message box answerer and page. The page is built by the
// member initializer, before SetUp writes the table, so any values it shows are read later, on
// entry.
class ZeroTest : public ::testing::Test {
 protected:
  // The default table: setup 1, set 0 with zeroing mode 0x100, gap threshold 20000 (item 79),
  // zeroing time 1000 (item 84, sub 9, shown "1.000"), set not zeroed (item 121), and channel 9
  // measuring 12345 with status 0x02 (shown "12.3").
  void SetUp() override {
    dev.setSetup(1);
    mode(0, 0x100);
    dev.setData(79, at(0, 0), 20000);
    dev.setData(84, at(9, 0), 1000);
    dev.setData(121, at(0, 0), kNotZeroed);
    dev.setMeas(9, 0x02, 12345);
  }
  // The page goes first, so its destructor runs while the device still exists. The responder is
  // cleared because one test's lambda captures the page by reference and would dangle in the next
  // test.
  void TearDown() override {
    page.reset();
    QvxKeyboard::setResponder({});
  }
  // Item 62 of the set carries 0x21 plus the zeroing mode. The tests use 0 (zeroing off), 0x100
  // and 0x200 (zeroing on) and 0x300 (a mode the page does not know).
  void mode(int set, std::uint32_t zeroMode) { dev.setData(62, at(0, static_cast<std::uint8_t>(set)), 0x21 | zeroMode); }
  // Loads the form only. Nothing is sent until enterDash().
  std::unique_ptr<r7ktDashZero> make(std::uint32_t zeroStatus = kNotZeroed) {
    auto p = std::make_unique<r7ktDashZero>(0, zeroStatus, nullptr);
    EXPECT_TRUE(p->pageViewer()->loadPage(dashtest::formPath("wb_zero.ui")));
    return p;
  }
  // The recorded commands are cleared after entry, so later expectations see only what the test
  // itself causes.
  void enterRunning() {
    ASSERT_TRUE(page->enterDash());
    ASSERT_TRUE(page->isRunning());
    dev.clear();
  }

  // Gives null when the widget is missing or of another type; the helpers below dereference it
  // unchecked.
  template <typename W>
  W* w(const char* name) {
    return qobject_cast<W*>(page->pageWidget(QString::fromLatin1(name)));
  }
  BargraphWithMarkers* bar() { return w<mwBargraphWithMarkers>("BarGraph")->bargraph(); }
  QvxButton* button(const char* name) { return w<mwQvxButton>(name)->button(); }
  // Zero, unzero, time: usable or not.
  std::tuple<bool, bool, bool> controls() {
    return std::make_tuple(button("ZeroBtn")->isPushEnabled(), button("UnZeroBtn")->isPushEnabled(),
                           w<mwAdvValue>("ZeroingTime")->isPushEnabled());
  }
  QString valueShown() { return w<mwAdvValue>("Value")->advValue()->valueText(); }
  QString timeShown() { return w<mwAdvValue>("ZeroingTime")->advValue()->valueText(); }
  void answerKeyboard(const QString& text, bool ok = true) {
    QvxKeyboard::setResponder([text, ok](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, ok}; });
  }

  // Declared before the page, so it exists when the page is built and is destroyed after it.
  AeFakeDevice dev;
  dashtest::BoxAnswerer boxes;
  std::unique_ptr<r7ktDashZero> page = make();
};

// The entry order checked here is a latch (R19), the noise cycle's start with argument 2, the
// selection of set 0, then two more latches. The refresh timer runs every 100 ms.
TEST_F(ZeroTest, FirstEntryBuildsThePageStartsTheCycleAndShowsTheSet) {
  dev.setData(63, at(9, 0), 9);
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(dev.sent.mid(0, 5), QStringList({QStringLiteral("R19"), noiseStart(2), selectSet(0), QStringLiteral("R19"),
                                             QStringLiteral("R19")}));
  EXPECT_EQ(page->pageTimer()->interval(), 100);
  EXPECT_EQ(w<mwAdvValue>("Title")->advValue()->valueText(), "AE");
  EXPECT_EQ(button("ZeroBtn")->onText(), "ST_ZEROING");
  EXPECT_EQ(button("UnZeroBtn")->onText(), "ST_UNZEROING");
  EXPECT_EQ(timeShown(), "1.000");
  EXPECT_EQ(valueShown(), "12.3");
  EXPECT_DOUBLE_EQ(bar()->value(), 12.3);
  // Not zeroed: zero and time usable, unzero not.
  EXPECT_EQ(controls(), std::make_tuple(true, false, true));
}

struct ScaleCase {
  std::int32_t threshold;
  double full, step;
};

// Full scale is the first of 10, 20, 50 and 100 that lies above threshold/1000, and a value on a
// limit moves up: 10000 gives 20, 20000 gives 50. The step is a fifth of full scale, and the G
// marker sits at threshold/1000, e.g. 20.0 for 20000.
TEST_F(ZeroTest, BarScaleAndMarkerFollowTheGapThreshold) {
  const ScaleCase cases[] = {{9999, 10, 2}, {10000, 20, 4}, {19999, 20, 4}, {20000, 50, 10},
                             {49900, 50, 10}, {50000, 100, 20}, {99900, 100, 20}, {0, 10, 2}};
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.threshold);
    page = make();
    dev.setData(79, at(0, 0), static_cast<std::uint32_t>(c.threshold));
    ASSERT_TRUE(page->enterDash());
    EXPECT_EQ(bar()->scaleMin(), 0.0);
    EXPECT_EQ(bar()->scaleMax(), c.full);
    EXPECT_EQ(bar()->scaleStep(), c.step);
    EXPECT_DOUBLE_EQ(bar()->markerValue(QStringLiteral("G")), c.threshold / 1000.0);
  }
}

struct ValueCase {
  std::uint32_t status;
  std::int32_t value;
  int deviceState;
  const char* text;
  double bar;
  int state;
};

// Text rounds thousandths to one decimal (12345 gives "12.3"). The bar shows value/1000 but never
// below 0 (-3000 still reads "-3.0"). 0x80000000 reads " INV " with the bar at 0, and 0x7FFFFFFF
// reads "+OVR+". Status 0x12 gives state 1 in device state 12 but 0 in state 11; 0x00 gives 0.
TEST_F(ZeroTest, ValueTextBarAndState) {
  const ValueCase cases[] = {
      {0x02, 12345, 12, "12.3", 12.3, 2},
      {0x12, 4000, 12, "4.0", 4.0, 1},
      {0x00, 4000, 12, "4.0", 4.0, 0},
      {0x12, 4000, 11, "4.0", 4.0, 0},
      {0x02, 0, 12, "0.0", 0.0, 2},
      {0x02, -3000, 12, "-3.0", 0.0, 2},
      {0x02, static_cast<std::int32_t>(0x80000000u), 12, " INV ", 0.0, 2},
      {0x02, 0x7FFFFFFF, 12, "+OVR+", 2147483.647, 2},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    page = make();
    dev.setState(c.deviceState);
    dev.setMeas(9, c.status, c.value);
    ASSERT_TRUE(page->enterDash());
    EXPECT_EQ(valueShown(), c.text);
    EXPECT_DOUBLE_EQ(bar()->value(), c.bar);
    EXPECT_EQ(w<mwAdvValue>("Value")->advValue()->statusValue(), c.state);
  }
}

// With zeroing off, all three controls go off and the value stays at the last one shown, 12.3,
// although the device now measures 7000.
TEST_F(ZeroTest, ZeroingOffDisablesTheControlsAndFreezesTheValue) {
  enterRunning();
  mode(0, 0);
  page->onTimerZero();
  EXPECT_EQ(controls(), std::make_tuple(false, false, false));
  dev.setMeas(9, 0x02, 7000);
  page->onTimerZero();
  EXPECT_EQ(valueShown(), "12.3");
  // Modes the page does not know change nothing.
  mode(0, 0x300);
  // The button is forced on to show that an unknown mode keeps the control states as they are.
  button("ZeroBtn")->setPushEnabled(true);
  page->onTimerZero();
  EXPECT_EQ(controls(), std::make_tuple(true, false, false));
  EXPECT_EQ(valueShown(), "12.3");
  // Zeroing on again: the value and the controls come back (same set: no reload).
  mode(0, 0x200);
  // Cleared so the next check sees only what this refresh sends: the set is unchanged, so no
  // selection and no reload.
  dev.clear();
  page->onTimerZero();
  EXPECT_EQ(valueShown(), "7.0");
  EXPECT_FALSE(dev.sent.contains(selectSet(0)));
}

// Device state 12 gives manual mode and state 11 automatic. In manual mode command 122 (sub 9, set
// 0) sets kZeroingAsked and the next refresh enables all controls without any change on the
// device. In automatic mode they stay off until item 121 changes from kNotZeroed to 25000.
TEST_F(ZeroTest, ZeroInManualModeTrustsThePageAndInAutomaticModeTheDevice) {
  enterRunning();
  button("ZeroBtn")->click();
  EXPECT_EQ(dev.commandsOf(122), QStringList{cmd(122, at(9, 0))});
  EXPECT_EQ(page->zeroStatus(), r7ktDashZero::kZeroingAsked);
  EXPECT_EQ(controls(), std::make_tuple(false, false, false));
  EXPECT_TRUE(page->storeNeeded());
  page->onTimerZero();
  EXPECT_EQ(controls(), std::make_tuple(true, true, true));

  page = make();
  dev.setState(11);
  enterRunning();
  button("ZeroBtn")->click();
  page->onTimerZero();
  EXPECT_EQ(controls(), std::make_tuple(false, false, false)) << "the device has not zeroed yet";
  dev.setData(121, at(0, 0), 25000);
  page->onTimerZero();
  EXPECT_EQ(controls(), std::make_tuple(true, true, true));
  // Unzeroing sets kNotZeroed at once, but the controls follow only when the device's item 121
  // reads not zeroed again.
  button("UnZeroBtn")->click();
  EXPECT_EQ(dev.commandsOf(123), QStringList{cmd(123, at(9, 0))});
  EXPECT_EQ(page->zeroStatus(), kNotZeroed);
  EXPECT_EQ(controls(), std::make_tuple(true, true, true));
  dev.setData(121, at(0, 0), kNotZeroed);
  page->onTimerZero();
  EXPECT_EQ(controls(), std::make_tuple(true, false, true));
}

// Set 3 comes into use with zeroing on and the zero and time controls turned off by hand. The
// refresh must select set 3, latch, reload threshold 60000 (scale 100, marker 60) and time 2500,
// and turn both controls on again.
TEST_F(ZeroTest, ASetChangeSelectsTheSetAndReloadsItsValues) {
  enterRunning();
  mode(3, 0x200);
  dev.setData(79, at(0, 3), 60000);
  dev.setData(84, at(9, 3), 2500);
  button("ZeroBtn")->setPushEnabled(false);
  w<mwAdvValue>("ZeroingTime")->setPushEnabled(false);
  dev.setState(12, 3);
  page->onTimerZero();
  EXPECT_TRUE(containsRun(dev.sent, {selectSet(3), QStringLiteral("R19")}));
  EXPECT_EQ(page->lastSet(), 3);
  EXPECT_EQ(bar()->scaleMax(), 100.0);
  EXPECT_DOUBLE_EQ(bar()->markerValue(QStringLiteral("G")), 60.0);
  EXPECT_EQ(timeShown(), "2.500");
  EXPECT_TRUE(button("ZeroBtn")->isPushEnabled());
  EXPECT_TRUE(w<mwAdvValue>("ZeroingTime")->isPushEnabled());
}

struct TimeCase {
  const char* input;
  bool ok;
  bool writes;
  std::int32_t value;
  const char* box;
  const char* shown;
};

// The allowed range is 0.000 to 5.000 seconds, written as thousandths by command 52 (sub 9, set 2)
// and followed by store R23. Input out of range or not a number shows the range box. An unchanged
// value, a cancel or an empty answer writes nothing, and in every case the time shown stays 1.000.
TEST_F(ZeroTest, ZeroingTimeEntries) {
  const TimeCase cases[] = {
      {"2.5", true, true, 2500, "", "2.500"},
      {"5", true, true, 5000, "", "5.000"},
      {"0", true, true, 0, "", "0.000"},
      {"5.001", true, false, 0, "ST_OUT_OF_RANGE\n(0.000 \u00F7 5.000)", "1.000"},
      {"-1", true, false, 0, "ST_OUT_OF_RANGE\n(0.000 \u00F7 5.000)", "1.000"},
      {"-", true, false, 0, "ST_OUT_OF_RANGE\n(0.000 \u00F7 5.000)", "1.000"},
      {"1", true, false, 0, "", "1.000"},  // the time it has
      {"3", false, false, 0, "", "1.000"},  // cancelled
      {"", true, false, 0, "", "1.000"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.input);
    page = make();
    dev.setState(12, 2);
    mode(2, 0x100);
    dev.setData(84, at(9, 2), 1000);
    enterRunning();
    QvxMessageBox::clearRequests();
    QvxKeyboard::clearRequests();
    answerKeyboard(QString::fromUtf8(c.input), c.ok);
    w<mwAdvValue>("ZeroingTime")->functBtn()->click();
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, "ST_ZEROINGTIME");
    EXPECT_EQ(QvxKeyboard::requests()[0].initialText, "1.000");
    // The keyboard pointer is cleared once the answer is handled.
    EXPECT_EQ(page->keyboard(), nullptr);
    if (c.writes) {
      EXPECT_EQ(dev.sent, QStringList({cmd(52, at(9, 2), static_cast<std::uint32_t>(c.value)), QStringLiteral("R23")}));
      EXPECT_EQ(page->zeroingTime(), c.value);
    } else {
      EXPECT_TRUE(dev.sent.isEmpty());
    }
    EXPECT_EQ(timeShown(), c.shown);
    if (*c.box) {
      ASSERT_EQ(boxes.texts().size(), 1);
      EXPECT_EQ(boxes.texts()[0], QString::fromUtf8(c.box));
    } else {
      EXPECT_TRUE(boxes.boxes().isEmpty());
    }
  }
}

// The first leave only stops the noise cycle. After a zeroing the store R23 comes before the stop,
// and storeNeeded() is cleared so a later visit stores nothing. In automatic mode there is no
// stop, and leaving a page that is not running sends nothing.
TEST_F(ZeroTest, LeavingStoresOnceAfterAZeroingStopsTheCycleInManualModeOnly) {
  enterRunning();
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList{noiseStop(2)});

  ASSERT_TRUE(page->enterDash());
  button("ZeroBtn")->click();
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList({QStringLiteral("R23"), noiseStop(2)}));
  EXPECT_FALSE(page->storeNeeded());
  // A later visit without a zeroing stores nothing.
  ASSERT_TRUE(page->enterDash());
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList{noiseStop(2)});

  // Automatic mode: no cycle to stop.
  dev.setState(11);
  ASSERT_TRUE(page->enterDash());
  button("UnZeroBtn")->click();
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList{QStringLiteral("R23")});
  // A page that is not running sends nothing.
  dev.clear();
  page->leaveDash();
  EXPECT_TRUE(dev.sent.isEmpty());
}

// A command the server did not take (20: ring full or no server) or a store
// it reports failed (14) is told with its code, and the page shows the
// zeroing and the zeroing time as the device holds them, in manual mode too
// (where it otherwise trusts its own copy).
TEST_F(ZeroTest, ACommandOrStoreTheServerRefusesIsToldAndTheDevicesStateShown) {
  const struct {
    const char* what;
    std::uint32_t deviceZero;  // item 121 of the set
    const char* press;         // "ZeroBtn", "UnZeroBtn"
    int code;                  // the command that fails
    std::tuple<bool, bool, bool> after;
    const char* box;
  } cases[] = {
      {"zeroing not taken, device not zeroed", kNotZeroed, "ZeroBtn", 122, {true, false, true}, "ST_ZEROING_FAIL"},
      {"zeroing not taken, device zeroed", 25000, "ZeroBtn", 122, {true, true, true}, "ST_ZEROING_FAIL"},
      {"unzeroing not taken, device zeroed", 25000, "UnZeroBtn", 123, {true, true, true}, "ST_UNZEROING_FAIL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    page = make(c.deviceZero);
    dev.setData(121, at(0, 0), c.deviceZero);
    enterRunning();
    QvxMessageBox::clearRequests();
    // The fake device answers this command with 20, the server's code for a command it did not
    // take.
    dev.commandResults[c.code] = 20;
    button(c.press)->click();
    EXPECT_EQ(dev.commandsOf(c.code).size(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, c.box);
    EXPECT_EQ(boxes.boxes()[0].code, "20");
    EXPECT_EQ(boxes.boxes()[0].boxType, int(QvxMessageBox::Error));
    // The page takes the device's item 121 as its status, so a refused zeroing neither asks for a
    // store nor changes the controls, even after a refresh.
    EXPECT_EQ(page->zeroStatus(), c.deviceZero);
    EXPECT_FALSE(page->storeNeeded());
    EXPECT_EQ(controls(), c.after);
    page->onTimerZero();
    EXPECT_EQ(controls(), c.after);
    // Nothing to store on leaving.
    dev.clear();
    page->leaveDash();
    EXPECT_FALSE(dev.sent.contains(QStringLiteral("R23")));
    dev.commandResults.clear();
  }

  // The zeroing time: its write not taken, or the store failed.
  const struct {
    const char* what;
    int command52;
    int request23;
    bool stores;
    const char* box;
    int code;
  } times[] = {
      {"time not taken", 20, 0, false, "ST_ZEROINGTIME_FAIL", 20},
      {"store failed", 0, 14, true, "ST_ZEROING_STORE_FAIL", 14},
  };
  for (const auto& c : times) {
    SCOPED_TRACE(c.what);
    page = make();
    enterRunning();
    QvxMessageBox::clearRequests();
    dev.commandResults[52] = static_cast<std::uint32_t>(c.command52);
    dev.requestResults[23] = static_cast<std::uint32_t>(c.request23);
    answerKeyboard(QStringLiteral("2.5"));
    w<mwAdvValue>("ZeroingTime")->functBtn()->click();
    EXPECT_EQ(dev.commandsOf(52).size(), 1);
    EXPECT_EQ(dev.sent.contains(QStringLiteral("R23")), c.stores);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, c.box);
    EXPECT_EQ(boxes.boxes()[0].code, QString::number(c.code));
    // The time the device holds, read after a fresh latch.
    EXPECT_EQ(dev.sent.last(), QStringLiteral("R19"));
    EXPECT_EQ(page->zeroingTime(), 1000);
    EXPECT_EQ(timeShown(), "1.000");
    dev.commandResults.clear();
    dev.requestResults.clear();
  }
}

// A failed store on leaving is told, but the noise cycle is still stopped after it.
TEST_F(ZeroTest, AStoreOnLeavingTheServerReportsFailedIsTold) {
  enterRunning();
  button("ZeroBtn")->click();
  dev.requestResults[23] = 14;
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList({QStringLiteral("R23"), noiseStop(2)}));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "ST_ZEROING_STORE_FAIL");
  EXPECT_EQ(boxes.boxes()[0].code, "14");
}

// The responder leaves the page while the keyboard is open. The page must drop its keyboard
// pointer and stop, and the cancelled answer writes nothing.
TEST_F(ZeroTest, LeavingWhileTheKeyboardIsOpenClosesIt) {
  enterRunning();
  bool wasOpen = false;
  QvxKeyboard::setResponder([&](const QvxKeyboardRequest&) {
    wasOpen = page->keyboard() != nullptr;
    page->leaveDash();
    return QvxKeyboardAnswer{QString(), false};
  });
  w<mwAdvValue>("ZeroingTime")->functBtn()->click();
  EXPECT_TRUE(wasOpen);
  EXPECT_EQ(page->keyboard(), nullptr);
  EXPECT_FALSE(page->isRunning());
  EXPECT_EQ(dev.sent, QStringList{noiseStop(2)});
}

// With zeroing off, re-entry only latches to read the mode, then refuses without starting the
// cycle.
TEST_F(ZeroTest, ReEntryWithZeroingOffStartsNothing) {
  enterRunning();
  page->leaveDash();
  mode(0, 0);
  dev.clear();
  EXPECT_FALSE(page->enterDash());
  EXPECT_EQ(dev.sent, QStringList{QStringLiteral("R19")});
  EXPECT_FALSE(page->isRunning());
}

// Readiness follows the device state: not ready in 11, and the cycle starts once the state turns
// 12. With setup 4 the restart is refused, so start is followed by stop, the alarm is shown and
// the timer halts while the page stays running with no value.
TEST_F(ZeroTest, TheCycleFollowsTheDeviceState) {
  dev.setState(11);
  enterRunning();
  EXPECT_FALSE(page->ready());
  dev.setState(12);
  page->onTimerZero();
  EXPECT_TRUE(page->ready());
  EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(2)});

  // A refused restart: the alarm, the timer stops, the page stays active
  // and shows no value.
  dev.setState(11);
  page->onTimerZero();
  dev.setState(12);
  dev.setSetup(4);
  dev.clear();
  page->onTimerZero();
  EXPECT_EQ(dev.commandsOf(24), QStringList({noiseStart(2), noiseStop(2)}));
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("ST_NOISE_FAIL")});
  EXPECT_FALSE(page->pageTimer()->isActive());
  EXPECT_TRUE(page->isRunning());
  EXPECT_EQ(valueShown(), " INV ");
}

// A refused start is followed by a stop, and entry fails.
TEST_F(ZeroTest, EntryFailsWhenTheCycleIsRefused) {
  dev.commandResults[24] = 14;
  EXPECT_FALSE(page->enterDash());
  EXPECT_EQ(dev.commandsOf(24), QStringList({noiseStart(2), noiseStop(2)}));
  EXPECT_FALSE(page->isRunning());
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("ST_NOISE_FAIL")});
}

// No form is loaded, so every entry point must cope with absent widgets.
TEST_F(ZeroTest, AFormWithoutTheWidgetsStillRuns) {
  auto bare = std::make_unique<r7ktDashZero>(0, kNotZeroed, nullptr);
  ASSERT_TRUE(bare->enterDash());
  bare->onTimerZero();
  bare->zeroingPhy();
  bare->unzeroingPhy();
  bare->leaveDash();
}

// Destruction only traces the two destructors, in class-then-base order, and sends nothing, even
// for a page that is running.
TEST_F(ZeroTest, DestructorTracesTheClassThenTheBaseAndSendsNothing) {
  for (bool entered : {false, true}) {
    SCOPED_TRACE(entered ? "running" : "never entered");
    page = make();
    if (entered) enterRunning();
    dev.clear();
    dashtest::DebugLines lines;
    page.reset();
    EXPECT_EQ(dashtest::DebugLines::lines(),
              QStringList({QStringLiteral("~r7ktDashZero"), QStringLiteral("~DashboardViewer")}));
    EXPECT_TRUE(dev.sent.isEmpty());
  }
}

}  // namespace
