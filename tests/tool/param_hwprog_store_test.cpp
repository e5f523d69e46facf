// The hardware-programming pages, the units page and the algorithm pages
// end to end: the product controller connected through the real server to
// the simulated device, which keeps its store in a file (--store). The
// pages are opened from their menus; OK stores the edit in the device (the
// store file shows it), Cancel restores what the page showed before and
// leaves the device and its store as they were (and a later OK stores only
// its own edit), and a device that leaves manual mode while a page is open
// ends its edit with a message. A set's goniometer page, opened from the
// set's menu, ends its edit in that menu.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "ctl_devsim.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "modeloptions.h"
#include "param_device.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7ktparamalg.h"
#include "r7ktparamalghw.h"
#include "r7ktparamclock.h"
#include "r7ktparamhead.h"
#include "r7ktparamunits.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

using namespace paramtest;

namespace {


class HwProgStore : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    QvxKeyboard::clearRequests();
    ASSERT_TRUE(dir.isValid());
    store = dir.filePath("store.json");
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    paramClockSet(ParamClock());
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    dev.reset();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    QvxMessageBox::setResponder(nullptr);
    QvxKeyboard::setResponder({});
    userLevelReset();
  }

  void connectTo(const QStringList& args) {
    dev = std::make_unique<ControlledDevsim>(QStringList{"--store", store} + args);
    ASSERT_TRUE(dev->started());
    ASSERT_TRUE(ctltest::connectOperative(*d, dev->address())) << "connect failed";
    menutest::loginAs(*d, 2);
    QvxMessageBox::clearRequests();
  }

  // A system field as the device last stored it in its file; -1 without one.
  qint64 stored(const QString& name) const {
    QFile f(store);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QJsonObject sys = QJsonDocument::fromJson(f.readAll()).object().value("system").toObject();
    return sys.contains(name) ? static_cast<qint64>(sys.value(name).toDouble()) : -1;
  }
  bool waitStored(const QString& name, qint64 value) {
    return waitUntil([&] { return stored(name) == value; });
  }
  // The store file as it is now; empty while the device has stored nothing.
  QByteArray storeFile() const {
    QFile f(store);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A page's edit has ended: no bar, nothing pending, Home and Back free.
  void expectEditEnded(ParamViewer* page, ProgLayout* bar) {
    EXPECT_FALSE(page->isEditable());
    EXPECT_FALSE(bar->okcancIsVisible());
    EXPECT_TRUE(header()->homeButton()->isClickEnabled());
    EXPECT_TRUE(header()->backButton()->isClickEnabled());
  }
  // Every keyboard answers text.
  static void keyboardAnswers(const QString& text) {
    QvxKeyboard::setResponder([text](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, true}; });
  }

  // The pages' waits for the device's angles run on a test clock (now).
  void useTestClock() { paramTestClockSet(&now); }

  guPlainPagesContainer* container() const { return stack->pagesContainer(); }
  guPlainBar* header() const { return container()->header(); }
  QWidget* shown() const { return container()->getPage(); }

  // The units page from the options menu ("XT_UNITS").
  r7ktParamUnits* openUnits() {
    d->Options();
    EXPECT_TRUE(d->optionsMenu->progLayout()->clickCell(3, guModelDListA::ColText));
    return qobject_cast<r7ktParamUnits*>(d->tempParamPage);
  }
  // Picks a row of the choice list that a units row opens, and goes back.
  void chooseUnit(r7ktParamUnits* units, int unitRow, guModellistListA* list, int listRow) {
    ASSERT_TRUE(units->layout()->clickCell(unitRow, ModelOptions::ColAction));
    ASSERT_EQ(shown(), list);
    ASSERT_TRUE(list->progLayout()->clickCell(listRow, guModellistListA::ColText));
    d->Back();
    ASSERT_EQ(shown(), units);
  }
  // Row `row` of the hardware menu's "XT_ALG_SETUP" list: the page it opened.
  QWidget* openAlgorithmSetupRow(int row) {
    d->HwProg();
    EXPECT_TRUE(d->paramMenuPage->progLayout()->clickCell(1, guModelDListA::ColText));
    EXPECT_NE(d->pAlgSetupList, nullptr);
    if (d->pAlgSetupList == nullptr) return nullptr;
    EXPECT_TRUE(d->pAlgSetupList->progLayout()->clickCell(row, guModelDListA::ColText));
    return d->tempParamPage;
  }
  // The algorithm set selector (the list's first row).
  r7ktParamAlgHw* openAlgorithmSelector() { return qobject_cast<r7ktParamAlgHw*>(openAlgorithmSetupRow(0)); }
  // The parameter page of a set, chosen on the selector.
  r7ktParamAlgParam* openAlgorithmSet(r7ktParamAlgHw* selector, int set) {
    EXPECT_TRUE(selector->layout()->clickCell(set, 0));
    auto* params = qobject_cast<r7ktParamAlgParam*>(d->pAlgParamPage);
    EXPECT_EQ(shown(), params);
    return params;
  }
  // The hardware goniometer page ("XT_BALP_DASHBOARD", the second row).
  r7ktParamAlg* openHwGoniometer() { return qobject_cast<r7ktParamAlg*>(openAlgorithmSetupRow(1)); }
  // Picks a row of the goniometer page's direction list, and goes back.
  void chooseDirection(r7ktParamAlg* page, int listRow) {
    ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
    ASSERT_EQ(shown(), d->pGonioList);
    ASSERT_TRUE(d->pGonioList->progLayout()->clickCell(listRow, guModellistListA::ColText));
    d->Back();
    ASSERT_EQ(shown(), page);
  }

  // Opens a row of the hardware-programming menu.
  ParamViewer* openHwProg(int row) {
    d->HwProg();
    EXPECT_EQ(shown(), d->paramMenuPage);
    EXPECT_TRUE(d->paramMenuPage->progLayout()->clickCell(row, guModelDListA::ColText));
    return qobject_cast<ParamViewer*>(d->tempParamPage);
  }

  std::uint32_t now = 0;
  QTemporaryDir dir;
  QString store;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  std::unique_ptr<ControlledDevsim> dev;
};

