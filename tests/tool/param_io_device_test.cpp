// The PLC I/O, sensor alarm and I/O test pages against the real server and
// the simulated device (the devsim program on loopback TCP), made by the
// product controller as its menus make them:
// - rows, enabled rows and user levels by protocol version (3, 4, 5, 7),
//   hardware type (17 and 1) and flow-control word, from a table;
// - OK stores the PLC I/O and sensor alarm edits in the device (its store
//   file), Cancel brings back what the page showed before;
// - the input test page follows the device's inputs, forcing an output
//   reaches the device as its output command, and leaving a test page ends
//   the device's test mode.
#include <QFile>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "modeloptions.h"
#include "iopage_support.h"
#include "param_device.h"
#include "proglayout.h"
#include "r7ktdirector.h"
#include "r7ktparamio.h"
#include "r7ktparamsnshw.h"
#include "r7kttestbitin.h"
#include "r7kttestbitout.h"
#include "r7zzmenuutils.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

using namespace paramtest;
using iotest::waitFor;

namespace {


// Each test builds its own main stack and director after removing the settings file and resetting
// the user level, so no login or saved setting carries over from an earlier test; the director is
// deleted with the stack, so TearDown only clears the pointer.
class IoPagesOnDevice : public ParamFixture {
 protected:
  // The base fixture is set up first, and only then is the settings file removed and the
  // controller built on a fresh stack.
  void SetUp() override {
    ParamFixture::SetUp();
    QFile::remove(settingsFilePath());
    userLevelReset();
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  }
  // The stack is deleted before the base fixture is torn down, and the user level is reset here as
  // well as in SetUp.
  void TearDown() override {
    delete stack;  // the controller with it
    d = nullptr;
    userLevelReset();
    ParamFixture::TearDown();
  }

  // The device with its server, and a controller that is connected to it
  // with nothing being edited.
  void start(const QStringList& args) {
    connectDevice(args, 0);
    // The server reads the points' directions right after the upload, into
    // the device copy; a reload brings them to the pages once they are there.
    std::uint32_t points = 0;
    ASSERT_EQ(r7zzServerI_StatGet(89, &points), 0u);
    ASSERT_GT(points, 0u);
    // Each poll sends request 19 again and reads the direction of the last of the first 25 points:
    // with 4 points it reads index 3, with 40 points index 24. The wait ends once that direction
    // is nonzero.
    ASSERT_TRUE(waitFor([points] {
      std::uint32_t direction = 0;
      r7zzServerI_Request(19);
      r7zzServerI_DataGet(90, std::min(points, 25u) - 1, 0, 0, 0, &direction);
      return direction != 0;
    }));
    // Records are cleared only after the wait, before the controller is marked connected and the
    // header's back and home buttons are made clickable.
    clearRecords();
    d->connected = true;
    stack->pagesContainer()->header()->backButton()->setClickEnabled(true);
    stack->pagesContainer()->header()->homeButton()->setClickEnabled(true);
  }
  // Touches a row of a menu list; the page it opens (made, shown, entered)
  // as class P, or null.
  template <class P>
  P* openFrom(guModelDListA* menu, int row) {
    // EXPECT rather than ASSERT is used here because gtest's ASSERT macros return void and cannot
    // be used in a function that returns a pointer; a null menu returns null, and the caller's
    // ASSERT_NE stops the test.
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) return nullptr;
    // The menu must be the current page before the click, and the opened page must become both
    // tempParamPage and the current page; qobject_cast gives null if that page is not a P.
    EXPECT_EQ(stack->pagesContainer()->getPage(), menu);
    EXPECT_TRUE(menu->progLayout()->clickCell(row, guModelDListA::ColText));
    EXPECT_EQ(stack->pagesContainer()->getPage(), d->tempParamPage);
    return qobject_cast<P*>(d->tempParamPage);
  }
  // Reads the store file, takes the named section and returns the field as a decimal integer
  // string, so 500.0 reads as "500" and 0x61 as "97". It returns an empty string if the file
  // cannot be opened or the field is missing.
  QString stored(const QString& section, const QString& name) {
    QFile f(storePath());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object().value(section).toObject();
    return o.contains(name) ? QString::number(static_cast<qint64>(o.value(name).toDouble())) : QString();
  }
  // Both files live in the per-test temporary directory; the tests that pass them to the device
  // assert dir.isValid() first.
  QString storePath() const { return dir.path() + QStringLiteral("/device.json"); }
  QString logPath() const { return dir.path() + QStringLiteral("/device.log"); }

