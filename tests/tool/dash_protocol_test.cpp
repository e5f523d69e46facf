// The cycle protocol every dashboard shares, on the manual balancing page
// (cycle 4, setup status 2 awaited): entry in and outside manual mode, the
// wait for the setup status, the failure path, re-entry, leaving; reads
// that fail; forms that lack widgets; and the pages' teardown.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "clickabledynamiclabel.h"
#include "dash_support.h"
#include "mwadvvalue.h"
#include "mwmotorctrl.h"
#include "r7ktdashae.h"
#include "r7ktdashbala.h"
#include "r7ktdashbalm.h"
#include "r7ktdashcurr.h"
#include "r7ktdashhome.h"
#include "r7ktdashspec.h"
#include "r7ktdashsurv.h"
#include "r7ktdashtemp.h"
#include "r7ktdashvolt.h"
#include "widgetutils.h"

using namespace dashtest;

namespace {

// Fixture for the balancing-manual page, with its form loaded but not entered. Members are
// destroyed in reverse order, so the page goes first, while the fake device is still installed and
// answering.
class DashProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // Status 0x10 is the good state 1 by the rules test. The value is in thousandths and shows at
    // two decimals, so 1234 appears as "1.23".
    dev.setMeas(4, 0x10, 1234);
    // 0x12 carries the measured bit 0x02 plus 0x10, so the speed state is 1. 1500000 appears as
    // "1500".
    dev.setMeas(0, 0x12, 1500000);
    dev.setData(63, 0x0300, 4);  // vibration in mm/s
    page = pageWithForm<r7ktDashBalm>("wb_balm.ui");
  }
  // Returns null when the form lacks the widget or it is not an mwAdvValue. textOf and stateOf
  // dereference it, so use them only with names the form holds.
  mwAdvValue* value(const char* name) { return qobject_cast<mwAdvValue*>(page->pageWidget(name)); }
  QString textOf(const char* name) { return value(name)->advValue()->valueText(); }
  int stateOf(const char* name) { return value(name)->advValue()->statusValue(); }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashBalm> page;
};

TEST_F(DashProtocol, OutsideManualModeNothingIsBoundOrSent) {
  // The fake starts in manual mode (state 12). State 11 makes entry refuse before any request,
  // command or timer, so the page is not bound yet.
  dev.setState(11);
  EXPECT_FALSE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(page->pageTimer(), nullptr);
  EXPECT_FALSE(page->isRunning());
  EXPECT_EQ(textOf("VibValue"), QString());

  // A later entry in manual mode binds and starts.
  dev.setState(12);
  // Status 2 is set beforehand, so the start is confirmed on the first read. Binding sends request
  // R19 ahead of the cycle start.
  dev.setSetup(2);
  EXPECT_TRUE(page->enterDash());
  EXPECT_EQ(dev.sent, (QStringList{"R19", cycleStart(4)}));
  EXPECT_NE(page->pageTimer(), nullptr);
}