TEST_F(HwProgStore, HeadPageStoresOnOkAndCancelRestores) {
  connectTo({"--field", "RemAct__Hw=0x2531"});
  auto* head = qobject_cast<r7ktParamHead*>(openHwProg(0));
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(shown(), head);
  ASSERT_TRUE(head->optionsModel()->isChecked(r7ktParamHead::RowHome));

  // Home off, then OK: the device stores the word.
  ASSERT_TRUE(head->layout()->clickCell(r7ktParamHead::RowHome, ModelOptions::ColAction));
  EXPECT_FALSE(header()->backButton()->isClickEnabled());
  EXPECT_EQ(dev->get("RemAct__Hw"), QString::number(0x2531));
  ASSERT_TRUE(head->layout()->clickOk());
  EXPECT_TRUE(waitStored("RemAct__Hw", 0x2131));
  EXPECT_EQ(dev->get("RemAct__Hw"), QString::number(0x2131));
  EXPECT_FALSE(head->isEditable());
  EXPECT_FALSE(head->layout()->okcancIsVisible());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());

  // AE off, then Cancel: the page shows the stored word again, and the
  // device keeps it.
  ASSERT_TRUE(head->layout()->clickCell(r7ktParamHead::RowAe, ModelOptions::ColAction));
  EXPECT_FALSE(head->optionsModel()->isChecked(r7ktParamHead::RowAe));
  ASSERT_TRUE(head->layout()->clickCancel());
  EXPECT_TRUE(head->optionsModel()->isChecked(r7ktParamHead::RowAe));
  EXPECT_FALSE(head->optionsModel()->isChecked(r7ktParamHead::RowHome));
  EXPECT_FALSE(head->isEditable());
  std::uint32_t client = 0;
  ASSERT_EQ(r7zzServerI_DataGet(61, 0, 0, 0, 0, &client), 0u);
  EXPECT_EQ(client, 0x2131u);
  EXPECT_EQ(dev->get("RemAct__Hw"), QString::number(0x2131));
  EXPECT_EQ(stored("RemAct__Hw"), 0x2131);
  EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
}