  QTemporaryDir dir;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
};

// ---------------------------------------------------------------------------
// Rows, enabled rows and user levels

struct DeviceCase {
  // The same string is passed to the device with --version and compared against "V1." plus the
  // protocol status the server reports.
  const char* version;   // protocol version V1.3 -> 3, ..., V1.7 -> 7
  int hwType;
  int flowControl;       // 0x00 legacy, 0x41 enhanced with the output-manual bit
  // PLC I/O page, for a user above END USER in manual mode: WC cycle row,
  // output-manual row enabled.
  bool wcCycle, outManual;
  // Sensor alarm pages usable: acceleration, speed.
  bool accAlarm, rpmAlarm;
  // Output test page: forcing locked for a user above END USER too.
  bool outputsLockedForAll;
};

// Covers each of the 16 combinations of four versions, two hardware types and two flow-control
// words. For example, {"V1.5", 17, 0x00} gives no WC cycle row, an enabled output-manual row and a
// usable acceleration alarm, but no speed alarm and no locked outputs.
const DeviceCase kDeviceCases[] = {
    {"V1.3", 1, 0x00, false, false, false, false, false},
    {"V1.3", 1, 0x41, true, false, false, false, false},
    {"V1.3", 17, 0x00, false, false, false, false, false},
    {"V1.3", 17, 0x41, true, false, false, false, false},
    {"V1.4", 1, 0x00, false, false, false, false, false},
    {"V1.4", 1, 0x41, true, true, false, false, true},
    {"V1.4", 17, 0x00, false, false, false, false, false},
    {"V1.4", 17, 0x41, true, true, false, false, true},
    {"V1.5", 1, 0x00, true, true, true, false, false},
    {"V1.5", 1, 0x41, true, true, true, false, true},
    {"V1.5", 17, 0x00, false, true, true, false, false},
    {"V1.5", 17, 0x41, true, true, true, false, true},
    {"V1.7", 1, 0x00, true, true, true, true, false},
    {"V1.7", 1, 0x41, true, true, true, true, true},
    {"V1.7", 17, 0x00, false, true, true, true, false},
    {"V1.7", 17, 0x41, true, true, true, true, true},
};

// Gives one entry per row, in row order, taken from the options model's edit flag.
QList<bool> enabledRows(DeviceParamPage& p) {
  QList<bool> out;
  for (int r = 0; r < p.rowCount(); ++r) out << p.optionsModel()->isEditEnabled(r);
  return out;
}

// Each row is written as "label=value", for example "XT_PLC_MIN=0.120" for BOutTAct=120.
QStringList rowTexts(DeviceParamPage& p) {
  QStringList out;
  for (int r = 0; r < p.rowCount(); ++r) out << p.optionsModel()->label(r) + "=" + p.optionsModel()->value(r);
  return out;
}

