// The page factories: which page a title id or class name gives under which
// device data, user level and connection, with which constructor values;
// what the pages and choice lists are wired to; the algorithm-setup list;
// and what the controller does when a page is left or shown.
#include <QPointer>
#include <QStringList>
#include <iterator>
#include <memory>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "proglayout.h"
#include "prod_fixture.h"
#include "r7ktparamalg.h"
#include "r7zzmenuutils.h"
#include "r7zzuserlevel.h"
#include "r7ktparamaccess.h"
#include "r7ktparamio.h"
#include "r7ktparamsnshw.h"
#include "r7kttestbitin.h"
#include "r7kttestbitout.h"

using namespace prodtest;

namespace {

// Each test gets a fresh StubPageTables on top of the base fixture, so the pages that the
// factories make from here on are recorded in tables->params and tables->dashboards, where the
// test can inspect their class name, constructor values and received calls.
class ProductFactory : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    // Made after the base's SetUp, so a controller built there still made its algorithm-parameter
    // page with the program's own maker, as AlgorithmParameterPageIsMadeOnceAndWiredOnce checks
    // before it builds a second controller.
    tables = std::make_unique<StubPageTables>();
  }
  void TearDown() override {
    ProductFixture::TearDown();
    // The base is torn down before the tables are released, which is the reverse of SetUp's order.
    tables.reset();
  }

  // Makes the page as the base's menus do: the page becomes the current
  // parameter page, is shown and started.
  StubParamPage* open(const char* key) {
    // The count before the open lets the check below prove that exactly one page was recorded.
    const int before = tables->params.size();
    // Returns null when the factory gives no page for the key under the current user level, device
    // flags and connection.
    ParamViewer* page = menuOpenParamPage(*d, QLatin1String(key), QLatin1String(key), true);
    if (page == nullptr) return nullptr;
    // Every successful open must record exactly one page, so that lastParam() is the page just
    // opened and not an older one.
    EXPECT_EQ(tables->params.size(), before + 1);
    return tables->lastParam();
  }

  // "<list title>-><page slot>" for every choice list whose touch reaches
  // the page, and "<page signal>-><controller slot>" for every list signal
  // of the page that reaches the controller.
  QStringList wiring(StubParamPage* page) {
    // The result is compared as a whole list, so its order counts: touch entries come first in
    // choiceLists() order, then signal entries in signalNames order, then Ok before Cancel.
    QStringList out;
    for (guModellistListA* list : choiceLists()) {
      // Each list is given exactly one row, so that touching row 0 has something to select,
      // whatever the list held before.
      list->clear();
      list->addRow(QStringLiteral("row"), false);
      // Clearing the page's calls keeps only the calls that this touch caused.
      page->calls.clear();
      touch(list, 0, guModellistListA::ColText);
      // A call is recorded as "name:argument"; section() keeps the name only, so
      // "TBaseListMenuChange:1" becomes "TBaseListMenuChange" and the entry reads like
      // "XT_TIMEBASE->TBaseListMenuChange".
      for (const QString& call : page->calls)
        out << container()->pageTitleId(list) + "->" + call.section(':', 0, 0);
    }
    // Every page is asked for all sixteen signals by name. invokeMethod does nothing and returns
    // false when the page has no such signal, so only the signals a page really declares and
    // connects add entries.
    const char* const signalNames[] = {
        "RPMListMenuSIGN",       "VIBListMenuSIGN",       "HW_ListMenuSIGN",          "UnitVibListMenuSIGN",
        "UnitAeListMenuSIGN",    "HeadTypeListMenuSIGN",  "HeadMotorListMenuSIGN",    "ALGListMenuSIGN",
        "ALGGonioListMenuSIGN",  "AlgoParamListMenuSIGN", "IOFcListMenuSIGN",         "BootFcListMenuSIGN",
        "IOBitListMenuSIGN",     "TBaseListMenuSIGN",     "GonioZeroPosListMenuSIGN", "RescaleListMenuSIGN"};
    for (const char* sig : signalNames) {
      // Cleared for each signal, so an entry names only the controller slots that this one signal
      // reached.
      d->slotCalls.clear();
      // A direct call makes the connected slots run before slotCalls is read on the next line.
      QMetaObject::invokeMethod(page, sig, Qt::DirectConnection);
      for (const QString& call : d->slotCalls) out << QLatin1String(sig) + "->" + call;
    }
    // The Ok and Cancel buttons are shown and then both clicked. A page with a save/abort pair
    // therefore adds "okcancel->…Save" followed by "okcancel->…Abort".
    d->slotCalls.clear();
    page->listLayout->okcancSetVisible(true);
    page->listLayout->clickOk();
    page->listLayout->clickCancel();
    for (const QString& call : d->slotCalls) out << "okcancel->" + call;
    return out;
  }

  // Fifteen choice lists. Their order here sets the order of the touch entries in wiring(), for
  // example the units list before the AE list on the units page.
  QList<guModellistListA*> choiceLists() const {
    return {d->pRpmModeList,   d->pFilterTypeList, d->pAlgTypeList,   d->pGainList,      d->pUnbalUnitList,
            d->pAeUnitList,    d->pHeadTypeList,   d->pMotorTypeList, d->pGonioList,     d->pFcTypeList,
            d->pFcBootList,    d->pConfigBitList,  d->pTimeBaseList,  d->pScaleZeroList, d->pResizeList};
  }

  // The tests use a clickable Back as the sign that no other page is being edited; with Back not
  // clickable, the factories hand editing = true to a new page.
  void setBackClickable(bool clickable) { header()->backButton()->setClickEnabled(clickable); }

  std::unique_ptr<StubPageTables> tables;
};