TEST_F(HwProgStore, UnitsChosenOnTheListAreStoredOnOk) {
  connectTo({});
  d->Options();
  ASSERT_TRUE(d->optionsMenu->progLayout()->clickCell(3, guModelDListA::ColText));  // "XT_UNITS"
  auto* units = qobject_cast<r7ktParamUnits*>(d->tempParamPage);
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(shown(), units);
  ASSERT_EQ(units->rowValue(0), "XT_UM");
  // The row asks for the controller's list; its row 1 is mm/s.
  ASSERT_TRUE(units->layout()->clickCell(0, ModelOptions::ColAction));
  ASSERT_EQ(shown(), d->pUnbalUnitList);
  ASSERT_TRUE(d->pUnbalUnitList->progLayout()->clickCell(1, guModellistListA::ColText));
  d->Back();
  ASSERT_EQ(shown(), units);
  EXPECT_EQ(units->rowValue(0), "mm/s");
  // The controller shows the bar when the list goes.
  ASSERT_TRUE(units->layout()->okcancIsVisible());
  ASSERT_TRUE(units->layout()->clickOk());
  EXPECT_TRUE(waitStored("MeasUnit[3]", 4));
  EXPECT_TRUE(waitStored("MeasUnit[4]", 4));
  EXPECT_EQ(stored("MeasUnit[9]"), 9);
}

TEST_F(HwProgStore, AlgorithmParametersAreStoredFromTheSelector) {
  connectTo({"--field", "RemAct__Hw=0x21"});
  // Hardware menu, row "XT_ALG_SETUP": the list of the two algorithm pages.
  d->HwProg();
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickCell(1, guModelDListA::ColText));
  ASSERT_NE(d->pAlgSetupList, nullptr);
  ASSERT_TRUE(d->pAlgSetupList->progLayout()->clickCell(0, guModelDListA::ColText));
  auto* selector = qobject_cast<r7ktParamAlgHw*>(d->tempParamPage);
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(shown(), selector);
  // The slow set: its parameter page.
  ASSERT_TRUE(selector->layout()->clickCell(1, 0));
  auto* params = qobject_cast<r7ktParamAlgParam*>(d->pAlgParamPage);
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(shown(), params);
  EXPECT_EQ(container()->titleText(), "XT_SLOW");
  ASSERT_EQ(params->rowCount(), 5);
  EXPECT_EQ(params->rowValue(0), "0.400");
  QvxKeyboard::setResponder([](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{"0.5", true}; });
  ASSERT_TRUE(params->layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(params->rowValue(0), "0.500");
  // Back to the selector: its bar now carries the edit.
  d->Back();
  ASSERT_EQ(shown(), selector);
  EXPECT_TRUE(selector->isEditable());
  ASSERT_TRUE(selector->layout()->okcancIsVisible());
  EXPECT_EQ(dev->get("BalAlgPar[1][1]"), "400");
  ASSERT_TRUE(selector->layout()->clickOk());
  EXPECT_TRUE(waitStored("BalAlgPar[1][1]", 500));
  EXPECT_FALSE(selector->isEditable());
}