// Each case starts its own device and server, checks every user level from 0 to 3, and stops them
// all before the next case.
TEST_F(IoPagesOnDevice, RowsEnabledRowsAndUserLevelsByProtocolAndHardware) {
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(testing::Message() << c.version << " hardware " << c.hwType << std::hex << " flow control 0x"
                                    << c.flowControl);
    // With four pins, points 1 and 3 are set to type 2. They appear as outputs "2" and "4", and
    // the other two points appear as inputs "1" and "3", because row labels are the point index
    // plus one.
    ASSERT_NO_FATAL_FAILURE(start({"--version", c.version, "--hwtype", QString::number(c.hwType), "--field",
                                   QStringLiteral("BIOFcCfg=%1").arg(c.flowControl), "--field", "BOutTAct=120",
                                   "--field", "AccAlarm=4000", "--field", "RpmAlarm=5000", "--pins", "4", "--field",
                                   "24VIO_Type[1]=2", "--field", "24VIO_Type[3]=2"}));
    std::uint32_t protocol = 0, hw = 0;
    // The server must report the protocol and hardware type that were asked for; otherwise the
    // table row would be checked against the wrong device.
    ASSERT_EQ(r7zzServerI_StatGet(94, &protocol), 0u);
    ASSERT_EQ(r7zzServerI_StatGet(60, &hw), 0u);
    ASSERT_EQ(QStringLiteral("V1.%1").arg(protocol), c.version);
    ASSERT_EQ(int(hw), c.hwType);
    // Only a nonzero flow-control word adds the XT_CONFIG_BIT row and checks the output-manual
    // row.
    const bool legacy = c.flowControl == 0;

    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      menutest::loginAs(*d, level);
      // At level 0 every row on the setup pages is disabled, whatever the case says.
      const bool user = level > 0;  // the setup pages are not the end user's

      // These pages are created straight from the director, are never shown and are destroyed by
      // their unique_ptr at the end of each level.
      std::unique_ptr<ParamViewer> io(d->createParamPage("XT_IO_PROG"));
      auto* iop = qobject_cast<r7ktParamIO*>(io.get());
      ASSERT_NE(iop, nullptr);
      QStringList texts{"XT_PLC_MIN=0.120", legacy ? "XT_FC_TYPE=XT_LEGACY" : "XT_FC_TYPE=XT_ENHANCED",
                        "XT_FC_BOOT=XT_AUTO", "XT_WC_CYC=XT_IGNORE_IN_MAN", "XT_FC_OUT_MAN=XT_ENABLED"};
      // The WC cycle and output-manual rows also depend on the case's columns; the first three
      // rows depend only on the level.
      QList<bool> enabled{user, user, user, user && c.wcCycle, user && c.outManual};
      if (!legacy) {
        texts << "XT_CONFIG_BIT=XT_LOW_COMM";
        enabled << user;
      }
      EXPECT_EQ(rowTexts(*iop), texts);
      EXPECT_EQ(enabledRows(*iop), enabled);
      EXPECT_EQ(iop->optionsModel()->isChecked(r7ktParamIO::RowFcOutMan), !legacy);
      // A freshly made page is not in edit state until a row is changed.
      EXPECT_FALSE(iop->isEditable());

      for (const char* key : {"XT_ACC_SENS_SETUP", "XT_RPM_SENS_SETUP"}) {
        std::unique_ptr<ParamViewer> sns(d->createParamPage(key));
        auto* sp = qobject_cast<r7ktParamSnsHw*>(sns.get());
        ASSERT_NE(sp, nullptr) << key;
        // The sensor page reports its own kind, and that kind chooses which column of the case to
        // use: 1 for the acceleration key and 0 for the speed key.
        const bool has = sp->sensor() == r7ktParamSnsHw::AccelerationSensor ? c.accAlarm : c.rpmAlarm;
        EXPECT_EQ(sp->sensor(), QLatin1String(key) == "XT_ACC_SENS_SETUP" ? 1 : 0);
        EXPECT_EQ(enabledRows(*sp), (QList<bool>{user && has, user && has})) << key;
      }

      std::unique_ptr<ParamViewer> out(d->createParamPage("XT_TEST_OUTPUT"));
      auto* op = qobject_cast<r7ktTestBitOut*>(out.get());
      ASSERT_NE(op, nullptr);
      EXPECT_EQ(rowTexts(*op), (QStringList{"2=XT_OUTPUT_NOT_ASSIGNED", "4=XT_OUTPUT_NOT_ASSIGNED"}));
      EXPECT_EQ(op->outputsLocked(), !user || c.outputsLockedForAll);
      // Both output rows are enabled exactly when forcing is unlocked, which covers level 0 as
      // well as locked cases.
      EXPECT_EQ(enabledRows(*op), (QList<bool>{op->outputsLocked() ? false : true, !op->outputsLocked()}));
      std::unique_ptr<ParamViewer> in(d->createParamPage("XT_TEST_INPUT"));
      ASSERT_NE(qobject_cast<r7ktTestBitIn*>(in.get()), nullptr);
      EXPECT_EQ(rowTexts(*static_cast<r7ktTestBitIn*>(in.get())),
                (QStringList{"1=XT_INPUT_NOT_ASSIGNED", "3=XT_INPUT_NOT_ASSIGNED"}));
    }
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    dev.reset();
  }
}