// The program's own tables make the hardware-programming pages, the units
// page and the algorithm pages of a set's menu (the real classes, not null).
TEST(ProductPageTables, HardwareProgrammingAndAlgorithmPagesAreMade) {
  // Each row says which page class one key gives with one connection state and one
  // hardware-programming setting, with the real makers of the program rather than StubPageTables.
  const struct {
    const char* key;
    bool connected;
    int hwProgMenu;
    const char* className;
    int setNumber;  // r7ktParamAlg: -1 the hardware form; else -2 (not checked)
    bool goniometer;
  } rows[] = {
      {"XT_HEAD_SETUP", true, 1, "r7ktParamHead", -2, false},
      {"XT_UNITS", true, 0, "r7ktParamUnits", -2, false},
      {"XT_UNITS", false, 0, "ParamViewer", -2, false},
      {"XT_BALA_DASHBOARD", true, 1, "r7ktParamAlgHw", -2, false},
      {"XT_BALA_DASHBOARD", true, 0, "r7ktParamAlg", 3, false},
      {"XT_BALP_DASHBOARD", true, 1, "r7ktParamAlg", -1, true},
      {"XT_BALP_DASHBOARD", false, 0, "r7ktParamAlg", 3, true},
  };
  FakeDevice dev;
  dev.setHeadFlags(0x321);
  guMainStack stack;
  // No StubPageTables exists in this test, so this director and every page it makes use the
  // program's own maker tables.
  r7ktDirector director(&stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  menutest::loginAs(director, 2);
  // The algorithm-parameter page is made when the director is built, before any row below is
  // tried.
  ASSERT_NE(director.pAlgParamPage, nullptr);
  EXPECT_STREQ(director.pAlgParamPage->metaObject()->className(), "r7ktParamAlgParam");
  // Set 3 is the value the rows expect as setNumber for the set form. For example,
  // XT_BALA_DASHBOARD with hwprog 0 gives set 3, while XT_BALP_DASHBOARD with hwprog 1 gives the
  // hardware form, -1.
  director.iParamSet = 3;
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.key << " hwprog " << r.hwProgMenu << " connected " << r.connected);
    director.connected = r.connected;
    director.iHwProgMenu = r.hwProgMenu;
    // The page is owned here and deleted at the end of each iteration, so no row sees a page left
    // over from the previous one.
    std::unique_ptr<ParamViewer> page(director.createParamPage(r.key));
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), r.className);
    // Only pages that cast to r7ktParamAlg have their set number and goniometer flag checked.
    if (auto* alg = qobject_cast<r7ktParamAlg*>(page.get())) {
      EXPECT_EQ(alg->setNumber(), r.setNumber);
      EXPECT_EQ(alg->isGoniometer(), r.goniometer);
    }
  }
  // Puts back the connection and user level that this test changed, since loginAs raised the level
  // to 2.
  director.connected = false;
  userLevelReset();
}