// Cancel on the units page: both units back as the device has them, the
// lists marked so, nothing stored; a later OK stores its own edit alone.
TEST_F(HwProgStore, UnitsCancelShowsTheDevicesUnitsAgainAndStoresNothing) {
  connectTo({});
  r7ktParamUnits* units = openUnits();
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(shown(), units);
  const QStringList before = paramRowsOf(*units);
  ASSERT_EQ(before, (QStringList{"XT_UNBAL=XT_UM", "XT_AE=XT_DECIBEL"}));
  const QByteArray file = storeFile();

  ASSERT_NO_FATAL_FAILURE(chooseUnit(units, 0, d->pUnbalUnitList, 1));  // mm/s
  ASSERT_NO_FATAL_FAILURE(chooseUnit(units, 1, d->pAeUnitList, 0));     // linear
  ASSERT_EQ(paramRowsOf(*units), (QStringList{"XT_UNBAL=mm/s", "XT_AE=XT_LINEAR"}));
  ASSERT_TRUE(units->layout()->okcancIsVisible());
  ASSERT_TRUE(units->layout()->clickCancel());

  EXPECT_EQ(shown(), units);
  EXPECT_EQ(paramRowsOf(*units), before);
  expectEditEnded(units, units->layout());
  // The lists mark the device's units again, before they are next shown.
  EXPECT_EQ(d->pUnbalUnitList->selected(), 0);
  EXPECT_EQ(d->pAeUnitList->selected(), 1);
  // The client copy holds the device's units again.
  std::uint32_t unit = 0;
  ASSERT_EQ(r7zzServerI_DataGet(63, 0x0300, 0, 0, 0, &unit), 0u);
  EXPECT_EQ(unit, 5u);
  ASSERT_EQ(r7zzServerI_DataGet(63, 0x0900, 0, 0, 0, &unit), 0u);
  EXPECT_EQ(unit, 9u);
  for (const char* field : {"MeasUnit[3]", "MeasUnit[4]"}) EXPECT_EQ(dev->get(field), "5") << field;
  for (const char* field : {"MeasUnit[9]", "MeasUnit[10]"}) EXPECT_EQ(dev->get(field), "9") << field;
  EXPECT_EQ(storeFile(), file);
  EXPECT_TRUE(boxTexts().isEmpty());

  // Linear again, with OK: the device stores it, and the cancelled mm/s does
  // not come along.
  ASSERT_NO_FATAL_FAILURE(chooseUnit(units, 1, d->pAeUnitList, 0));
  ASSERT_TRUE(units->layout()->clickOk());
  EXPECT_TRUE(waitStored("MeasUnit[9]", 10));
  EXPECT_EQ(stored("MeasUnit[10]"), 10);
  EXPECT_EQ(stored("MeasUnit[3]"), 5);
  EXPECT_EQ(stored("MeasUnit[4]"), 5);
  EXPECT_EQ(paramRowsOf(*units), (QStringList{"XT_UNBAL=XT_UM", "XT_AE=XT_LINEAR"}));
}

// Cancel on the algorithm set selector ends the edit made on a set's
// parameter page: the device keeps its parameters, the page shows them
// when the set is opened again, and a later OK stores its own edit alone.
TEST_F(HwProgStore, AlgorithmCancelLeavesTheDevicesParametersAndTheSetShowsThemAgain) {
  connectTo({"--field", "RemAct__Hw=0x21"});
  r7ktParamAlgHw* selector = openAlgorithmSelector();
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(shown(), selector);
  r7ktParamAlgParam* params = openAlgorithmSet(selector, 1);  // slow
  ASSERT_NE(params, nullptr);
  const QStringList before = paramRowsOf(*params);
  ASSERT_EQ(before.size(), 5);
  ASSERT_EQ(params->rowValue(0), "0.400");  // D
  ASSERT_EQ(params->rowValue(1), "3.000");  // LF
  const QByteArray file = storeFile();

  keyboardAnswers("0.5");
  ASSERT_TRUE(params->layout()->clickCell(0, ModelOptions::ColAction));
  keyboardAnswers("2");
  ASSERT_TRUE(params->layout()->clickCell(1, ModelOptions::ColAction));
  ASSERT_EQ(params->rowValue(0), "0.500");
  ASSERT_EQ(params->rowValue(1), "2.000");
  d->Back();
  ASSERT_EQ(shown(), selector);
  ASSERT_TRUE(selector->layout()->okcancIsVisible());
  ASSERT_TRUE(selector->layout()->clickCancel());

  EXPECT_EQ(shown(), selector);
  expectEditEnded(selector, selector->layout());
  std::uint32_t value = 0;
  ASSERT_EQ(r7zzServerI_DataGet(67, 0x0101, 0, 0, 0, &value), 0u);  // slow set, D
  EXPECT_EQ(value, 400u);
  EXPECT_EQ(dev->get("BalAlgPar[1][1]"), "400");
  EXPECT_EQ(dev->get("BalAlgPar[1][0]"), "3000");
  EXPECT_EQ(storeFile(), file);
  // The set shows the device's parameters again.
  params = openAlgorithmSet(selector, 1);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(paramRowsOf(*params), before);
  EXPECT_FALSE(params->isEditable());
  EXPECT_TRUE(boxTexts().isEmpty());

  // LF alone, with OK: the cancelled D does not come along.
  keyboardAnswers("2.5");
  ASSERT_TRUE(params->layout()->clickCell(1, ModelOptions::ColAction));
  d->Back();
  ASSERT_EQ(shown(), selector);
  ASSERT_TRUE(selector->layout()->clickOk());
  EXPECT_TRUE(waitStored("BalAlgPar[1][0]", 2500));
  EXPECT_EQ(stored("BalAlgPar[1][1]"), 400);
}