// Level 2 at V1.7 has enabled rows in the table; here the device state is set to 10 first, and
// after that none of the three pages has any enabled row.
TEST_F(IoPagesOnDevice, OutsideManualModeEveryRowIsReadOnly) {
  ASSERT_NO_FATAL_FAILURE(start({"--version", "V1.7", "--field", "BIOFcCfg=1", "--field", "AccAlarm=4000",
                                 "--pins", "2", "--field", "24VIO_Type[1]=2"}));
  menutest::loginAs(*d, 2);
  // The pages are created only after the server reports the new state, so they are built against
  // it.
  ASSERT_TRUE(dev->control("device-state 10"));
  ASSERT_TRUE(waitFor([] { return r7zzServerI_DevStateGet(0) == 10; }));
  std::unique_ptr<ParamViewer> io(d->createParamPage("XT_IO_PROG"));
  std::unique_ptr<ParamViewer> acc(d->createParamPage("XT_ACC_SENS_SETUP"));
  std::unique_ptr<ParamViewer> out(d->createParamPage("XT_TEST_OUTPUT"));
  for (ParamViewer* p : {io.get(), acc.get(), out.get()}) {
    auto* page = qobject_cast<DeviceParamPage*>(p);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(enabledRows(*page).contains(true)) << page->metaObject()->className();
  }
}

// ---------------------------------------------------------------------------
// OK and Cancel

