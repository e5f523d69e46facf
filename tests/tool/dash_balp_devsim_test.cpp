// The trial-weight page with the tool's controller, the real server and the
// device simulator (a child process with its control input) on loopback:
// the dashboards row that opens it, the device's values and a change made
// while the page runs, the whole procedure to the summary pages and the
// balancing log, and a reset and a store the device does not take.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "dash_support.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "mwadvvalue.h"
#include "mwbalweightproc.h"
#include "mwqvxbutton.h"
#include "prod_header_fixture.h"
#include "proglayout.h"
#include "r7ktbalplog.h"
#include "r7ktdashbalp.h"
#include "r7ktdirector.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"
#include "testenv.h"

using prodtest::spinUntil;

namespace {

class BalpDevsim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(logDir.isValid());
    logFile = logDir.path() + "/logbal.csv";
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    r7ktbalplog::setClock([] { return QDateTime(QDate(2024, 5, 24), QTime(9, 30, 0)); });
    dev = std::make_unique<prodtest::ControlledDevice>(QStringList{
        "--version", "V1.6",                       // data version 6: six trials
        "--field", "RemAct__Hw=0x21",              // balancing head with motors
        "--field", "MeasUnit[3]=4",                // mm/s
        "--field", "WB2WeRefAnglTr[0][0]=60000",   // where the trial weights go
        "--field", "WB2WeRefAnglTr[1][0]=300000",
        "--field", "WB2WeRefAnglTr[0][1]=60000",
        "--field", "WB2WeRefAnglTr[1][1]=240000",
        // The page asks without naming a set: the device answers with the
        // angles stored with the current set (0), here the same positions.
        "--field", "WB2We_Data__Tr[23][0]@0=60000",
        "--field", "WB2We_Data__Tr[24][0]@0=300000",
        "--field", "WB2We_Data__Tr[23][1]@0=60000",
        "--field", "WB2We_Data__Tr[24][1]@0=240000",
        "--field", "Control_X[3][0]=1500",          // L1, L2 of set 0
        "--field", "Control_X[3][1]=4500",
        "--measure", "0=18:1500000", "--measure", "4=16:7340", "--measure", "5=16:123400"});
    ASSERT_TRUE(dev->started());
    {
      SettingsXml settings(settingsFilePath());
      settings.setValue("link/connMode", 1);
      settings.setValue("link/communicationIpAddr", dev->address());
      settings.setValue("balancinglog/logEnab", true);
      settings.setValue("balancinglog/logFile", logFile);
    }
    ASSERT_TRUE(userLevelLogin(3, menutest::kServiceCode));
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
    d->dashboardsFolder = QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/dashb");
    connectDevice();
  }
  void TearDown() override {
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    dev.reset();
    QvxMessageBox::setResponder(nullptr);
    r7ktbalplog::setClock({});
    userLevelReset();
  }
  void connectDevice() {
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected);
  }
  // The dashboards row of the trial-weight page: -1 when there is none.
  int balpRow() {
    d->Dashboards();
    for (int i = 0; i < d->dashboardEntries.size(); ++i)
      if (d->dashboardEntries[i].className == QLatin1String("r7ktDashBalp")) return i;
    return -1;
  }
  // Chooses the row; the page it opened, or null.
  r7ktDashBalp* open() {
    const int row = balpRow();
    if (row < 0) return nullptr;
    d->selDashByIdx(d->dashboardsList->progLayout()->viewPtr()->model()->index(row, 0));
    return qobject_cast<r7ktDashBalp*>(d->currentPage());
  }
  // What the device stores ("WB2WeRefRPM_Tr[2]"), once it answers.
  QString field(const QString& name) { return dev->get(name); }
  // Waits until a control line has reached the device (a reply to "get"
  // comes after every line before it).
  void control(const QString& line) {
    dev->control(line);
    ASSERT_FALSE(field("Tag").isEmpty());
  }
  static QString valueText(r7ktDashBalp* page, const char* name) {
    return qobject_cast<mwAdvValue*>(page->pageWidget(name))->advValue()->valueText();
  }
  static mwBalWeightProc* proc(r7ktDashBalp* page) {
    return qobject_cast<mwBalWeightProc*>(page->pageWidget("BalWeightProc"));
  }
  static void press(r7ktDashBalp* page, const char* what) {
    if (QLatin1String(what) == QLatin1String("Start"))
      emit proc(page)->startButton()->clicked();
    else if (QLatin1String(what) == QLatin1String("Reset"))
      emit proc(page)->resetButton()->clicked();
    else
      emit qobject_cast<mwQvxButton*>(page->pageWidget(what))->clicked();
  }
  QString readLog() {
    QFile f(logFile);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList boxTexts() const {
    QStringList t;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
      if (r.modal) t << r.text + QLatin1Char('/') + r.code;
    return t;
  }

  QTemporaryDir logDir;
  QString logFile;
  std::unique_ptr<prodtest::ControlledDevice> dev;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
};