// The program's own tables hold a maker for every page class the factories
// name, and each maker makes the class it stands under (a missing maker
// would leave its menu row opening nothing).
TEST(ProductPageTables, EveryClassIsMadeByItsOwnMaker) {
  const char* const paramClasses[] = {
      "r7ktParamRpm",   "r7ktParamAcc",      "r7ktParamVib",      "r7ktParamGap",     "r7ktParamCra",
      "r7ktParam_Hw",   "r7ktParamUnits",    "r7ktParamHead",     "r7ktParamSnsHw",   "r7ktParamAlgHw",
      "r7ktParamAlg",   "r7ktParamAlgParam", "r7ktParamDashBalp", "r7ktParamIO",      "r7ktParamDash",
      "r7ktTestBitIn",  "r7ktTestBitOut",    "r7ktParamClient",   "r7ktParamLogBal"};
  const char* const dashClasses[] = {"r7ktDashBalm", "r7ktDashBalp", "r7ktDashBala", "r7ktDashSurv",
                                     "r7ktDashAe",   "r7ktDashZero", "r7ktDashGrap", "r7ktDashSpec",
                                     "r7ktDashHome", "r7ktDashCurr", "r7ktDashVolt", "r7ktDashTemp"};
  FakeDevice dev;
  dev.setHeadFlags(0x321);
  dev.setStat(94, 10);
  guMainStack stack;
  r7ktDirector director(&stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  // One table of makers against its classes; make builds a page by name.
  auto check = [](const auto& makers, const auto& classes, auto make) {
    // The table must hold exactly these classes, so an extra maker that no factory names also
    // fails the test.
    EXPECT_EQ(makers.size(), static_cast<int>(std::size(classes)));
    for (const char* cls : classes) {
      SCOPED_TRACE(cls);
      // value() of an absent name gives an empty maker, which tests false here, so the message
      // points to the missing entry rather than to a crash.
      ASSERT_TRUE(makers.value(cls)) << "no maker";
      // Each page is built from default constructor values and is deleted right after its check.
      const auto page = make(cls);
      ASSERT_NE(page, nullptr);
      // The class name must match exactly, so a maker that builds a base class or a related class
      // under another name is caught.
      EXPECT_STREQ(page->metaObject()->className(), cls);
    }
  };
  check(r7ktParamMakers(), paramClasses,
        [](const char* cls) { return std::unique_ptr<ParamViewer>(r7ktParamPageMake(cls, r7ktParamArgs{})); });
  check(r7ktDashMakers(), dashClasses,
        [](const char* cls) { return std::unique_ptr<DashboardViewer>(r7ktDashboardMake(cls, r7ktDashArgs{})); });
  userLevelReset();
}

// Without device data (neither connected nor loaded) the units and I/O
// titles give an empty page that cannot be edited, also with the program's
// own tables.
TEST(ProductPageTables, WithoutDeviceDataUnitsAndIoGiveAnEmptyReadOnlyPage) {
  FakeDevice dev;
  dev.setHeadFlags(0x321);
  dev.setStat(94, 10);
  guMainStack stack;
  r7ktDirector director(&stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  menutest::loginAs(director, 2);
  // These preconditions hold for a director that has just been built: it is neither connected nor
  // in load mode.
  ASSERT_FALSE(director.connected);
  ASSERT_FALSE(director.loadMode);
  for (const char* key : {"XT_UNITS", "XT_IO_PROG"}) {
    std::unique_ptr<ParamViewer> empty(director.createParamPage(key));
    ASSERT_NE(empty, nullptr) << key;
    // The page is exactly the ParamViewer base, not a subclass.
    EXPECT_EQ(empty->metaObject(), &ParamViewer::staticMetaObject);
    EXPECT_FALSE(empty->isEditable());
  }
  userLevelReset();
}

// The program's makers of the PLC I/O, sensor alarm and I/O test pages hand
// the factory's values to the right constructor arguments.
TEST(ProductPageTables, IoSensorAndTestPagesByClassName) {
  ParamValueSource source;
  // The pages read device values through these callbacks while they are being built. The callbacks
  // are installed process-wide and removed at the end of the test.
  source.value = [](int id, const ParamAccessRec&) { return id == 90 ? 2 : 0; };
  source.state = [] { return 12u; };
  source.status = [](int item) { return item == 94 ? 7 : item == 89 ? 3 : 0; };
  paramValueSourceSet(source);
  // All four combinations of flag and clickable are tried, each with editing set to true.
  for (bool flag : {false, true}) {
    for (bool clickable : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "flag " << flag << " clickable " << clickable);
      r7ktParamArgs a;
      a.flag = flag;
      a.clickable = clickable;
      a.editing = true;
      std::unique_ptr<ParamViewer> io(r7ktParamPageMake(QStringLiteral("r7ktParamIO"), a));
      auto* iop = qobject_cast<r7ktParamIO*>(io.get());
      ASSERT_NE(iop, nullptr);
      // canEdit follows clickable, while isEditable follows editing, which is true in every pass.
      EXPECT_EQ(iop->canEdit(), clickable);
      EXPECT_TRUE(iop->isEditable());

      std::unique_ptr<ParamViewer> sns(r7ktParamPageMake(QStringLiteral("r7ktParamSnsHw"), a));
      auto* sp = qobject_cast<r7ktParamSnsHw*>(sns.get());
      ASSERT_NE(sp, nullptr);
      // The same flag picks the sensor: true gives AccelerationSensor, false gives SpeedSensor.
      EXPECT_EQ(sp->sensor(), flag ? r7ktParamSnsHw::AccelerationSensor : r7ktParamSnsHw::SpeedSensor);
      EXPECT_EQ(sp->canEdit(), clickable);
      EXPECT_TRUE(sp->isEditable());

      std::unique_ptr<ParamViewer> out(r7ktParamPageMake(QStringLiteral("r7ktTestBitOut"), a));
      auto* op = qobject_cast<r7ktTestBitOut*>(out.get());
      ASSERT_NE(op, nullptr);
      // For the output test page the flag becomes endUser. The page shows three rows whichever way
      // the flag is set.
      EXPECT_EQ(op->endUser(), flag);
      EXPECT_EQ(op->rowCount(), 3);
      EXPECT_FALSE(op->isEditable()) << "a test page holds no edit";

      std::unique_ptr<ParamViewer> in(r7ktParamPageMake(QStringLiteral("r7ktTestBitIn"), a));
      ASSERT_NE(qobject_cast<r7ktTestBitIn*>(in.get()), nullptr);
      EXPECT_FALSE(in->isEditable());
      // The default constructor values give no parent, so the unique_ptr is the page's only owner.
      EXPECT_EQ(in->parent(), nullptr);
    }
  }
  // An empty source replaces the callbacks, so that later tests do not read these made-up values.
  paramValueSourceSet({});
}

TEST_F(ProductFactory, ParameterPagesByTitleAndGate) {
  struct Case {
    const char* key;
    std::uint32_t headFlags;
    int level;
    bool connected;
    bool loaded;
    std::uint32_t dataVersion;
    int hwProgMenu;
    // Cases with a null className expect no page and no recorded maker call.
    const char* className;  // null: no page
    // Constructor values as "clickable,flag,editing,set,kind,connected"
    // (- for a value the class does not take).
    const char* args;
  };
  // Example row: XT_RPM, connected, gives r7ktParamRpm with clickable 1, editing 0 and set 4 (the
  // iParamSet value below); the same key, only loaded, gives clickable 0.
  const Case cases[] = {
      {"XT_RPM", 0, 0, true, false, 0, 0, "r7ktParamRpm", "1,-,0,4,-,-"},
      {"XT_RPM", 0, 0, false, true, 0, 0, "r7ktParamRpm", "0,-,0,4,-,-"},
      {"XT_ACCEL", 0, 0, true, false, 0, 0, "r7ktParamAcc", "1,-,0,4,-,-"},
      {"XT_WB_BALANCING", 0, 0, true, false, 0, 0, "r7ktParamVib", "1,-,0,4,-,-"},
      {"XT_GAP", 0x321, 0, true, false, 0, 0, "r7ktParamGap", "1,0,0,4,-,-"},
      {"XT_GAP", 0x321, 1, true, false, 0, 0, "r7ktParamGap", "1,1,0,4,-,-"},
      {"XT_GAP", 0x322, 2, true, false, 0, 0, nullptr, ""},
      {"XT_CRASH", 0x321, 2, true, false, 0, 0, "r7ktParamCra", "1,1,0,4,-,-"},
      {"XT_CRASH", 0x320, 2, true, false, 0, 0, nullptr, ""},
      {"XT_GAIN", 0x321, 0, true, false, 0, 0, "r7ktParam_Hw", "1,-,0,4,-,-"},
      {"XT_GAIN", 0x312, 0, true, false, 0, 0, nullptr, ""},
      {"XT_UNITS", 0, 0, true, false, 0, 0, "r7ktParamUnits", "-,-,0,-,-,-"},
      {"XT_UNITS", 0, 0, false, true, 0, 0, "r7ktParamUnits", "-,-,0,-,-,-"},
      {"XT_HEAD_SETUP", 0, 0, true, false, 0, 1, "r7ktParamHead", "0,-,0,-,-,-"},
      {"XT_HEAD_SETUP", 0, 1, true, false, 0, 1, "r7ktParamHead", "1,-,0,-,-,-"},
      {"XT_ACC_SENS_SETUP", 0, 1, true, false, 0, 1, "r7ktParamSnsHw", "1,1,0,-,-,-"},
      {"XT_RPM_SENS_SETUP", 0, 0, true, false, 0, 1, "r7ktParamSnsHw", "0,0,0,-,-,-"},
      {"XT_BALA_DASHBOARD", 0x21, 0, true, false, 0, 1, "r7ktParamAlgHw", "-,-,0,-,-,-"},
      {"XT_BALA_DASHBOARD", 0x21, 0, false, true, 0, 0, "r7ktParamAlg", "0,-,0,4,0,1"},
      {"XT_BALA_DASHBOARD", 0x22, 0, true, false, 0, 0, nullptr, ""},
      {"XT_BALP_DASHBOARD", 0x311, 2, true, false, 0, 0, nullptr, ""},
      {"XT_BALP_DASHBOARD", 0x321, 0, true, false, 0, 1, "r7ktParamAlg", "0,-,0,-1,1,1"},
      {"XT_BALP_DASHBOARD", 0x321, 1, false, true, 0, 1, "r7ktParamAlg", "1,-,0,-1,1,0"},
      {"XT_BALP_DASHBOARD", 0x321, 1, true, false, 0, 0, "r7ktParamAlg", "1,-,0,4,1,1"},
      {"GrapDashboardViewsParam", 0, 0, true, false, 0, 0, "r7ktParamDashBalp", "1,-,0,-,-,-"},
      {"XT_IO_PROG", 0, 0, true, false, 0, 0, "r7ktParamIO", "0,-,0,-,-,-"},
      {"XT_IO_PROG", 0, 2, false, true, 0, 0, "r7ktParamIO", "1,-,0,-,-,-"},
      {"XT_GRAP_DASHBOARD", 0, 0, true, false, 2, 0, nullptr, ""},
      {"XT_GRAP_DASHBOARD", 0, 0, true, false, 3, 0, "r7ktParamDash", "1,-,0,-,-,-"},
      {"XT_TEST_INPUT", 0, 2, true, false, 0, 0, "r7ktTestBitIn", "-,-,-,-,-,-"},
      {"XT_TEST_OUTPUT", 0, 0, true, false, 0, 0, "r7ktTestBitOut", "-,1,-,-,-,-"},
      {"XT_TEST_OUTPUT", 0, 1, true, false, 0, 0, "r7ktTestBitOut", "-,0,-,-,-,-"},
      {"XT_CLIENTSETTINGS", 0, 0, false, false, 0, 0, "r7ktParamClient", "1,-,0,-,-,-"},
      {"XT_LOGGING_BALANCING", 0, 1, true, false, 0, 0, nullptr, ""},
      {"XT_LOGGING_BALANCING", 0, 2, true, false, 0, 0, "r7ktParamLogBal", "-,1,0,-,-,-"},
      {"XT_NONE", 0x321, 2, true, false, 10, 0, nullptr, ""},
      {"xt_rpm", 0x321, 2, true, false, 10, 0, nullptr, ""},
  };
  // With Back clickable no edit is pending, so editing is expected as 0 in every row.
  setBackClickable(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " flags 0x" << std::hex << c.headFlags << std::dec << " level "
                                      << c.level << " hwprog " << c.hwProgMenu);
    menutest::loginAs(*d, c.level);
    d->connected = c.connected;
    d->loadMode = c.loaded;
    d->iParamSet = 4;
    // iParamSet stays 4 for every case, and hwProgMenu switches between the set form and the
    // hardware form of the head, sensor and algorithm keys.
    d->iHwProgMenu = c.hwProgMenu;
    dev.setHeadFlags(c.headFlags);
    // Status item 94 receives the case's dataVersion. The XT_GRAP_DASHBOARD rows differ only in
    // this value: 2 gives no page, 3 gives r7ktParamDash.
    dev.setStat(94, c.dataVersion);
    const int before = tables->params.size();
    std::unique_ptr<ParamViewer> page(d->createParamPage(c.key));
    if (c.className == nullptr) {
      EXPECT_EQ(page, nullptr);
      // A case without a page must also leave the tables untouched, which shows that no maker was
      // called.
      EXPECT_EQ(tables->params.size(), before);
      continue;
    }
    ASSERT_NE(page, nullptr);
    StubParamPage* stub = tables->lastParam();
    // The page returned must be the one recorded, not a copy or a wrapper around it.
    ASSERT_EQ(stub, page.get());
    EXPECT_EQ(stub->className, c.className);
    const QStringList want = QString::fromLatin1(c.args).split(',');
    const r7ktParamArgs& a = stub->args;
    // The values are compared as text, in the same order as the args string; bools become "0" or
    // "1".
    const QStringList got{QString::number(a.clickable), QString::number(a.flag), QString::number(a.editing),
                          QString::number(a.set),       QString::number(a.kind), QString::number(a.connected)};
    for (int i = 0; i < 6; ++i) {
      // A "-" position is skipped because that class does not take that value.
      if (want.at(i) != "-") {
        EXPECT_EQ(got.at(i), want.at(i)) << "value " << i;
      }
    }
  }
  // The two pages with a main-stack parent.
  for (const char* key : {"XT_CLIENTSETTINGS", "XT_LOGGING_BALANCING"}) {
    std::unique_ptr<ParamViewer> page(d->createParamPage(key));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tables->lastParam()->args.parent, stack);
  }
}