TEST_F(IoPagesOnDevice, OkStoresThePlcIoEditsInTheDeviceAndCancelBringsBackTheShownValues) {
  ASSERT_TRUE(dir.isValid());
  // BIOFcCfg starts at 0x20, which is legacy. After choosing enhanced and turning on the
  // output-manual bit, OK is expected to store 0x61, that is 0x20 | 0x41, so the other bit is
  // kept.
  ASSERT_NO_FATAL_FAILURE(start({"--store", storePath(), "--version", "V1.7", "--field", "BOutTAct=250", "--field",
                                 "BIOFcCfg=0x20", "--field", "RemAct__Hw=0x1011", "--field",
                                 "24VIO_Log[11]=0x900000"}));
  menutest::loginAs(*d, 2);
  d->Options();
  // Row 4 of the options menu opens the PLC I/O page.
  auto* page = openFrom<r7ktParamIO>(d->optionsMenu, 4);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(rowTexts(*page), (QStringList{"XT_PLC_MIN=0.250", "XT_FC_TYPE=XT_LEGACY", "XT_FC_BOOT=XT_MANUAL",
                                          "XT_WC_CYC=XT_IGNORE_IN_MAN", "XT_FC_OUT_MAN=XT_ENABLED"}));

  // The PLC time on the keyboard, enhanced flow control from the list, the
  // output-manual bit on.
  keyboardAnswers("0.5");
  // The queued keyboard answer "0.5" becomes the PLC time, which is later stored as 500 and shown
  // as "0.500".
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamIO::RowPlcMin, ModelOptions::ColAction));
  // The flow-control row opens a list page; its row 1 picks enhanced, and Back returns to the I/O
  // page with the choice applied.
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamIO::RowFcType, ModelOptions::ColAction));
  ASSERT_EQ(stack->pagesContainer()->getPage(), d->pFcTypeList);
  ASSERT_TRUE(d->pFcTypeList->progLayout()->clickCell(1, guModellistListA::ColText));
  d->Back();
  ASSERT_EQ(stack->pagesContainer()->getPage(), page);
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamIO::RowFcOutMan, ModelOptions::ColAction));
  EXPECT_TRUE(page->isEditable());
  EXPECT_TRUE(page->layout()->okcancIsVisible());
  // Edits stay in the page until OK, so the device still holds 250.
  EXPECT_EQ(dev->get("BOutTAct"), "250") << "nothing in the device before OK";

  ASSERT_TRUE(page->layout()->clickOk());
  // The store file is written after OK returns, so the test polls it instead of reading it once.
  ASSERT_TRUE(waitFor([this] { return stored("system", "BOutTAct") == "500"; })) << stored("system", "BOutTAct").toStdString();
  EXPECT_EQ(stored("system", "BIOFcCfg"), QString::number(0x61));
  EXPECT_EQ(stored("system", "24VIO_Log[11]"), QString::number(0x990000));
  EXPECT_EQ(stored("system", "RemAct__Hw"), QString::number(0x1021));
  EXPECT_FALSE(page->isEditable());
  EXPECT_FALSE(page->layout()->okcancIsVisible());
  EXPECT_TRUE(boxes().isEmpty());
  const QStringList shown = rowTexts(*page);
  // Once the page shows enhanced flow control, it gains the XT_CONFIG_BIT row after OK.
  EXPECT_EQ(shown, (QStringList{"XT_PLC_MIN=0.500", "XT_FC_TYPE=XT_ENHANCED", "XT_FC_BOOT=XT_MANUAL",
                                "XT_WC_CYC=XT_IGNORE_IN_MAN", "XT_FC_OUT_MAN=XT_ENABLED", "XT_CONFIG_BIT=XT_ACC_CNT"}));
  EXPECT_TRUE(page->optionsModel()->isChecked(r7ktParamIO::RowFcOutMan));

  // More edits, then Cancel: the page shows what it showed before them.
  keyboardAnswers("0.75");
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamIO::RowPlcMin, ModelOptions::ColAction));
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamIO::RowFcOutMan, ModelOptions::ColAction));
  // The boot-mode change is fed straight in with index 0 of the boot list's model, without opening
  // that list page.
  page->BootFcListMenuChange(d->pFcBootList->progLayout()->viewPtr()->model()->index(0, 0));
  // The edits must visibly change the rows; otherwise the Cancel check below would pass without
  // restoring anything.
  ASSERT_NE(rowTexts(*page), shown);
  ASSERT_TRUE(page->layout()->clickCancel());
  EXPECT_EQ(rowTexts(*page), shown);
  EXPECT_TRUE(page->optionsModel()->isChecked(r7ktParamIO::RowFcOutMan));
  EXPECT_FALSE(page->isEditable());
  EXPECT_FALSE(page->layout()->okcancIsVisible());
  // Cancel only restores the page: the device and the store keep the 500 saved by the earlier OK.
  EXPECT_EQ(dev->get("BOutTAct"), "500");
  EXPECT_EQ(stored("system", "BOutTAct"), "500");
}