// The row's rules: no row on the reduced hardware; shown but not to be
// chosen for a head with both nibbles 1, a set with a default speed, or a
// device outside manual mode. Each case changes one thing of a device whose
// row opens, and undoes it before the next: a wait for the row's state then
// cannot be met by a change of the case before that the server has not read.
// The server reads the device's configuration (head word, default speed,
// hardware type) when it connects, the device state all the time.
TEST_F(BalpDevsim, TheDashboardsRowOpensThePageWhereTheDeviceAllowsIt) {
  struct Case {
    const char* what;
    const char* line;  // control line of the case ("" none)
    const char* undo;  // control line that brings the row back ("" none)
    bool reconnect;    // a change of the configuration: connected anew
    bool row;
    bool opens;
  } cases[] = {
      {"balancing head in manual mode", "", "", false, true, true},
      {"head flags 0x11", "field RemAct__Hw=0x11", "field RemAct__Hw=0x21", true, true, false},
      {"default speed of set 0", "field RpmDefault@0=1500000", "field RpmDefault@0=0x80000000", true, true, false},
      {"automatic mode", "device-state 11", "device-state 12", false, true, false},
      {"reduced hardware", "hwtype 17", "", true, false, false},
  };
  auto change = [&](const char* line, bool reconnect) {
    control(QString::fromLatin1(line));
    if (reconnect) {
      d->ConnectDeviceOperative();
      connectDevice();
    }
  };
  // The server has read a change once the menu shows it.
  auto rowIs = [&](bool row, bool opens) {
    return spinUntil([&] {
      const int r = balpRow();
      if (!row) return r < 0;
      return r >= 0 && d->dashboardEntries[r].disabled == !opens;
    }, 10000);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.line != '\0') {
      ASSERT_NO_FATAL_FAILURE(change(c.line, c.reconnect));
    }
    ASSERT_TRUE(rowIs(c.row, c.opens));
    r7ktDashBalp* page = open();
    EXPECT_EQ(page != nullptr, c.opens);
    if (page != nullptr) {
      EXPECT_TRUE(page->isRunning());
    }
    d->Home();
    if (*c.undo != '\0') {
      ASSERT_NO_FATAL_FAILURE(change(c.undo, c.reconnect));
      ASSERT_TRUE(rowIs(true, true)) << "undone";
    }
  }
}

// The page shows the device's values, follows a change of the device within
// two refreshes, and stops cycle 8 when left.
TEST_F(BalpDevsim, ThePageShowsTheDevicesValuesAndStopsWhenLeft) {
  QPointer<r7ktDashBalp> page = open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(spinUntil([&] { return valueText(page, "RpmValue") == "1500"; }, 5000));
  EXPECT_EQ(valueText(page, "VibValue"), "7.34");
  EXPECT_EQ(valueText(page, "PhaValue"), "123.4");
  EXPECT_EQ(field("WB2WeRefRPM_Tr[0]"), "2147483648");  // no trial done yet
  EXPECT_EQ(proc(page)->angle1(), 600);
  EXPECT_EQ(proc(page)->angle2(), 3000);

  control("measure 4=32:3100");
  // Once the server holds the new value, the page shows it at its next
  // refresh, and at the latest at the one after.
  ASSERT_TRUE(spinUntil([] {
    R7ZZSrvCliMeasS m{};
    return r7zzServerI_MeasValueGet(0, 4, &m) && m.iValue == 3100;
  }, 5000));
  int refreshes = 0;
  QObject::connect(page->pageTimer(), &QTimer::timeout, [&refreshes] { ++refreshes; });
  ASSERT_TRUE(spinUntil([&] { return valueText(page, "VibValue") == "3.10"; }, 5000));
  EXPECT_LE(refreshes, 2);
  EXPECT_EQ(qobject_cast<mwAdvValue*>(page->pageWidget("VibValue"))->advValue()->statusValue(), 2);

  const int stopsBefore = dev->loggedValues("0x00900008").size();
  d->Home();
  ASSERT_TRUE(spinUntil([&] { return dev->loggedValues("0x00900008").size() > stopsBefore; }, 5000));
  ASSERT_TRUE(spinUntil([&] { return page.isNull(); }, 5000));
}

