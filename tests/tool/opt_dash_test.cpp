// The options pages of the scope dashboard (time base) and of the
// trial-weight balancing dashboard (zero position, two start options): what
// they show for the values the settings file may hold, what the
// controller's list marks, what a touch or a list choice stores, and that
// none of it touches Home, Back, the changes-pending flag or the OK/Cancel
// bar.
#include <QMessageLogContext>
#include <QStringList>

#include "modeloptions.h"
#include "modelvalue.h"
#include "opt_support.h"
#include "proglayout.h"
#include "r7ktparamdash.h"
#include "r7ktparamdashbalp.h"

using namespace opttest;

namespace {

// ---- scope dashboard options: the time base --------------------------------

class TimeBasePage : public OptionsFixture {};

// Pairs a value of grap/tbaseAE1 with the time-base text the page should show for it.
struct TimeBaseCase {
  const char* what;
  QVariant stored;  // invalid: the key is missing
  const char* shown;
};

// Stored values 0 to 4 show 0.100, 0.200, 0.500, 1.000 and 2.000 s/div. Missing and non-numeric
// text show 0.100. Out-of-range numbers such as 5, 9 and -1 show 0.500, and the text "3" is read
// as the number 3.
TEST_F(TimeBasePage, ShowsTheStoredTimeBase) {
  const TimeBaseCase cases[] = {
      {"missing", QVariant(), "0.100 s/div"},
      {"0", QVariant(0), "0.100 s/div"},
      {"1", QVariant(1), "0.200 s/div"},
      {"2", QVariant(2), "0.500 s/div"},
      {"3", QVariant(3), "1.000 s/div"},
      {"4", QVariant(4), "2.000 s/div"},
      {"5, past the table", QVariant(5), "0.500 s/div"},
      {"9", QVariant(9), "0.500 s/div"},
      {"-1", QVariant(-1), "0.500 s/div"},
      {"text \"3\"", QVariant(QStringLiteral("3")), "1.000 s/div"},
      {"text that is no number", QVariant(QStringLiteral("slow")), "0.100 s/div"},
  };
  for (const TimeBaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Only this key is removed, so each case differs from the previous one in nothing else.
    if (c.stored.isValid())
      store("grap/tbaseAE1", c.stored);
    else
      SettingsXml(settingsFilePath()).remove("grap/tbaseAE1");
    // The value is read at construction; there is no enterParam call here.
    r7ktParamDash page(true, false, 0, nullptr);
    ModelValue* m = page.valueModel();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->text(0), "XT_TIMEBASE");
    EXPECT_EQ(m->value(0), c.shown);
    EXPECT_EQ(m->type(0), 1);
    EXPECT_TRUE(m->isEditEnabled(0));
  }
}

// The page is built with the pending flag set. Each list choice stores the row number as an Int at
// once, so a reader opened before the choice already sees it.
TEST_F(TimeBasePage, AChoiceIsStoredAsItsRowAndShownAtOnce) {
  store("grap/tbaseAE1", 1);
  r7ktParamDash page(true, true, 0, nullptr);
  HeaderRequests header;
  header.attach(&page);
  // A reader that is open before the change sees it.
  SettingsXml reader(settingsFilePath());
  // Row 3 is chosen twice to show that a repeated choice is stored and shown the same way again.
  for (int row : {4, 0, 3, 3}) {
    page.TBaseListMenuChange(listRow(row));
    EXPECT_EQ(reader.value("grap/tbaseAE1"), QVariant(row));
    EXPECT_EQ(reader.value("grap/tbaseAE1").type(), QVariant::Int);
    EXPECT_EQ(page.valueModel()->value(0), r7ktParamDash::timeBaseText(row));
    EXPECT_EQ(page.timeBaseIndex(), std::uint32_t(row));
  }
  // Nothing of the page's edit state moves.
  EXPECT_TRUE(page.isEditable());
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_TRUE(header.back.isEmpty());
  EXPECT_FALSE(page.layout()->okcancIsVisible());
}