TEST_F(IoPagesOnDevice, OkStoresTheSensorAlarmInTheDeviceAndCancelBringsBackTheShownValues) {
  ASSERT_TRUE(dir.isValid());
  // The acceleration alarm starts as 0x80000000, which the page shows unchecked with a delay of 0;
  // the speed alarm is there to show that OK leaves it alone.
  ASSERT_NO_FATAL_FAILURE(start({"--store", storePath(), "--version", "V1.7", "--field",
                                 QStringLiteral("AccAlarm=%1").arg(0x80000000u), "--field", "RpmAlarm=5000"}));
  menutest::loginAs(*d, 1);
  d->HwProg();
  // HwProg makes its menu the current page, and row 2 of that menu opens the acceleration alarm
  // page.
  auto* page = openFrom<r7ktParamSnsHw>(qobject_cast<guModelDListA*>(stack->pagesContainer()->getPage()), 2);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(rowTexts(*page), (QStringList{"XT_SENS_ALARM=XT_SENS_ALARM_DELAY_ENA", "XT_SENS_ALARM_DELAY=0"}));
  ASSERT_FALSE(page->optionsModel()->isChecked(r7ktParamSnsHw::RowAlarm));

  // The alarm is switched on before the delay is typed; the typed 12 is stored as 12000 and shown
  // again as "12".
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamSnsHw::RowAlarm, ModelOptions::ColAction));
  keyboardAnswers("12");
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamSnsHw::RowDelay, ModelOptions::ColAction));
  ASSERT_EQ(page->rowValue(r7ktParamSnsHw::RowDelay), "12");
  ASSERT_TRUE(page->layout()->clickOk());
  ASSERT_TRUE(waitFor([this] { return stored("system", "AccAlarm") == "12000"; }));
  EXPECT_EQ(stored("system", "RpmAlarm"), "5000") << "the other sensor's alarm as it was";

  // Off, then Cancel: on with 12 s again.
  ASSERT_TRUE(page->layout()->clickCell(r7ktParamSnsHw::RowAlarm, ModelOptions::ColAction));
  ASSERT_FALSE(page->optionsModel()->isChecked(r7ktParamSnsHw::RowAlarm));
  ASSERT_TRUE(page->layout()->clickCancel());
  EXPECT_TRUE(page->optionsModel()->isChecked(r7ktParamSnsHw::RowAlarm));
  EXPECT_EQ(page->rowValue(r7ktParamSnsHw::RowDelay), "12");
  EXPECT_EQ(dev->get("AccAlarm"), "12000");
  EXPECT_TRUE(boxes().isEmpty());
}

// ---------------------------------------------------------------------------
// The test pages