TEST_F(ProductFactory, WithoutDeviceDataUnitsAndIoGiveAnEmptyPage) {
  // The fixture's controller starts neither connected nor loaded, so both keys give the plain
  // ParamViewer page.
  for (const char* key : {"XT_UNITS", "XT_IO_PROG"}) {
    std::unique_ptr<ParamViewer> page(d->createParamPage(key));
    ASSERT_NE(page, nullptr) << key;
    EXPECT_EQ(page->metaObject(), &ParamViewer::staticMetaObject) << key;
  }
  // The empty page is built without any maker from the tables, so nothing is recorded.
  EXPECT_TRUE(tables->params.isEmpty());
}

TEST_F(ProductFactory, TrialWeightPageGetsTheControllersWeightAngles) {
  dev.setHeadFlags(0x21);
  d->connected = true;
  std::unique_ptr<ParamViewer> page(d->createParamPage("XT_BALP_DASHBOARD"));
  ASSERT_NE(page, nullptr);
  const r7ktParamArgs& a = tables->lastParam()->args;
  // The angle pointers point into the controller's own array, and the middle two are crossed: the
  // page's second angle is iWeightAng[2] and its third is iWeightAng[1].
  EXPECT_EQ(a.angles[0], &d->iWeightAng[0]);
  EXPECT_EQ(a.angles[1], &d->iWeightAng[2]);
  EXPECT_EQ(a.angles[2], &d->iWeightAng[1]);
  EXPECT_EQ(a.angles[3], &d->iWeightAng[3]);
  dev.setHeadFlags(0x21);
  std::unique_ptr<ParamViewer> automatic(d->createParamPage("XT_BALA_DASHBOARD"));
  // The automatic-balancing page gets no angle pointers at all.
  for (int* angle : tables->lastParam()->args.angles) EXPECT_EQ(angle, nullptr);
}