// An invalid index and listRow(5, 6) store nothing, so the stored 3 and its 1.000 s/div text stay.
TEST_F(TimeBasePage, OnlyARowOfTheListIsStored) {
  store("grap/tbaseAE1", 3);
  r7ktParamDash page(true, false, 0, nullptr);
  page.TBaseListMenuChange(QModelIndex());
  page.TBaseListMenuChange(listRow(5, 6));
  EXPECT_EQ(stored("grap/tbaseAE1"), QVariant(3));
  EXPECT_EQ(page.valueModel()->value(0), "1.000 s/div");
}

// Touches on the label, unit, text and value columns emit nothing. One touch on ColAction emits
// the list request once and stores nothing, so the key stays missing.
TEST_F(TimeBasePage, OnlyTheValueColumnAsksForTheList) {
  r7ktParamDash page(true, false, 0, nullptr);
  SignalCount asked(&page, &r7ktParamDash::TBaseListMenuSIGN);
  for (int column : {ModelValue::ColLabel, ModelValue::ColUnit, ModelValue::ColText, ModelValue::ColValue})
    page.layout()->clickCell(0, column);
  EXPECT_EQ(asked.count(), 0);
  ASSERT_TRUE(page.layout()->clickCell(0, ModelValue::ColAction));
  EXPECT_EQ(asked.count(), 1);
  EXPECT_FALSE(stored("grap/tbaseAE1").isValid());

  // Built read-only, the row takes no touch.
  r7ktParamDash readOnly(false, false, 0, nullptr);
  SignalCount notAsked(&readOnly, &r7ktParamDash::TBaseListMenuSIGN);
  // Built read-only, the row reports that editing is off, and a ColAction touch emits no request.
  EXPECT_FALSE(readOnly.valueModel()->isEditEnabled(0));
  readOnly.layout()->clickCell(0, ModelValue::ColAction);
  EXPECT_EQ(notAsked.count(), 0);
}

// A value stored after construction is not shown until enterParam re-reads the file. leaveParam
// without the pending flag sends no header request and the page is not editable.
TEST_F(TimeBasePage, EnteringShowsWhatTheScopeStoredMeanwhile) {
  store("grap/tbaseAE1", 1);
  r7ktParamDash page(true, false, 0, nullptr);
  HeaderRequests header;
  header.attach(&page);
  store("grap/tbaseAE1", 4);
  EXPECT_EQ(page.valueModel()->value(0), "0.200 s/div");
  page.enterParam();
  EXPECT_EQ(page.valueModel()->value(0), "2.000 s/div");
  page.leaveParam();
  EXPECT_TRUE(header.back.isEmpty());
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_FALSE(page.isEditable());
}

// ---- trial-weight dashboard options ------------------------------------------

class BalancingPage : public OptionsFixture {};

// Pairs a value of balp/goniozero with whether the zero should show at the right.
struct ZeroCase {
  const char* what;
  QVariant stored;
  bool right;
};

// The match is case-sensitive and exact: "Right", "RIGHT", a trailing blank, empty text and a
// missing key all show ST_UP. The static zeroAtRight must agree with what the page shows.
TEST_F(BalancingPage, OnlyTheExactTextRightPutsTheZeroAtTheRight) {
  const ZeroCase cases[] = {
      {"missing", QVariant(), false},
      {"up", QVariant(QStringLiteral("up")), false},
      {"right", QVariant(QStringLiteral("right")), true},
      {"Right", QVariant(QStringLiteral("Right")), false},
      {"RIGHT", QVariant(QStringLiteral("RIGHT")), false},
      {"right with a blank", QVariant(QStringLiteral("right ")), false},
      {"left", QVariant(QStringLiteral("left")), false},
      {"empty", QVariant(QString("")), false},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored.isValid())
      store("balp/goniozero", c.stored);
    else
      SettingsXml(settingsFilePath()).remove("balp/goniozero");
    r7ktParamDashBalp page(true, false, 0, nullptr);
    ModelOptions* m = page.optionsModel();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->label(0), "XT_SCALE_ZERO_POSITION");
    EXPECT_EQ(m->value(0), c.right ? "ST_RIGHT" : "ST_UP");
    EXPECT_EQ(m->type(0), ModelOptions::TypeChoice);
    EXPECT_EQ(r7ktParamDashBalp::zeroAtRight(c.stored.toString()), c.right);
  }
}