TEST_F(IoPagesOnDevice, TheInputPageFollowsTheDeviceWithinTwoPollsAndLeavingEndsTheTestMode) {
  // Point 2 is an output, so the input rows are points 0, 1 and 3, labelled 1, 2 and 4. Point 3
  // starts set, so row 2 is expected on once the page has polled.
  ASSERT_NO_FATAL_FAILURE(start({"--version", "V1.7", "--pins", "4", "--field", "24VIO_Type[2]=2", "--field",
                                 "24VIO_Log[1]=0x110000", "--field", "24VIO_Log[3]=0x140000", "--field",
                                 "Pin24VIn[3]=1"}));
  // Test mode is off before the page opens; the wait below checks that opening the input page
  // switches it on.
  ASSERT_EQ(dev->get("IoTestMode"), "0");
  d->TestBit();
  auto* page = openFrom<r7ktTestBitIn>(d->testBitMenu, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(stack->pagesContainer()->getPage(), page);
  EXPECT_EQ(rowTexts(*page), (QStringList{"1=XT_INPUT_NOT_ASSIGNED", "2=XT_ABAL_CYC_REQ", "4=XT_GAP_CYC_REQ"}));
  ASSERT_TRUE(waitFor([this] { return dev->get("IoTestMode") == "1"; }));
  ASSERT_TRUE(waitFor([page] { return page->optionsModel()->target(2); }));
  EXPECT_FALSE(page->optionsModel()->target(0));
  EXPECT_FALSE(page->optionsModel()->target(1));

  // Inputs change on the device: once the server's image shows a change,
  // the page shows it within two polls.
  struct Step {
    int point;
    int state;
    int row;
  } steps[] = {{1, 1, 1}, {0, 1, 0}, {3, 0, 2}, {1, 0, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "point " << s.point << " -> " << s.state);
    ASSERT_TRUE(dev->control(QStringLiteral("field Pin24VIn[%1]=%2").arg(s.point).arg(s.state)));
    // The value starts at 99 so that a read which leaves it unchanged never matches 0 or 1. The
    // wait ends once the server's image shows the new state.
    ASSERT_TRUE(waitFor([&] {
      std::uint32_t v = 99;
      r7zzServerI_DataGet(91, static_cast<std::uint32_t>(s.point), 0, 0, 0, &v);
      return v == static_cast<std::uint32_t>(s.state);
    }));
    // The poll count is taken only once the server shows the change, so at most two more polls may
    // pass before the row follows it.
    const int polls = page->pollCount();
    ASSERT_TRUE(waitFor([&] { return page->optionsModel()->target(s.row) == (s.state != 0); }));
    EXPECT_LE(page->pollCount(), polls + 2);
  }

  // Leaving the page must turn the device's test mode off again, with no message box shown.
  d->Back();
  ASSERT_TRUE(waitFor([this] { return dev->get("IoTestMode") == "0"; }));
  EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IoPagesOnDevice, ForcingAnOutputReachesTheDeviceAsItsOutputCommandAndThePageShowsIt) {
  ASSERT_TRUE(dir.isValid());
  // The device writes every command it gets into the log file, which is checked after both
  // forcings.
  ASSERT_NO_FATAL_FAILURE(start({"--log", logPath(), "--output-delay", "200", "--version", "V1.7", "--field",
                                 "BIOFcCfg=1", "--pins", "4", "--field", "24VIO_Type[1]=2", "--field",
                                 "24VIO_Type[3]=2", "--field", "24VIO_Log[3]=0x960000"}));
  menutest::loginAs(*d, 1);
  d->TestBit();
  // Row 1 of the test menu opens the output page; at level 1 on V1.7 with BIOFcCfg=1 its outputs
  // are expected to be unlocked.
  auto* page = openFrom<r7ktTestBitOut>(d->testBitMenu, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rowTexts(*page), (QStringList{"2=XT_OUTPUT_NOT_ASSIGNED", "4=XT_ALARM"}));
  ASSERT_FALSE(page->outputsLocked());
  ASSERT_TRUE(waitFor([this] { return dev->get("IoTestMode") == "1"; }));

  // Each click on row 1 toggles output 4, which is point 3: the first turns it on, the second off.
  // The device reports the result through Pin24VIn[3], and the page's check mark follows it.
  for (int state : {1, 0}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(page->layout()->clickCell(1, ModelOptions::ColAction));
    ASSERT_TRUE(waitFor([&] { return dev->get("Pin24VIn[3]") == QString::number(state); }));
    ASSERT_TRUE(waitFor([&] { return page->optionsModel()->isChecked(1) == (state != 0); }));
    // Forcing one output must never mark the other row.
    EXPECT_FALSE(page->optionsModel()->isChecked(0));
  }
  QFile log(logPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  // Output 4 (point 3) on, then off: 0x200 / 0x100 with the point number.
  EXPECT_GE(text.count("\"cmd\":\"0x00F30000\",\"value\":\"0x00000204\""), 1);
  // EXPECT_GE allows the same command to appear more than once in the log.
  EXPECT_GE(text.count("\"cmd\":\"0x00F30000\",\"value\":\"0x00000104\""), 1);

  // Leaving the output page must also end the device's test mode.
  d->Back();
  ASSERT_TRUE(waitFor([this] { return dev->get("IoTestMode") == "0"; }));
  EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