TEST_F(ProductFactory, APageOpenedWhileEditingKeepsTheEditedValues) {
  d->connected = true;
  // Nothing edited: the page starts from the device's values.
  setBackClickable(true);
  // The device log is cleared before each creation, so each check sees only what that one creation
  // sent.
  dev.sent.clear();
  std::unique_ptr<ParamViewer> fresh(d->createParamPage("XT_RPM"));
  // A fresh page sends exactly one request to the device and starts with editing false.
  EXPECT_EQ(dev.sent, QStringList{"R19"});
  EXPECT_FALSE(tables->lastParam()->args.editing);
  // Back not clickable: another page is being edited.
  setBackClickable(false);
  dev.sent.clear();
  std::unique_ptr<ParamViewer> edited(d->createParamPage("XT_RPM"));
  // When another page is being edited, the new page sends nothing and takes editing = true, so it
  // is editable from the start.
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_TRUE(tables->lastParam()->args.editing);
  EXPECT_TRUE(edited->isEditable());
}

TEST_F(ProductFactory, PagesAreWiredToTheirChoiceListsAndSlots) {
  struct Case {
    const char* key;
    int hwType;
    int hwProgMenu;
    QStringList wiring;
  };
  // Example of a case: XT_HEAD_SETUP with hwType 17 loses the head-type list and its signal, which
  // hwType 1 has, but keeps the motor list and the save/abort pair.
  const Case cases[] = {
      {"XT_RPM", 1, 0, {"XT_RPM_MODE->RPMListMenuChange", "RPMListMenuSIGN->RPMListMenuView"}},
      {"XT_ACCEL", 1, 0, {}},
      {"XT_WB_BALANCING", 1, 0, {"XT_FILTER_TYPE->VIBListMenuChange", "VIBListMenuSIGN->VIBListMenuView"}},
      {"XT_GAIN", 1, 0, {"XT_GAIN->HW_ListMenuChange", "HW_ListMenuSIGN->HW_ListMenuView"}},
      {"XT_UNITS",
       1,
       0,
       {"XT_UNBAL->UnitVibListMenuChange", "XT_AE->UnitAeListMenuChange", "UnitVibListMenuSIGN->UnitVibListMenuView",
        "UnitAeListMenuSIGN->UnitAeListMenuView", "okcancel->UnitsParamSave", "okcancel->UnitsParamAbort"}},
      {"XT_HEAD_SETUP",
       1,
       1,
       {"XT_RXTX_GROUP->HeadTypeListMenuChange", "XT_MOTOR_TYPE->HeadMotorListMenuChange",
        "HeadTypeListMenuSIGN->HeadTypeListMenuView", "HeadMotorListMenuSIGN->HeadMotorListMenuView",
        "okcancel->HeadParamSave", "okcancel->HeadParamAbort"}},
      {"XT_HEAD_SETUP",
       17,
       1,
       {"XT_MOTOR_TYPE->HeadMotorListMenuChange", "HeadMotorListMenuSIGN->HeadMotorListMenuView",
        "okcancel->HeadParamSave", "okcancel->HeadParamAbort"}},
      {"XT_ACC_SENS_SETUP", 1, 1, {"okcancel->SnsHwParamSave", "okcancel->SnsHwParamAbort"}},
      {"XT_BALA_DASHBOARD",
       1,
       1,
       {"AlgoParamListMenuSIGN->AlgoParamListMenuView", "okcancel->AlgoParamSave", "okcancel->AlgoParamAbort"}},
      {"XT_BALA_DASHBOARD", 1, 0, {"XT_ALG_TYPE->ALGListMenuChange", "ALGListMenuSIGN->ALGListMenuView"}},
      {"XT_BALP_DASHBOARD",
       1,
       1,
       {"XT_WEIGHTS_WHEEL_GONIOMETER->ALGGonioListMenuChange", "ALGGonioListMenuSIGN->HeadGonioListMenuView",
        "okcancel->GonioParamSave", "okcancel->GonioParamAbort"}},
      {"XT_BALP_DASHBOARD",
       1,
       0,
       {"XT_WEIGHTS_WHEEL_GONIOMETER->ALGGonioListMenuChange", "ALGGonioListMenuSIGN->ALGGonioListMenuView"}},
      {"GrapDashboardViewsParam",
       1,
       0,
       {"XT_SCALE_ZERO_POSITION->GonioZeroPosListMenuChange", "GonioZeroPosListMenuSIGN->GonioZeroPosListMenuView"}},
      {"XT_IO_PROG",
       1,
       0,
       {"XT_FC_TYPE->IOFcListMenuChange", "XT_FC_BOOT->BootFcListMenuChange", "XT_CONFIG_BIT->IOBitListMenuChange",
        "IOFcListMenuSIGN->IOFcListMenuView", "BootFcListMenuSIGN->BootFcListMenuView",
        "IOBitListMenuSIGN->IOBitListMenuView", "okcancel->IOParamSave", "okcancel->IOParamAbort"}},
      {"XT_GRAP_DASHBOARD", 1, 0, {"XT_TIMEBASE->TBaseListMenuChange", "TBaseListMenuSIGN->TBaseListMenuView"}},
      {"XT_CLIENTSETTINGS", 1, 0, {"XT_RESIZE->RescaleListMenuChange", "RescaleListMenuSIGN->RescaleListMenuView"}},
      {"XT_TEST_OUTPUT", 1, 0, {}},
  };
  d->connected = true;
  dev.setHeadFlags(0x321);
  // These values make every key in the table give a page.
  dev.setStat(94, 3);
  // Outside manual mode a touch on a choice list would close it again.
  dev.setState(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " hw " << c.hwType << " hwprog " << c.hwProgMenu);
    // iHwType is what separates the two XT_HEAD_SETUP cases.
    d->iHwType = c.hwType;
    d->iHwProgMenu = c.hwProgMenu;
    std::unique_ptr<ParamViewer> page(d->createParamPage(c.key));
    ASSERT_NE(page, nullptr);
    // Pages made in earlier cases stay recorded, but lastParam() is the one just made.
    EXPECT_EQ(wiring(tables->lastParam()), c.wiring);
  }
}