TEST_F(DashProtocol, SetupStatusAfter30msStartsTheRefresh) {
  // `since` is the fake's clock minus startedAt, which command 24 with flag 1 sets. So the status
  // turns 2 thirty simulated milliseconds after the start command itself.
  dev.setSetupAfterStart([](std::uint32_t since) { return since >= 30 ? 2u : 0u; });
  EXPECT_TRUE(page->enterDash());
  // commands() drops the R19 request that sent still holds.
  EXPECT_EQ(dev.commands(), QStringList{cycleStart(4)});
  // The clock advances only in sleepMs. The bounds accept ending at the 30 ms mark plus at most
  // one more 10 ms poll.
  EXPECT_GE(dev.now - dev.startedAt, 30u);
  EXPECT_LT(dev.now - dev.startedAt, 50u);
  // Polled every 10 ms.
  for (std::uint32_t s : dev.sleeps) EXPECT_EQ(s, 10u);
  // Refreshed once at once, then every 100 ms.
  EXPECT_EQ(textOf("VibValue"), "1.23");
  EXPECT_EQ(stateOf("VibValue"), 1);
  EXPECT_EQ(textOf("RpmValue"), "1500");
  EXPECT_EQ(stateOf("RpmValue"), 1);
  // ASSERT, because the checks below dereference the timer.
  ASSERT_NE(page->pageTimer(), nullptr);
  EXPECT_TRUE(page->pageTimer()->isActive());
  EXPECT_EQ(page->pageTimer()->interval(), 100);
  EXPECT_TRUE(page->isRunning());
  // No alarm box appears on a confirmed start.
  EXPECT_TRUE(boxes.boxes().isEmpty());
  // The unit icons: mm/s for unit 4, the speed icon.
  EXPECT_EQ(value("VibValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(4, 3, 0));
  // The speed value uses the same icon arguments as the spectrum page's rpm unit.
  EXPECT_EQ(value("RpmValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(30, 0, 0));
  EXPECT_EQ(value("VibValue")->labelPos(), 5);
  EXPECT_FALSE(value("VibValue")->isFunctBtnVisible());
}

// What a start does with every answer the device may give.
TEST_F(DashProtocol, StartOutcomes) {
  // commandResult is what the fake returns for command 24. setup is status 112 held from the start
  // on. minWaitMs is the least simulated time entry must take. A status stuck at 0 is awaited for
  // 2 s and then accepted. Any other nonzero status, or any nonzero command result, fails.
  struct Case {
    const char* what;
    std::uint32_t commandResult;
    std::uint32_t setup;  // from the start on
    bool runs;
    std::uint32_t minWaitMs;
  } cases[] = {
      {"expected status", 0, 2, true, 0},
      {"status stays 0 for 2 s", 0, 0, true, 2000},
      {"other status", 0, 5, false, 0},
      {"status 1 is not the expected one", 0, 1, false, 0},
      {"command time-out", 14, 2, false, 0},
      {"ring full", 20, 2, false, 0},
      {"command failed", 22, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh page per case, so no running state carries over. The old page is deleted here while
    // dev is still installed.
    page = pageWithForm<r7ktDashBalm>("wb_balm.ui");
    // clear() keeps commandResults, setup and the clock, so the next two lines set both inputs
    // each time.
    dev.clear();
    QvxMessageBox::clearRequests();
    dev.commandResults[24] = c.commandResult;
    dev.setSetup(c.setup);
    // Only the fake's sleeps move now, so the difference is the simulated wait.
    const std::uint32_t t0 = dev.now;
    EXPECT_EQ(page->enterDash(), c.runs);
    EXPECT_GE(dev.now - t0, c.minWaitMs);
    EXPECT_EQ(page->isRunning(), c.runs);
    if (c.runs) {
      EXPECT_EQ(dev.commands(), QStringList{cycleStart(4)});
      EXPECT_TRUE(boxes.boxes().isEmpty());
      EXPECT_TRUE(page->pageTimer()->isActive());
    } else {
      // Exactly one stop with the start's words, one alarm box, no timer.
      EXPECT_EQ(dev.commands(), (QStringList{cycleStart(4), cycleStop(4)}));
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].text, "ST_BALANCE_FAIL");
      EXPECT_EQ(boxes.boxes()[0].boxType, QvxMessageBox::Error);
      EXPECT_EQ(boxes.boxes()[0].code, "");
      // A failed start still binds, so the timer exists but stays stopped.
      EXPECT_FALSE(page->pageTimer()->isActive());
    }
  }
}

// The pages whose cycle needs no setup status take the command's result as
// the verdict: no wait after the start.
TEST(DashCycles, ServicePagesStartTheirCycleOnTheCommandsResult) {
  // make builds the page behind a base pointer. cycle is the number in command 24's first word.
  // failText is the box text when the start fails.
  struct Case {
    const char* cls;
    std::function<r7ktDashBase*()> make;
    const char* form;
    int cycle;
    const char* failText;
  } cases[] = {
      {"volt", [] { return new r7ktDashVolt; }, "wb_volt.ui", 1, "ST_VOLTAGE_FAIL"},
      {"curr", [] { return new r7ktDashCurr; }, "wb_curr.ui", 2, "ST_CURRENT_FAIL"},
      {"temp", [] { return new r7ktDashTemp; }, "wb_temp.ui", 3, "ST_TEMPCYCLE_FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    FakeDashDevice dev;
    BoxAnswerer boxes;
    std::unique_ptr<r7ktDashBase> page(c.make());
    // Loaded through pageViewer, because pageWithForm needs the concrete type.
    ASSERT_TRUE(page->pageViewer()->loadPage(formPath(c.form)));

    dev.setState(11);
    EXPECT_FALSE(page->enterDash());
    EXPECT_TRUE(dev.sent.isEmpty());

    dev.setState(12);
    // Result 22 fails at once, whatever the setup status: one stop, one box.
    dev.commandResults[24] = 22;
    EXPECT_FALSE(page->enterDash());
    EXPECT_EQ(dev.commands(), (QStringList{cycleStart(c.cycle), cycleStop(c.cycle)}));
    EXPECT_EQ(boxes.texts(), QStringList{c.failText});
    EXPECT_FALSE(page->isRunning());

    dev.clear();
    dev.commandResults[24] = 0;
    // On the balancing page a status stuck at 0 costs a 2 s wait polled every 10 ms. So the
    // absence of any 10 ms sleep shows these pages do not poll.
    dev.setSetup(0);  // never reported: no wait for it
    EXPECT_TRUE(page->enterDash());
    EXPECT_EQ(dev.commands(), QStringList{cycleStart(c.cycle)});
    EXPECT_FALSE(dev.sleeps.contains(10u));
    EXPECT_TRUE(page->pageTimer()->isActive());

    dev.clear();
    // Leaving a running cycle sends the stop (flag 0) for that page's cycle number.
    page->leaveDash();
    EXPECT_EQ(dev.commands(), QStringList{cycleStop(c.cycle)});
  }
}

TEST_F(DashProtocol, AFailedStartIsTriedAgainOnTheNextEntryWithoutBindingAgain) {
  // Status 5 fails the start, but the page is already bound: R19 was sent and the timer created.
  dev.setSetup(5);
  EXPECT_FALSE(page->enterDash());
  // Kept to show that the second entry reuses this timer rather than making another.
  QTimer* timer = page->pageTimer();
  dev.clear();
  dev.setSetup(2);
  EXPECT_TRUE(page->enterDash());
  // Compared against sent, not commands(), so it also proves no request is repeated.
  EXPECT_EQ(dev.sent, QStringList{cycleStart(4)});  // no second latch
  EXPECT_EQ(page->pageTimer(), timer);
}

TEST_F(DashProtocol, ReEntryWhileRunningSendsNothing) {
  dev.setSetup(2);
  ASSERT_TRUE(page->enterDash());
  dev.clear();
  // Entry while running still reports success, but no second start goes out.
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
}

TEST_F(DashProtocol, LeavingStopsOnlyARunningCycle) {
  // Before any entry there is no running cycle, so leaving sends nothing.
  page->leaveDash();
  EXPECT_TRUE(dev.sent.isEmpty());

  dev.setSetup(2);
  ASSERT_TRUE(page->enterDash());
  dev.clear();
  page->leaveDash();
  EXPECT_EQ(dev.sent, QStringList{cycleStop(4)});
  EXPECT_FALSE(page->pageTimer()->isActive());
  EXPECT_FALSE(page->isRunning());
  dev.clear();
  // A second leave finds the cycle stopped and sends no further stop.
  page->leaveDash();
  EXPECT_TRUE(dev.sent.isEmpty());

  // Coming back starts again.
  EXPECT_TRUE(page->enterDash());
  // Setup is still 2 from above, so the restart succeeds at once. Only the start is sent, because
  // binding persists across leave.
  EXPECT_EQ(dev.sent, QStringList{cycleStart(4)});
}

TEST_F(DashProtocol, TheTimerRefreshes) {
  dev.setSetup(2);
  ASSERT_TRUE(page->enterDash());
  dev.setMeas(4, 0x20, 2345);
  // invokeMethod by name emits the timer's signal synchronously, so the refresh runs without an
  // event loop. It returns false if no such signal exists.
  ASSERT_TRUE(QMetaObject::invokeMethod(page->pageTimer(), "timeout", Qt::DirectConnection));
  EXPECT_EQ(textOf("VibValue"), "2.35");
  // Status 0x20 is the warning state 2. 2345 thousandths shows as "2.35".
  EXPECT_EQ(stateOf("VibValue"), 2);
}

TEST_F(DashProtocol, UnreadableValuesShowNoValueNotTheLastOne) {
  dev.setSetup(2);
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(textOf("VibValue"), "1.23");
  // Every measValueGet now fails. The page shows " INV " rather than keeping "1.23", with state 4
  // for vibration but 0 for speed.
  dev.measReadable = false;
  page->onTimerBalm();
  EXPECT_EQ(textOf("VibValue"), " INV ");
  EXPECT_EQ(stateOf("VibValue"), 4);
  EXPECT_EQ(textOf("RpmValue"), " INV ");
  EXPECT_EQ(stateOf("RpmValue"), 0);
}

TEST_F(DashProtocol, VibrationUnitOtherThanMmPerSecondShowsMicrometres) {
  // Data item 63 at index 0x0300 now holds 2 instead of 4, which changes the vibration icon
  // arguments to (2, 6, 0).
  dev.setData(63, 0x0300, 2);
  dev.setSetup(2);
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(value("VibValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(2, 6, 0));
}

// A form without some of the widgets a page looks for: the page runs and
// shows what it has.
TEST(DashForms, MissingWidgetsAreSkipped) {
  FakeDashDevice dev;
  BoxAnswerer boxes;
  // Status 2 lets the balancing pages start without the 2 s wait.
  dev.setSetup(2);
  dev.setMeas(4, 0x10, 1000);
  // The directory and the partial form in it are removed when the test ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("partial.ui");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>F</class>"
      "<widget class=\"QWidget\" name=\"F\"><property name=\"geometry\"><rect><x>0</x><y>0</y>"
      "<width>400</width><height>200</height></rect></property>"
      "<widget class=\"mwAdvValue\" name=\"VibValue\"/>"
      "<widget class=\"QLabel\" name=\"MotorCtrl\"/>"  // right name, wrong class
      "</widget></ui>");
  f.close();

  r7ktDashBalm balm;
  ASSERT_TRUE(balm.pageViewer()->loadPage(path));
  EXPECT_TRUE(balm.enterDash());
  balm.onTimerBalm();
  // Must not fail even though MotorCtrl is a QLabel, so the page's lookup by class finds nothing.
  balm.motorcmd_move(true, 1, 0, 1);
  balm.leaveDash();
  // Item 4 holds 1000 from above, shown at two decimals.
  EXPECT_EQ(qobject_cast<mwAdvValue*>(balm.pageWidget("VibValue"))->advValue()->valueText(), "1.00");

  r7ktDashBala bala;
  ASSERT_TRUE(bala.pageViewer()->loadPage(path));
  EXPECT_TRUE(bala.enterDash());
  bala.startstop();
  dev.setSetup(2);
  bala.onTimerBala();
  bala.leaveDash();

  r7ktDashHome home;
  ASSERT_TRUE(home.pageViewer()->loadPage(path));
  EXPECT_TRUE(home.enterDash());
  home.startstop();
  home.onTimerHome();
  home.leaveDash();

  r7ktDashSurv surv;
  // No form is loaded at all, so every widget lookup fails. Entry, refresh and leave must still
  // run.
  EXPECT_TRUE(surv.enterDash());  // no form at all
  surv.onTimerSurv();
  surv.leaveDash();

  // The service pages, with the partial form and without any.
  dev.setMeas(3, 0x10, 1000);
  // With false, no form is loaded and every lookup of these pages fails.
  for (bool withForm : {true, false}) {
    r7ktDashCurr curr;
    r7ktDashVolt volt;
    r7ktDashTemp temp;
    r7ktDashAe ae;
    r7ktDashSpec spec;
    for (r7ktDashBase* p : std::initializer_list<r7ktDashBase*>{&curr, &volt, &temp, &ae, &spec}) {
      SCOPED_TRACE(p->metaObject()->className());
      if (withForm) {
        ASSERT_TRUE(p->pageViewer()->loadPage(path));
      }
      EXPECT_TRUE(p->enterDash());
      // ASSERT, because the invoke also requires each page to have created its timer on entry.
      ASSERT_TRUE(QMetaObject::invokeMethod(p->pageTimer(), "timeout", Qt::DirectConnection));
    }
    curr.motorcmd_move(true, 1, 0, 1);
    volt.motorcmd_move(true, 1, 0, 1);
    spec.FreqRight();
    // Called twice so the frequency unit, and the setting it writes, end where they started.
    spec.FUnitSelect();
    spec.FUnitSelect();
    spec.AccChanged();
    for (r7ktDashBase* p : std::initializer_list<r7ktDashBase*>{&curr, &volt, &temp, &ae, &spec}) p->leaveDash();
    if (withForm) {
      // Item 4's value 1000, as on the balancing page.
      EXPECT_EQ(qobject_cast<mwAdvValue*>(volt.pageWidget("VibValue"))->advValue()->valueText(), "1.00");
    }
  }
}

// Captions come from the forms' text ids.
TEST(DashForms, FormsGiveTheValuesTheirCaptions) {
  FakeDashDevice dev;
  dev.setSetup(2);
  auto page = pageWithForm<r7ktDashBalm>("wb_balm.ui");
  ASSERT_TRUE(page->enterDash());
  // The captions are the forms' text ids as they stand.
  EXPECT_EQ(qobject_cast<mwAdvValue*>(page->pageWidget("VibValue"))->label(), "XT_VIBRATION");
  EXPECT_EQ(qobject_cast<mwAdvValue*>(page->pageWidget("RpmValue"))->label(), "XT_RPM");
  EXPECT_FALSE(qobject_cast<mwMotorCtrl*>(page->pageWidget("MotorCtrl"))->isLabelVisible());
}

// Every form of these pages loads and holds the widgets its page binds.
TEST(DashForms, EveryFormHoldsItsWidgets) {
  struct Case {
    const char* form;
    QStringList names;
  } cases[] = {
      {"wb_balm.ui", {"MotorCtrl", "VibValue", "RpmValue"}},
      {"wb_bala.ui", {"VibValue", "RpmValue", "MotorDisp", "VibBargraph", "StartStop"}},
      {"wb_surv.ui", {"VibValue", "VibBargraph", "RpmValue", "AccValue", "MotorDisp"}},
      {"wb_home.ui", {"VibValue", "RpmValue", "StartStop"}},
      {"wb_curr.ui",
       {"VibValue", "CurrValueMax1", "CurrValueMax2", "CurrValueCur1", "CurrValueCur2", "CurrValueMin1",
        "CurrValueMin2", "MotorCtrl"}},
      {"wb_volt.ui", {"VibValue", "VoltValue", "RPMStatus", "AnalogVolt", "MotorCtrl"}},
      {"wb_temp.ui", {"VibValue", "RpmValue", "TmpValue", "AnalogTmp"}},
      {"wb_ae.ui", {"GapValue", "CrashValue", "GapBargraph", "CrashBargraph"}},
      {"wb_spec.ui", {"RpmValue", "AccValue", "FreqValue", "AccHistogram", "AccHistoVal", "FreqHistoVal"}},
  };
  for (const Case& c : cases) {
    // A bare viewer loads the form, so no page code looks up or binds anything.
    DashboardViewer viewer(0, nullptr);
    ASSERT_TRUE(viewer.pageViewer()->loadPage(formPath(c.form))) << c.form;
    for (const QString& n : c.names) EXPECT_NE(viewer.pageWidget(n), nullptr) << c.form << " " << n.toStdString();
    // Laid out for the page area of the 800x480 panel.
    EXPECT_LE(viewer.pageViewer()->designSize().width(), 800) << c.form;
    // Both bounds apply to the form's design size: at most 800 wide and 300 high.
    EXPECT_LE(viewer.pageViewer()->designSize().height(), 300) << c.form;
  }
}

// Deleting a page writes its class's trace and then the base's; nothing is
// sent, also while its timer runs.
TEST(DashTeardown, DestructorsTraceTheirClassThenTheBase) {
  FakeDashDevice dev;
  // Status 2 makes entered pages start at once, so they are deleted with the cycle running.
  dev.setSetup(2);
  struct Case {
    const char* trace;
    std::function<DashboardViewer*()> make;
    const char* form;
  } cases[] = {
      {"~r7ktDashBalm", [] { return new r7ktDashBalm; }, "wb_balm.ui"},
      {"~r7ktDashBala", [] { return new r7ktDashBala; }, "wb_bala.ui"},
      {"~r7ktDashSurv", [] { return new r7ktDashSurv; }, "wb_surv.ui"},
      {"~r7ktDashHome", [] { return new r7ktDashHome; }, "wb_home.ui"},
      {"~r7ktDashCurr", [] { return new r7ktDashCurr; }, "wb_curr.ui"},
      {"~r7ktDashVolt", [] { return new r7ktDashVolt; }, "wb_volt.ui"},
      {"~r7ktDashTemp", [] { return new r7ktDashTemp; }, "wb_temp.ui"},
      {"~r7ktDashAe", [] { return new r7ktDashAe; }, "wb_ae.ui"},
      {"~r7ktDashSpec", [] { return new r7ktDashSpec; }, "wb_spec.ui"},
  };
  for (const Case& c : cases) {
    for (bool entered : {false, true}) {
      SCOPED_TRACE(std::string(c.trace) + (entered ? " entered" : " never entered"));
      // A raw pointer, so the deletion happens between installing DebugLines and reading its
      // lines.
      DashboardViewer* page = c.make();
      if (entered) {
        ASSERT_TRUE(page->pageViewer()->loadPage(formPath(c.form)));
        ASSERT_TRUE(page->enterDash());
      }
      // findChild finds the timer only once entry has created it as a child of the page. QPointer
      // turns null when the timer is deleted along with the page.
      QPointer<QTimer> timer = page->findChild<QTimer*>();
      EXPECT_EQ(timer != nullptr, entered);
      // Cleared so that only what the deletion sends is checked.
      dev.clear();
      DebugLines lines;
      delete page;
      // Exactly two lines, derived first, as destructors run. No other debug line may appear.
      EXPECT_EQ(DebugLines::lines(), (QStringList{c.trace, "~DashboardViewer"}));
      // Unlike leaveDash, deleting a page that is running its cycle sends no stop.
      EXPECT_TRUE(dev.sent.isEmpty());
      EXPECT_TRUE(timer.isNull());
    }
  }
}

}  // namespace