// Bools, the texts "true"/"false" and the numbers 0/1 are all read as switches, and a missing key
// means off.
TEST_F(BalancingPage, StartOptionsShowTheStoredSwitches) {
  struct Case {
    const char* what;
    QVariant start3, rebal;
    bool start3On, rebalOn;
  } cases[] = {
      {"missing", QVariant(), QVariant(), false, false},
      {"true, false", QVariant(true), QVariant(false), true, false},
      {"false, true", QVariant(false), QVariant(true), false, true},
      {"as texts", QVariant(QStringLiteral("true")), QVariant(QStringLiteral("false")), true, false},
      {"as numbers", QVariant(0), QVariant(1), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(settingsFilePath());
    if (c.start3.isValid()) store("balp/start3DisabledBelowL1", c.start3);
    if (c.rebal.isValid()) store("balp/rebalDisabledBelowL2", c.rebal);
    r7ktParamDashBalp page(true, false, 0, nullptr);
    ModelOptions* m = page.optionsModel();
    // Rows 1 and 2 show fixed texts in their value column; only their checked state comes from the
    // file.
    EXPECT_EQ(m->label(1), "ST_START 3");
    EXPECT_EQ(m->value(1), "XT_DISABLED_BELOW_L1");
    EXPECT_EQ(m->type(1), ModelOptions::TypeOnOff);
    EXPECT_EQ(m->isChecked(1), c.start3On);
    EXPECT_EQ(m->label(2), "XT_UPDATE_BALANCING");
    EXPECT_EQ(m->value(2), "XT_DISABLED_BELOW_L2");
    EXPECT_EQ(m->type(2), ModelOptions::TypeOnOff);
    EXPECT_EQ(m->isChecked(2), c.rebalOn);
  }
}

// Each touch stores a Bool, unlike the client page, which stores Ints.
TEST_F(BalancingPage, ATouchSwitchesTheStoredOptionAndItsMarkAtOnce) {
  struct Case {
    int row;
    const char* key;
  } cases[] = {{1, "balp/start3DisabledBelowL1"}, {2, "balp/rebalDisabledBelowL2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QFile::remove(settingsFilePath());
    r7ktParamDashBalp page(true, false, 0, nullptr);
    ModelOptions* m = page.optionsModel();
    // Missing: off; the first touch turns it on.
    ASSERT_TRUE(page.layout()->clickCell(c.row, ModelOptions::ColAction));
    EXPECT_EQ(stored(c.key), QVariant(true));
    EXPECT_EQ(stored(c.key).type(), QVariant::Bool);
    EXPECT_TRUE(m->isChecked(c.row));
    ASSERT_TRUE(page.layout()->clickCell(c.row, ModelOptions::ColAction));
    EXPECT_EQ(stored(c.key), QVariant(false));
    EXPECT_FALSE(m->isChecked(c.row));
    // The switch follows the file, not the mark: another writer set it on
    // meanwhile, so the touch turns it off.
    store(c.key, true);
    ASSERT_TRUE(page.layout()->clickCell(c.row, ModelOptions::ColAction));
    EXPECT_EQ(stored(c.key), QVariant(false));
    EXPECT_FALSE(m->isChecked(c.row));
    // The other option stays as it was.
    const char* other = c.row == 1 ? "balp/rebalDisabledBelowL2" : "balp/start3DisabledBelowL1";
    // The other start option is never created; a touch writes only its own key.
    EXPECT_FALSE(stored(other).isValid());
  }
}

// Only ColAction acts. On row 0 it emits the zero-position list request, and on no row does a
// touch write any of the three keys.
TEST_F(BalancingPage, TouchesOutsideTheValueColumnAndOnTheZeroRowStoreNothing) {
  r7ktParamDashBalp page(true, false, 0, nullptr);
  SignalCount asked(&page, &r7ktParamDashBalp::GonioZeroPosListMenuSIGN);
  for (int row : {0, 1, 2})
    for (int column : {ModelOptions::ColLabel, ModelOptions::ColSecond, ModelOptions::ColValue})
      page.layout()->clickCell(row, column);
  EXPECT_EQ(asked.count(), 0);
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(asked.count(), 1);
  // No defaults are written either: all three keys stay missing.
  for (const char* key : {"balp/goniozero", "balp/start3DisabledBelowL1", "balp/rebalDisabledBelowL2"})
    EXPECT_FALSE(stored(key).isValid()) << key;

  // Built read-only, no row takes a touch.
  r7ktParamDashBalp readOnly(false, false, 0, nullptr);
  SignalCount notAsked(&readOnly, &r7ktParamDashBalp::GonioZeroPosListMenuSIGN);
  // Built read-only, a ColAction touch on any row emits nothing and stores nothing.
  for (int row : {0, 1, 2}) readOnly.layout()->clickCell(row, ModelOptions::ColAction);
  EXPECT_EQ(notAsked.count(), 0);
  EXPECT_FALSE(stored("balp/start3DisabledBelowL1").isValid());
}

TEST_F(BalancingPage, AZeroPositionChoiceStoresItsTextAndShowsIt) {
  store("balp/goniozero", QStringLiteral("Right"));
  r7ktParamDashBalp page(true, true, 0, nullptr);
  HeaderRequests header;
  header.attach(&page);
  const struct {
    int row;
    const char* text;
  } choices[] = {{1, "right"}, {1, "right"}, {0, "up"}, {1, "right"}, {4, "up"}, {-1, "up"}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.row);
    page.GonioZeroPosListMenuChange(c.row < 0 ? QModelIndex() : listRow(c.row));
    EXPECT_EQ(stored("balp/goniozero"), QVariant(QString(c.text)));
    // The zero position is stored as text, not as a row number like the time base.
    EXPECT_EQ(stored("balp/goniozero").type(), QVariant::String);
    EXPECT_EQ(page.optionsModel()->value(0), QString(c.text) == "right" ? "ST_RIGHT" : "ST_UP");
  }
  // This touch switches start3; with the pending flag set, neither it nor enter/leave changes
  // editability or sends a header request.
  page.layout()->clickCell(1, ModelOptions::ColAction);
  page.enterParam();
  page.leaveParam();
  EXPECT_TRUE(page.isEditable());
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_TRUE(header.back.isEmpty());
  EXPECT_FALSE(page.layout()->okcancIsVisible());
}

// ---- teardown ------------------------------------------------------------------

QStringList* g_traces = nullptr;
// Keeps only debug messages that begin with '~', as "message|category|file". Nothing is kept while
// g_traces is null.
void collectTraces(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (g_traces && type == QtDebugMsg && msg.startsWith('~'))
    *g_traces << QStringLiteral("%1|%2|%3").arg(msg, QString::fromLatin1(ctx.category), QString::fromLatin1(ctx.file));
}

// Each delete yields two traces: the class's own and then ParamViewer's, in C++ destructor order,
// derived before base.
TEST_F(TimeBasePage, DestructorsTraceTheClassThenTheBase) {
  QStringList traces;
  g_traces = &traces;
  // The handler is installed only around the two deletes and the previous one is restored.
  // g_traces is then cleared so that later messages never write into this local list.
  QtMessageHandler previous = qInstallMessageHandler(collectTraces);
  delete new r7ktParamDash(true, false, 0, nullptr);
  delete new r7ktParamDashBalp(true, false, 0, nullptr);
  qInstallMessageHandler(previous);
  g_traces = nullptr;
  ASSERT_EQ(traces.size(), 4);
  EXPECT_TRUE(traces[0].startsWith("~r7ktParamDash|default|setparam/r7ktparamdash.h")) << traces[0].toStdString();
  EXPECT_TRUE(traces[1].startsWith("~ParamViewer|default|")) << traces[1].toStdString();
  EXPECT_TRUE(traces[2].startsWith("~r7ktParamDashBalp|default|setparam/r7ktparamdashbalp.h"))
      << traces[2].toStdString();
  EXPECT_TRUE(traces[3].startsWith("~ParamViewer|default|")) << traces[3].toStdString();
}

}  // namespace