TEST_F(ProductFactory, GainListShowsTheGainPagesKindWithItsValueMarked) {
  struct Case {
    int kind;
    int value;
    QStringList rows;
    int marked;
  };
  // A kind of 0x10 gives the two band rows and marks row value - 1. Other kinds give the three
  // level rows: value 0x10 marks row 0 and 0x30 marks row 2, while 0x40 marks none (-1).
  const Case cases[] = {
      {0x10, 1, {"XT_BAND_1", "XT_BAND_2"}, 0},
      {0x10, 2, {"XT_BAND_1", "XT_BAND_2"}, 1},
      {0x20, 0x10, {"XT_LOW", "XT_MEDIUM", "XT_HIGH"}, 0},
      {0x00, 0x30, {"XT_LOW", "XT_MEDIUM", "XT_HIGH"}, 2},
      {0x30, 0x40, {"XT_LOW", "XT_MEDIUM", "XT_HIGH"}, -1},
  };
  dev.setHeadFlags(0x321);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The gain page reads its kind and value from the device when it is
    // made; the stand-in is given them by the maker.
    r7ktParamMakers()["r7ktParam_Hw"] = [&c, this](const r7ktParamArgs& a) {
      auto* page = new StubParamPage("r7ktParam_Hw", a);
      page->gainKind = c.kind;
      page->gainValue = c.value;
      tables->params << page;
      return page;
    };
    StubParamPage* page = open("XT_GAIN");
    ASSERT_NE(page, nullptr);
    QStringList rows;
    // The gain list is filled when the page is opened, before the list is ever shown.
    for (int r = 0; r < d->pGainList->rowCount(); ++r) rows << d->pGainList->text(r);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(d->pGainList->selected(), c.marked);
    // Shown, the list is titled by the kind.
    dev.setState(12);
    d->showPage(d->pGainList, true);
    EXPECT_EQ(container()->titleText(), c.kind == 0x10 ? "XT_BAND" : "XT_GAIN");
    // Going home before the next case leaves a clean page stack for the next open.
    d->Home();
  }
}

TEST_F(ProductFactory, AlgorithmParameterPageIsMadeOnceAndWiredOnce) {
  // The program's own table made the real page at start-up.
  ASSERT_NE(d->pAlgParamPage, nullptr);
  EXPECT_STREQ(d->pAlgParamPage->metaObject()->className(), "r7ktParamAlgParam");
  // Now with the stand-ins of the tables.
  delete stack;
  stack = new guMainStack;
  d = new SlotDirector(stack);
  ASSERT_NE(d->pAlgParamPage, nullptr);
  auto* algParam = qobject_cast<StubParamPage*>(d->pAlgParamPage);
  ASSERT_NE(algParam, nullptr);
  EXPECT_EQ(algParam->className, "r7ktParamAlgParam");
  // Made on the home page, where Back is not clickable.
  EXPECT_TRUE(algParam->args.editing);
  // The page is added with an empty title id and the help id XT_ALG_SETUP.
  EXPECT_EQ(container()->pageTitleId(algParam), "");
  EXPECT_EQ(container()->pageHelpId(algParam), "XT_ALG_SETUP");

  d->connected = true;
  d->iHwProgMenu = 1;
  dev.setHeadFlags(0x21);
  // Each temporary unique_ptr deletes its page straight away; only the repeated wiring of the
  // shared algorithm-parameter page is under test.
  for (int visit = 0; visit < 3; ++visit) std::unique_ptr<ParamViewer>(d->createParamPage("XT_BALA_DASHBOARD"));
  // However often the hardware form is opened, one connection carries the
  // page's Home request to the header.
  header()->homeButton()->setClickEnabled(true);
  emit algParam->enablingHomeSIGN(false);
  EXPECT_FALSE(header()->homeButton()->isClickEnabled());
  // Exactly one receiver, even after three visits, shows that no duplicate connection was made.
  EXPECT_EQ(algParam->receiverCount(SIGNAL(enablingHomeSIGN(bool))), 1);
}

TEST_F(ProductFactory, AlgorithmSetupListOpensItsPagesAndGoesWhenLeft) {
  d->connected = true;
  dev.setHeadFlags(0x21);
  // Opens the menu of set 1, whose row 3 is expected to be XT_ALG_SETUP.
  d->ParamsMenu(1);
  ASSERT_EQ(shown(), d->paramMenuPage);
  setBackClickable(false);  // a parameter of the set was edited before
  header()->homeButton()->setClickEnabled(false);
  // The row "XT_ALG_SETUP" (row 3) opens the list, not a page.
  ASSERT_TRUE(touch(d->paramMenuPage, 3, guModelDListA::ColText));
  guModelDListA* list = d->pAlgSetupList;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(shown(), list);
  // Touching that row builds the list only; no parameter page is made, so tempParamPage stays
  // null.
  EXPECT_EQ(d->tempParamPage, nullptr);
  EXPECT_EQ(container()->pageTitleId(list), "XT_ALG_SETUP");
  ASSERT_EQ(list->rowCount(), 2);
  ASSERT_EQ(d->qAlgSetupTitles.size(), 2);
  EXPECT_STREQ(d->qAlgSetupTitles.value(0), "XT_BALA_DASHBOARD");
  EXPECT_STREQ(d->qAlgSetupTitles.value(1), "XT_BALP_DASHBOARD");
  // From a set's menu the list may go home.
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());

  // A row opens the page of its title as the current parameter page.
  ASSERT_TRUE(touch(list, 1, guModelDListA::ColText));
  StubParamPage* page = tables->lastParam();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->className, "r7ktParamAlg");
  EXPECT_EQ(page->args.kind, 1);
  EXPECT_EQ(d->tempParamPage, page);
  EXPECT_EQ(shown(), page);
  // A page opened from the list is started as a parameter page, which shows up as its enterParam
  // call.
  EXPECT_TRUE(page->calls.contains("enterParam"));
  // Its Home and Back requests reach the header.
  emit page->enablingBackSIGN(true);
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  // Back is made unclickable again to act as a pending edit below the list for the steps that
  // follow.
  setBackClickable(false);

  // Back to the list, then back to the menu: the list goes.
  d->Back();
  EXPECT_EQ(shown(), list);
  QPointer<guModelDListA> gone = list;
  // Leaving the list for the menu takes it out of the container and clears pAlgSetupList; the
  // widget itself is deleted later.
  d->Back();
  EXPECT_EQ(shown(), d->paramMenuPage);
  EXPECT_EQ(d->pAlgSetupList, nullptr);
  EXPECT_FALSE(container()->hasPage(gone));
  // The list is deleted with a deferred delete, so the QPointer becomes null only after the
  // pending deletes have run.
  flushDeletes();
  EXPECT_TRUE(gone.isNull());
  // An edit still pending below keeps Home closed again.
  setBackClickable(false);
  // Although the list allowed Home while it was shown, Home goes back to not clickable once the
  // pending edit below is seen again.
  EXPECT_FALSE(header()->homeButton()->isClickEnabled());
}