// Cancel on the hardware goniometer page: the direction and the angles the
// device gives are shown again, the edited angles are forgotten, nothing is
// stored; a later OK stores its own edit and the device's angles.
TEST_F(HwProgStore, HardwareGoniometerCancelShowsTheDevicesDirectionAndAnglesAgain) {
  // Angles 1_1 and 1_2 lie 180 degrees apart, 2_1 and 2_2 120 degrees.
  connectTo({"--version", "V1.5", "--field", "RemAct__Hw=0x21", "--field", "GonWheDir=1", "--field",
             "WB2WeRefAnglTr[0][0]=0", "--field", "WB2WeRefAnglTr[1][0]=180000", "--field",
             "WB2WeRefAnglTr[0][1]=60000", "--field", "WB2WeRefAnglTr[1][1]=180000"});
  useTestClock();
  r7ktParamAlg* gonio = openHwGoniometer();
  ASSERT_NE(gonio, nullptr);
  ASSERT_EQ(shown(), gonio);
  ASSERT_TRUE(gonio->isSystemPage());
  const QStringList before = paramRowsOf(*gonio);
  ASSERT_EQ(gonio->rowValue(0), "XT_RPM_CCW_GONIO_CW");
  ASSERT_EQ(gonio->rowValue(3), "60.0");  // 2_1
  const QByteArray file = storeFile();

  ASSERT_NO_FATAL_FAILURE(chooseDirection(gonio, 3));
  keyboardAnswers("90");
  ASSERT_TRUE(gonio->layout()->clickCell(3, ModelOptions::ColAction));
  ASSERT_EQ(gonio->rowValue(0), "XT_RPM_CCW_GONIO_CCW");
  ASSERT_EQ(gonio->rowValue(3), "90.0");
  ASSERT_EQ(d->iWeightAng[1], 90000);
  ASSERT_TRUE(gonio->layout()->okcancIsVisible());
  ASSERT_TRUE(gonio->layout()->clickCancel());

  EXPECT_EQ(shown(), gonio);
  EXPECT_EQ(paramRowsOf(*gonio), before);
  expectEditEnded(gonio, gonio->layout());
  // The edited angle is gone; the fields hold what the device gave again.
  EXPECT_EQ(d->iWeightAng[1], 60000);
  EXPECT_EQ(dev->get("GonWheDir"), "1");
  EXPECT_EQ(dev->get("WB2WeRefAnglTr[0][1]"), "60000");
  EXPECT_EQ(storeFile(), file);
  EXPECT_TRUE(boxTexts().isEmpty());

  // Another direction, with OK: stored, with the device's own angles.
  ASSERT_NO_FATAL_FAILURE(chooseDirection(gonio, 2));
  ASSERT_TRUE(gonio->layout()->clickOk());
  EXPECT_TRUE(waitStored("GonWheDir", 2));
  EXPECT_EQ(stored("WB2WeRefAnglTr[0][0]"), 0);
  EXPECT_EQ(stored("WB2WeRefAnglTr[1][0]"), 180000);
  EXPECT_EQ(stored("WB2WeRefAnglTr[0][1]"), 60000);
  EXPECT_EQ(stored("WB2WeRefAnglTr[1][1]"), 180000);
  EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(HwProgStore, HardwareDirectionIsStoredAndUnansweredAnglesAreTold) {
  // The device has no reference angle 1_1 to give (its word holds -1): the
  // page's wait runs on a test clock.
  connectTo({"--version", "V1.5", "--field", "RemAct__Hw=0x21", "--field", "GonWheDir=1", "--field",
             "WB2WeRefAnglTr[0][0]=4294967295"});
  useTestClock();
  d->HwProg();
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickCell(1, guModelDListA::ColText));
  ASSERT_TRUE(d->pAlgSetupList->progLayout()->clickCell(1, guModelDListA::ColText));
  auto* gonio = qobject_cast<r7ktParamAlg*>(d->tempParamPage);
  ASSERT_NE(gonio, nullptr);
  ASSERT_TRUE(gonio->isSystemPage());
  EXPECT_GE(now, 4999u);
  EXPECT_TRUE(boxTexts().contains("ST_WB_WEIGHT_SEL_ANG_NO_ANSWER"));
  EXPECT_EQ(gonio->rowValue(1), " --- ");
  EXPECT_EQ(gonio->rowValue(0), "XT_RPM_CCW_GONIO_CW");
  // Direction list row 3.
  ASSERT_TRUE(gonio->layout()->clickCell(0, ModelOptions::ColAction));
  ASSERT_EQ(shown(), d->pGonioList);
  ASSERT_TRUE(d->pGonioList->progLayout()->clickCell(3, guModellistListA::ColText));
  d->Back();
  ASSERT_EQ(shown(), gonio);
  EXPECT_EQ(gonio->rowValue(0), "XT_RPM_CCW_GONIO_CCW");
  ASSERT_TRUE(gonio->layout()->okcancIsVisible());
  ASSERT_TRUE(gonio->layout()->clickOk());
  EXPECT_TRUE(waitStored("GonWheDir", 3));
}