// Start three times, the save, Start (the update), the save again: the six
// trials as the device made them, in the summary pages and in the log, then
// a reset.
TEST_F(BalpDevsim, TheProcedureRunsToTheSummaryAndIntoTheLog) {
  r7ktDashBalp* page = open();
  ASSERT_NE(page, nullptr);
  struct Step {
    const char* press;
    int step, trial;
    int angle1, angle2;  // tenths of a degree
  } steps[] = {
      {"Start", 1, 0, 600, 2400},       {"Start", 2, 1, 875, 2073},     {"Start", 2, 2, 842, 2031},
      {"RebalSave", 3, 4, 842, 2031},   {"Start", 3, 3, 839, 2028},     {"RebalSave", 3, 5, 839, 2028},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(QStringLiteral("%1 to trial %2").arg(s.press).arg(s.trial).toStdString());
    // The vibration is above L1 and L2: nothing holds the step back.
    press(page, s.press);
    EXPECT_EQ(page->step(), s.step);
    EXPECT_EQ(page->trial(), s.trial);
    EXPECT_EQ(proc(page)->angle1(), s.angle1);
    EXPECT_EQ(proc(page)->angle2(), s.angle2);
    EXPECT_EQ(field(QStringLiteral("WB2WeRefRPM_Tr[%1]").arg(s.trial)), "1500000");
  }
  EXPECT_TRUE(boxTexts().isEmpty());

  // The summary: every trial can be opened, with the device's values.
  press(page, "Summary");
  ASSERT_EQ(d->currentPage(), d->pSummaryList);
  for (int row = 0; row < 6; ++row) EXPECT_TRUE(d->pSummaryList->isRowClickable(row)) << row;
  ASSERT_TRUE(d->pSummaryList->progLayout()->clickCell(4, guModelDListA::ColText));  // the update
  ASSERT_EQ(d->currentPage(), d->pSummaryView);
  QStringList detail;
  for (int r = 0; r < d->pSummaryView->rowCount(); ++r) detail << d->pSummaryView->getValue(r);
  EXPECT_EQ(detail, (QStringList{"84.2", "203.1", "83.9", "202.8", "1500", "0.21", "-12.3"}));
  d->Back();
  d->Back();
  ASSERT_EQ(d->currentPage(), page);
  // Shown again: the page rebuilt the same step from the device.
  EXPECT_EQ(page->step(), 3);
  EXPECT_EQ(page->trial(), 5);

  press(page, "Reset");
  EXPECT_EQ(page->step(), 0);
  ASSERT_TRUE(spinUntil([&] { return field("WB2WeRefRPM_Tr[3]") == "2147483648"; }, 5000));

  // The log, as its columns give it: date, time, trial, set, the reference
  // and output angles, speed, unbalance, phase, result.
  const QString stamp = "24/05/2024;09:30:00;";
  const QString expected =
      "DATE;TIME;TRIAL;SET;REF_ANG_1[deg];REF_ANG_2[deg];OUT_ANG_1[deg];OUT_ANG_2[deg];RPM[rpm];UNBALM[mm/s];"
      "UNBALP[deg];RESULT\n" +
      stamp + "START_1;1;60.0;300.0;95.0;215.0;1500;3.46;123.4;Ok;\n" +
      stamp + "START_2;1;60.0;240.0;87.5;207.3;1500;2.87;-45.0;Ok;\n" +
      stamp + "START_3;1;87.5;207.3;84.2;203.1;1500;0.64;98.7;Ok;\n" +
      stamp + "SAVE (START);1;84.2;203.1;84.2;203.1;1500;0.65;98.0;Ok;\n" +
      stamp + "REBAL;1;84.2;203.1;83.9;202.8;1500;0.21;-12.3;Ok;\n" +
      stamp + "SAVE (REBAL);1;83.9;202.8;83.9;202.8;1500;0.19;-12.0;Ok;\n" +
      stamp + "RESET;1;----;----;----;----;----;----;----;Ok;\n";
  EXPECT_EQ(readLog().toStdString(), expected.toStdString());
}

// What the device does not take is reported and leaves the screen as the
// device is: a refused reset keeps the procedure, a trial the device did
// not store is no step.
TEST_F(BalpDevsim, ARefusedResetAndAFailedStoreChangeNothingOnScreen) {
  r7ktDashBalp* page = open();
  ASSERT_NE(page, nullptr);
  press(page, "Start");
  ASSERT_EQ(page->step(), 1);

  control("cycle-end 4");
  press(page, "Reset");
  EXPECT_EQ(boxTexts(), (QStringList{"ST_RESET_WB_WEIGHT/", "ST_BALP_RESET_FAIL/22"}));
  EXPECT_EQ(page->step(), 1);
  EXPECT_EQ(proc(page)->phase(), mwBalWeightProcPhase1);
  EXPECT_EQ(field("WB2WeRefRPM_Tr[0]"), "1500000");
  EXPECT_TRUE(page->isRunning());

  // The store of the second start is refused; the device tells why.
  control("cycle-end 3");
  control("field Warnings=0x8001");
  control("fault error-word#0x00910015");
  QvxMessageBox::clearRequests();
  press(page, "Start");
  EXPECT_EQ(boxTexts(), QStringList{"ST_BALP_STORE_FAIL/14"});
  EXPECT_EQ(page->step(), 1);
  EXPECT_EQ(page->trial(), 0);
  EXPECT_EQ(proc(page)->angle1(), 600);
  EXPECT_EQ(proc(page)->angle2(), 2400);
  EXPECT_EQ(proc(page)->phase(), mwBalWeightProcPhase1);
  EXPECT_TRUE(readLog().endsWith("START_2;1;----;----;----;----;----;----;----;Not Performed: ST_CYRPM0WARNING;\n"));

  // Run again, the step is taken.
  control("field Warnings=0");
  QvxMessageBox::clearRequests();
  press(page, "Start");
  EXPECT_TRUE(boxTexts().isEmpty());
  EXPECT_EQ(page->step(), 2);
  EXPECT_EQ(page->trial(), 1);
}

}  // namespace