TEST_F(ProductFactory, LeavingAChoiceListKeepsAPendingEditOpen) {
  d->connected = true;
  dev.setState(12);
  StubParamPage* page = open("XT_UNITS");
  ASSERT_NE(page, nullptr);
  // The page reports pending changes with its Ok and Cancel hidden, the state a choice list leaves
  // behind while it is shown.
  page->setEditableFlag(true);
  page->listLayout->okcancSetVisible(false);
  setBackClickable(true);
  d->showPage(d->pUnbalUnitList, true);
  ASSERT_EQ(shown(), d->pUnbalUnitList);
  // Coming back from a list of the units set brings back Ok and Cancel and closes Back, so the
  // pending edit can only be saved or aborted.
  d->Back();
  EXPECT_EQ(shown(), page);
  EXPECT_TRUE(page->listLayout->okcancIsVisible());
  EXPECT_FALSE(header()->backButton()->isClickEnabled());

  // A list that is not part of the set (the speed modes) leaves it alone;
  // so does a page without pending changes.
  page->listLayout->okcancSetVisible(false);
  setBackClickable(true);
  // The speed-mode list is not part of the units set, so leaving it does not touch the units
  // page's buttons.
  d->showPage(d->pRpmModeList, true);
  d->Back();
  EXPECT_FALSE(page->listLayout->okcancIsVisible());
  // Without pending changes, leaving even a list of the set leaves the buttons hidden.
  page->setEditableFlag(false);
  d->showPage(d->pUnbalUnitList, true);
  d->Back();
  EXPECT_FALSE(page->listLayout->okcancIsVisible());
}

TEST_F(ProductFactory, ChoiceListsCloseOutsideManualMode) {
  struct Case {
    // A pointer to a controller member, so each case can name its list before the controller's
    // lists exist.
    guModellistListA* SlotDirector::*list;
    int gonioFromHead;
    bool closes;
  };
  const Case cases[] = {
      {&SlotDirector::pUnbalUnitList, 0, true}, {&SlotDirector::pAeUnitList, 0, true},
      {&SlotDirector::pHeadTypeList, 0, true},  {&SlotDirector::pMotorTypeList, 0, true},
      {&SlotDirector::pFcTypeList, 0, true},    {&SlotDirector::pFcBootList, 0, true},
      {&SlotDirector::pConfigBitList, 0, true}, {&SlotDirector::pGainList, 0, true},
      {&SlotDirector::pGonioList, 1, true},     {&SlotDirector::pGonioList, 0, false},
      {&SlotDirector::pRpmModeList, 0, false},  {&SlotDirector::pTimeBaseList, 0, false},
  };
  // The settings page is what each case expects to see again after a list closes.
  d->Settings();
  QWidget* below = shown();
  for (const Case& c : cases) {
    guModellistListA* list = d->*(c.list);
    SCOPED_TRACE(container()->pageTitleId(list).toStdString());
    // The goniometer list closes outside manual mode only when iGonioFromHead is 1.
    d->iGonioFromHead = c.gonioFromHead;
    // State 11 is not manual mode, so lists of the closing kind go back to the page below as soon
    // as they are shown.
    dev.setState(11);
    d->showPage(list, true);
    EXPECT_EQ(shown(), c.closes ? below : list);
    // Back is needed only when the list stayed open; otherwise the page below is already shown.
    if (shown() == list) d->Back();
    // In manual mode every list stays.
    dev.setState(12);
    d->showPage(list, true);
    EXPECT_EQ(shown(), list);
    d->Back();
    // An ASSERT, because a wrong page here would make every later case compare against the wrong
    // page below.
    ASSERT_EQ(shown(), below);
  }
}

TEST_F(ProductFactory, FactoryResetRowNeedsAConnectedManualDeviceAndAUserAboveEndUser) {
  struct Case {
    bool connected;
    int level;
    int state;
    bool readOnly;
  };
  // The factory row (row 3) becomes usable only when the device is connected, the user level is 1
  // or more and the state is 12; each other case breaks exactly one of these conditions.
  const Case cases[] = {
      {true, 1, 12, false}, {false, 1, 12, true}, {true, 0, 12, true}, {true, 2, 11, true}, {true, 2, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.connected << " " << c.level << " " << c.state);
    menutest::loginAs(*d, c.level);
    d->connected = c.connected;
    dev.setState(c.state);
    // The four rows are built again in each case, so row 3 is always XT_FACTORY.
    d->backupMenu->clear();
    for (const char* row : {"XT_LOAD", "XT_RESTORE", "XT_BACKUP", "XT_FACTORY"})
      d->backupMenu->addRow(row, QString(), false);
    // Row 3 is first set to the opposite of the expected state, so only showing the page can
    // produce the value that is checked.
    d->backupMenu->setReadOnly(3, !c.readOnly);
    d->showPage(d->backupMenu, true);
    EXPECT_EQ(d->backupMenu->isReadOnly(3), c.readOnly);
    d->Home();
  }
}