TEST_F(HwProgStore, LeavingManualModeWhileAPageIsOpenEndsItsEditVisibly) {
  connectTo({"--field", "RemAct__Hw=0x2531"});
  auto* head = qobject_cast<r7ktParamHead*>(openHwProg(0));
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(head->layout()->clickCell(r7ktParamHead::RowAe, ModelOptions::ColAction));
  ASSERT_TRUE(head->isEditable());
  ASSERT_FALSE(header()->homeButton()->isClickEnabled());
  QvxMessageBox::clearRequests();

  ASSERT_TRUE(dev->control("device-state 10"));
  ASSERT_TRUE(waitUntil([&] { return !head->isEditable(); }));
  EXPECT_EQ(boxTexts(), QStringList{"ST_EDITS_DISCARDED"});
  EXPECT_FALSE(head->layout()->okcancIsVisible());
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  // The device's word again, read-only.
  EXPECT_TRUE(head->optionsModel()->isChecked(r7ktParamHead::RowAe));
  EXPECT_FALSE(head->optionsModel()->isEditEnabled(r7ktParamHead::RowConnected));
  std::uint32_t client = 0;
  ASSERT_EQ(r7zzServerI_DataGet(61, 0, 0, 0, 0, &client), 0u);
  EXPECT_EQ(client, 0x2531u);
  EXPECT_EQ(stored("RemAct__Hw"), -1);  // nothing was ever stored
}

// A set's goniometer page has no OK/Cancel of its own: a direction picked on
// the controller's list leaves it free to be left, the set's menu carries
// the edit, and the set's OK stores it.
TEST_F(HwProgStore, ASetsGoniometerPageIsLeftFreelyAfterItsDirectionList) {
  connectTo({"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field", "AGonWheDir@1=1",
             "--field", "WB2We_Data__Tr[23][0]@1=0", "--field", "WB2We_Data__Tr[24][0]@1=180000", "--field",
             "WB2We_Data__Tr[23][1]@1=60000", "--field", "WB2We_Data__Tr[24][1]@1=180000"});
  ASSERT_EQ(r7zzServerI_DevStateGet(0), 12u);
  useTestClock();
  // Set 2's menu, "XT_ALG_SETUP", "XT_BALP_DASHBOARD".
  d->ParamsMenu(1);
  ASSERT_EQ(shown(), d->paramMenuPage);
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickCell(3, guModelDListA::ColText));
  ASSERT_NE(d->pAlgSetupList, nullptr);
  ASSERT_TRUE(d->pAlgSetupList->progLayout()->clickCell(1, guModelDListA::ColText));
  auto* page = qobject_cast<r7ktParamAlg*>(d->tempParamPage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(shown(), page);
  ASSERT_FALSE(page->isSystemPage());
  EXPECT_EQ(page->rowValue(0), "XT_RPM_CCW_GONIO_CW");
  EXPECT_TRUE(boxTexts().isEmpty());

  // The direction row opens the list; its row 3 is picked, and the list
  // goes as the user leaves it.
  ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
  ASSERT_EQ(shown(), d->pGonioList);
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  ASSERT_TRUE(d->pGonioList->progLayout()->clickCell(3, guModellistListA::ColText));
  d->Back();
  ASSERT_EQ(shown(), page);
  EXPECT_EQ(page->rowValue(0), "XT_RPM_CCW_GONIO_CCW");
  EXPECT_TRUE(page->isEditable());
  // The page has no OK/Cancel of its own: nothing locks its Back.
  EXPECT_FALSE(page->layout()->okcancIsVisible());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());

  // Back leaves it: the set's menu carries the edit now ...
  d->Back();
  ASSERT_EQ(shown(), d->pAlgSetupList);
  d->Back();
  ASSERT_EQ(shown(), d->paramMenuPage);
  ASSERT_TRUE(d->paramMenuPage->progLayout()->okcancIsVisible());
  EXPECT_EQ(dev->get("AGonWheDir@1"), "1");
  // ... and its OK stores the set; Home and Back lead away again.
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickOk());
  EXPECT_TRUE(waitUntil([&] { return dev->get("AGonWheDir@1") == "3"; }));
  EXPECT_FALSE(d->paramMenuPage->progLayout()->okcancIsVisible());
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  EXPECT_TRUE(boxTexts().isEmpty());
}

// A set whose angle 1_1 the device never reports (its word holds -1): the
// angles cannot be typed, so no entry is lost on OK, and the set's next
// page shows no value the device does not hold.
TEST_F(HwProgStore, ASetsAnglesTheDeviceDoesNotReportTakeNoEntry) {
  connectTo({"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field", "AGonWheDir@1=1",
             "--field", "WB2We_Data__Tr[23][0]@1=4294967295", "--field", "WB2We_Data__Tr[24][0]@1=180000", "--field",
             "WB2We_Data__Tr[23][1]@1=60000", "--field", "WB2We_Data__Tr[24][1]@1=180000"});
  useTestClock();
  auto openGoniometer = [&]() -> r7ktParamAlg* {
    d->ParamsMenu(1);
    EXPECT_EQ(shown(), d->paramMenuPage);
    EXPECT_TRUE(d->paramMenuPage->progLayout()->clickCell(3, guModelDListA::ColText));
    if (d->pAlgSetupList == nullptr) return nullptr;
    EXPECT_TRUE(d->pAlgSetupList->progLayout()->clickCell(1, guModelDListA::ColText));
    return qobject_cast<r7ktParamAlg*>(d->tempParamPage);
  };
  r7ktParamAlg* page = openGoniometer();
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->isSystemPage());
  EXPECT_EQ(boxTexts(), QStringList{"ST_WB_WEIGHT_SEL_ANG_NO_ANSWER"});
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(page->rowValue(row), " --- ") << row;

  // Angle 1_2 typed as 90.0: the row takes no entry.
  keyboardAnswers("90");
  QvxKeyboard::clearRequests();
  page->layout()->clickCell(2, ModelOptions::ColAction);
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  EXPECT_EQ(page->rowValue(2), " --- ");
  EXPECT_FALSE(page->isEditable());

  // Back to the set's menu; an edit there would be ended with OK.
  d->Back();
  d->Back();
  ASSERT_EQ(shown(), d->paramMenuPage);
  if (d->paramMenuPage->progLayout()->okcancIsVisible()) {
    ASSERT_TRUE(d->paramMenuPage->progLayout()->clickOk());
  }
  EXPECT_FALSE(d->paramMenuPage->progLayout()->okcancIsVisible());
  EXPECT_EQ(boxTexts(), QStringList{"ST_WB_WEIGHT_SEL_ANG_NO_ANSWER"});

  // The set's page again: still nothing the device did not give.
  QvxMessageBox::clearRequests();
  d->Home();
  page = openGoniometer();
  ASSERT_NE(page, nullptr);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(page->rowValue(row), " --- ") << row;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d->iWeightAng[i], -1) << i;
  EXPECT_EQ(dev->get("WB2We_Data__Tr[24][0]@1"), "180000");
  EXPECT_EQ(dev->get("WB2We_Data__Tr[23][1]@1"), "60000");
}

}  // namespace