TEST_F(ProductFactory, DashboardsByClassName) {
  const char* const classes[] = {"r7ktDashBalm", "r7ktDashBalp", "r7ktDashBala", "r7ktDashSurv",
                                 "r7ktDashAe",   "r7ktDashZero", "r7ktDashGrap", "r7ktDashSpec",
                                 "r7ktDashHome", "r7ktDashCurr", "r7ktDashVolt", "r7ktDashTemp"};
  for (const char* cls : classes) {
    std::unique_ptr<DashboardViewer> page(d->createDashboard(cls));
    ASSERT_NE(page, nullptr) << cls;
    EXPECT_EQ(tables->lastDashboard()->className, cls);
  }
  // An empty name, the base class name, the wrong letter case and a parameter class all give no
  // dashboard.
  for (const char* cls : {"", "r7ktDashboard", "r7ktdashbalm", "r7ktParamRpm"})
    EXPECT_EQ(d->createDashboard(cls), nullptr) << cls;
  // Twelve recorded dashboards, one per valid class, which shows that the failed names called no
  // maker.
  EXPECT_EQ(tables->dashboards.size(), 12);
}

TEST_F(ProductFactory, TrialWeightDashboardShowsItsPhaseFromServiceUserAndReachesTheSummary) {
  for (int level : {0, 1, 2, 3}) {
    menutest::loginAs(*d, level);
    std::unique_ptr<DashboardViewer> page(d->createDashboard("r7ktDashBalp"));
    // Phase display is on from user level 2 upward and off for levels 0 and 1.
    EXPECT_EQ(tables->lastDashboard()->args.showPhase, level >= 2) << level;
  }
  std::unique_ptr<DashboardViewer> page(d->createDashboard("r7ktDashBalp"));
  StubDashboard* balp = tables->lastDashboard();
  emit balp->summaryBtnClickedSIGN(3, nullptr);
  emit balp->summaryRefreshSIGN(3, nullptr);
  // Both summary signals reach the controller, in the order in which they were emitted.
  EXPECT_EQ(d->slotCalls, (QStringList{"BalPSummaryListMenuView", "BalPSummaryListMenuRefresh"}));
}

TEST_F(ProductFactory, ZeroingDashboardGetsTheZeroingValueOfTheSetInUse) {
  // Set 3 is the set in use. The dashboard gets 0x1234, the value stored for set 3, not 0x9999,
  // the value stored for set 0.
  dev.setState(12, 3);
  dev.setData(121, r7ktIndex(0, 0, 3), 0x1234);
  dev.setData(121, r7ktIndex(0, 0, 0), 0x9999);
  std::unique_ptr<DashboardViewer> page(d->createDashboard("r7ktDashZero"));
  EXPECT_EQ(tables->lastDashboard()->args.zeroValue, 0x1234u);
}

TEST_F(ProductFactory, ScopeDashboardUsesTheTimeBaseList) {
  std::unique_ptr<DashboardViewer> page(d->createDashboard("r7ktDashGrap"));
  StubDashboard* grap = tables->lastDashboard();
  emit grap->TBaseLabelClickedSIGN();
  // A click on the time-base label opens the controller's time-base list.
  EXPECT_EQ(d->slotCalls, QStringList{"TBaseListMenuView"});
  d->pTimeBaseList->addRow("XT_TBASE_1", false);
  d->pTimeBaseList->addRow("XT_TBASE_2", false);
  ASSERT_TRUE(touch(d->pTimeBaseList, 1, guModellistListA::ColText));
  // Touching list row 1 comes back to the scope dashboard as a change call with the row index,
  // "TBaseListMenuChange:1".
  EXPECT_EQ(grap->calls, QStringList{"TBaseListMenuChange:1"});
}

TEST_F(ProductFactory, ADashboardStartsEachTimeItIsShownAndStopsWhenLeft) {
  std::unique_ptr<DashboardViewer> owner(d->createDashboard("r7ktDashBalm"));
  StubDashboard* dash = tables->lastDashboard();
  // Ownership goes to the controller's tempDashboardPage, which the tests expect the controller to
  // delete when the dashboard is left for good.
  d->tempDashboardPage = owner.release();
  container()->addPage(dash, "XT_BALM_DASHBOARD", "XT_BALM_DASHBOARD");
  d->Dashboards();
  d->showPage(dash, true);
  // Showing a dashboard starts it once, as an enterDash call.
  EXPECT_EQ(dash->calls, QStringList{"enterDash"});
  // A page on top and back: the dashboard starts again.
  d->showPage(d->pSummaryList, true);
  dash->summaryOk = true;
  d->Back();
  EXPECT_EQ(shown(), dash);
  // Leaving the summary list stops the dashboard's summary cycle.
  EXPECT_EQ(dash->calls, (QStringList{"enterDash", "balp_summary_refresh", "leaveDash", "enterDash"}));
  // A dashboard that cannot start is left again.
  dash->calls.clear();
  // With startOk false the dashboard refuses to start when it is shown again.
  dash->startOk = false;
  d->showPage(d->pSummaryView, true);
  QPointer<StubDashboard> guard = dash;
  d->Back();
  // A dashboard that refuses to start is left for the dashboards list and is deleted later, so the
  // guard becomes null after the pending deletes run.
  EXPECT_EQ(shown(), d->dashboardsList);
  flushDeletes();
  EXPECT_TRUE(guard.isNull());
}

TEST_F(ProductFactory, SummaryListNeedsTheTrialWeightDashboardsConsent) {
  d->Dashboards();
  std::unique_ptr<DashboardViewer> owner(d->createDashboard("r7ktDashBalp"));
  StubDashboard* dash = tables->lastDashboard();
  d->tempDashboardPage = owner.release();
  container()->addPage(dash, "XT_BALP_DASHBOARD", "XT_BALP_DASHBOARD");
  d->showPage(dash, true);
  // With summaryOk false the dashboard refuses, and the request to show the summary list leaves
  // the dashboard on screen.
  dash->summaryOk = false;
  d->showPage(d->pSummaryList, true);
  EXPECT_EQ(shown(), dash);
  dash->summaryOk = true;
  d->showPage(d->pSummaryList, true);
  EXPECT_EQ(shown(), d->pSummaryList);

  // Without a dashboard that answers, the list is not shown.
  d->Home();
  flushDeletes();
  // The dashboard was deleted by going home, so the pointer is cleared before the next request.
  d->tempDashboardPage = nullptr;
  d->Dashboards();
  // With no dashboard to ask, the summary list is refused and the dashboards list stays shown.
  d->showPage(d->pSummaryList, true);
  EXPECT_EQ(shown(), d->dashboardsList);
}

}  // namespace
