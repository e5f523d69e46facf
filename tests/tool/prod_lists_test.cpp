// The choice lists: the rows each list offers for the value in force and
// which one is marked; what a list slot does with the page that asked
// (Back freed, list shown over it, a touch going back to the page); and the
// lists of the local settings.
#include <QStringList>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "prod_editfixture.h"
#include "proglayout.h"
#include "r7ktchoicelists.h"
#include "r7zzmenuutils.h"
#include "r7zzuserlevel.h"

using namespace prodtest;

namespace {

// "text" for a row, "*text" for the marked one.
QStringList rowsOf(const r7ktChoiceRows& rows) {
  // Row order is kept, so a comparison checks the texts, their order and the mark together. A list
  // that marks two rows shows two stars and fails just as a wrong mark would.
  QStringList out;
  for (const r7ktChoiceRow& r : rows) out << (r.marked ? "*" : "") + r.text;
  return out;
}

// This overload reads the widget rather than the row data. A row gets the star when its index
// equals selected(), so at most one row is marked, and a selected() outside 0..rowCount()-1 marks
// none.
QStringList rowsOf(const guModellistListA* list) {
  QStringList out;
  for (int r = 0; r < list->rowCount(); ++r) out << (list->selected() == r ? "*" : "") + list->text(r);
  return out;
}

// Each case calls one row builder with a raw device value and compares the whole list. A row
// added, dropped or moved fails the same way a wrong mark does.
TEST(ProductChoiceRows, DeviceValueLists) {
  // The rows are built while the array is initialized, before any expectation runs. The what
  // string only names the case.
  const struct {
    const char* what;
    r7ktChoiceRows rows;
    QStringList expected;
  } cases[] = {
      {"speed, head fitted, default", r7ktRpmModeRows(0x21, 1500000), {"*XT_RPM_DEFAULT", "XT_RPM_LIMITS"}},
      {"speed, head fitted, window", r7ktRpmModeRows(0x01, 0x80000000u), {"XT_RPM_DEFAULT", "*XT_RPM_LIMITS"}},
      {"speed, no head, window", r7ktRpmModeRows(0x20, 0x80000000u), {"XT_RPM_DEFAULT", "*XT_RPM_EXT"}},
      {"speed, default 0 is a default", r7ktRpmModeRows(0x02, 0), {"*XT_RPM_DEFAULT", "XT_RPM_EXT"}},
      {"filter 0", r7ktFilterTypeRows(0), {"*XT_HIGH_Q_FACTOR", "XT_MEDIUM_Q_FACTOR"}},
      {"filter 1", r7ktFilterTypeRows(1), {"XT_HIGH_Q_FACTOR", "*XT_MEDIUM_Q_FACTOR"}},
      // As the vibration page shows a type other than 0 and 1: high Q factor.
      {"filter 2", r7ktFilterTypeRows(2), {"*XT_HIGH_Q_FACTOR", "XT_MEDIUM_Q_FACTOR"}},
      {"filter 7", r7ktFilterTypeRows(7), {"*XT_HIGH_Q_FACTOR", "XT_MEDIUM_Q_FACTOR"}},
      {"algorithm slow", r7ktAlgTypeRows(1), {"XT_NORMAL", "*XT_SLOW", "XT_FAST"}},
      {"algorithm 3", r7ktAlgTypeRows(3), {"XT_NORMAL", "XT_SLOW", "XT_FAST"}},
      {"unbalance mm/s", r7ktUnbalUnitRows(4), {"XT_UM", "*mm/s"}},
      {"unbalance um", r7ktUnbalUnitRows(5), {"*XT_UM", "mm/s"}},
      {"AE decibel", r7ktAeUnitRows(9), {"XT_LINEAR", "*XT_DECIBEL"}},
      {"AE linear", r7ktAeUnitRows(10), {"*XT_LINEAR", "XT_DECIBEL"}},
      {"head LF, band head offered", r7ktHeadTypeRows(0x40, 0x10),
       {"XT_MINI_CT", "XT_MINI_CT_AE", "*XT_MINI_CT_LF", "XT_EXX"}},
      {"band head", r7ktHeadTypeRows(0x10, 0), {"XT_MINI_CT", "XT_MINI_CT_AE", "XT_MINI_CT_LF", "*XT_EXX"}},
      {"band head not offered with flow control", r7ktHeadTypeRows(0x10, 0x4),
       {"XT_MINI_CT", "XT_MINI_CT_AE", "XT_MINI_CT_LF"}},
      {"motor", r7ktMotorTypeRows(0x3000, 18),
       {"XT_ESCAP", "*XT_FAUL1506", "XT_FAUL1016", "XT_FAUL1024", "XT_MOTOR_TYPE_NONE"}},
      {"no motor", r7ktMotorTypeRows(0, 18),
       {"XT_ESCAP", "XT_FAUL1506", "XT_FAUL1016", "XT_FAUL1024", "*XT_MOTOR_TYPE_NONE"}},
      {"no motor on the reduced hardware", r7ktMotorTypeRows(0, 17),
       {"XT_ESCAP", "XT_FAUL1506", "XT_FAUL1016", "XT_FAUL1024"}},
      {"goniometer 2", r7ktGonioRows(2),
       {"XT_RPM_CW_GONIO_CW", "XT_RPM_CCW_GONIO_CW", "*XT_RPM_CW_GONIO_CCW", "XT_RPM_CCW_GONIO_CCW"}},
      {"FC legacy", r7ktFcTypeRows(0x18), {"*XT_LEGACY", "XT_ENHANCED"}},
      {"FC enhanced", r7ktFcTypeRows(0x2), {"XT_LEGACY", "*XT_ENHANCED"}},
      {"FC boot manual", r7ktFcBootRows(0x20), {"XT_AUTO", "*XT_MANUAL"}},
      {"FC boot auto", r7ktFcBootRows(0x21), {"*XT_AUTO", "XT_MANUAL"}},
      {"config bit counter", r7ktConfigBitRows(0x990000), {"XT_LOW_COMM", "*XT_ACC_CNT"}},
      {"config bit other", r7ktConfigBitRows(0x990001), {"*XT_LOW_COMM", "XT_ACC_CNT"}},
  };
  // Some cases expect no mark at all (algorithm 3) or fewer rows (band head with flow control, no
  // motor on hardware 17), so the length of the list is part of what is checked. The streamed what
  // says which case failed, since every case shares this one line.
  for (const auto& c : cases) EXPECT_EQ(rowsOf(c.rows), c.expected) << c.what;
}

// These builders take a QVariant read from settings, not a raw device number. The cases therefore
// cover an int, a numeric string, a missing value, a non-number and values out of range.
TEST(ProductChoiceRows, SettingsLists) {
  // The five time bases in row order, where stored value i marks row i.
  const QStringList bases = {"0.100 s/div", "0.200 s/div", "0.500 s/div", "1.000 s/div", "2.000 s/div"};
  // marked(-1) leaves every row unstarred, for values that no row matches.
  auto marked = [&bases](int row) {
    QStringList out = bases;
    if (row >= 0) out[row] = "*" + out[row];
    return out;
  };
  // An int and a numeric string both select by index: 3 marks the fourth row and "4" the fifth.
  EXPECT_EQ(rowsOf(r7ktTimeBaseRows(QVariant(3))), marked(3));
  EXPECT_EQ(rowsOf(r7ktTimeBaseRows(QVariant(QStringLiteral("4")))), marked(4));
  // Read as unsigned: missing or not a number is 0, outside 0..4 marks none.
  EXPECT_EQ(rowsOf(r7ktTimeBaseRows(QVariant())), marked(0));
  // "abc" does not convert, so it reads as 0 and marks the first row, the same as a missing value.
  EXPECT_EQ(rowsOf(r7ktTimeBaseRows(QVariant(QStringLiteral("abc")))), marked(0));
  // 5 is one past the last row, so nothing is marked; it is not clamped to row 4.
  EXPECT_EQ(rowsOf(r7ktTimeBaseRows(QVariant(5))), marked(-1));
  EXPECT_EQ(rowsOf(r7ktTimeBaseRows(QVariant(-1))), marked(-1));

  // As the options page shows it: right only for "right" exactly.
  EXPECT_EQ(rowsOf(r7ktScaleZeroRows(QVariant(QStringLiteral("right")))), QStringList({"ST_UP", "*ST_RIGHT"}));
  // Capitals, a leading space and the other word all differ from the one exact spelling, so every
  // one of them falls back to the up row.
  for (const char* other : {"up", "Up", "Right", "", " right"})
    EXPECT_EQ(rowsOf(r7ktScaleZeroRows(QVariant(QString::fromLatin1(other)))), QStringList({"*ST_UP", "ST_RIGHT"}))
        << other;
  // A missing value falls back to up as well.
  EXPECT_EQ(rowsOf(r7ktScaleZeroRows(QVariant())), QStringList({"*ST_UP", "ST_RIGHT"}));

  // Rescale rows are matched by value, not by index: 125 marks the third row.
  EXPECT_EQ(rowsOf(r7ktRescaleRows(125)), QStringList({"75", "100", "*125", "150", "200"}));
  // 110 lies between 100 and 125 and is not rounded to either, so no row is marked.
  EXPECT_EQ(rowsOf(r7ktRescaleRows(110)), QStringList({"75", "100", "125", "150", "200"}));
}

// ---------------------------------------------------------------------------
// The slots
// ---------------------------------------------------------------------------

class ProductLists : public EditFixture {
 protected:
  // A page that asks for lists, shown as the current parameter page.
  ValuePage* askingPage(const QVariantMap& values) {
    auto* page = new ValuePage(true);
    // Each key becomes a dynamic property of the page, which is where the list slots read the
    // value in force (filterType, gonioDir and so on).
    for (auto it = values.begin(); it != values.end(); ++it) page->setProperty(it.key().toLatin1(), it.value());
    openPage(page);
    // The connection is made after openPage, so whatever the opening itself emits stays out of
    // backSignals; only what a slot does later is recorded.
    QObject::connect(page, &PlainPage::enablingBackSIGN, [this](bool on) { backSignals << on; });
    // Back is disabled before any slot runs, so every case starts from the same header state.
    header()->backButton()->setClickEnabled(false);
    return page;
  }
  // Values of enablingBackSIGN in the order they arrived; each case clears it before opening its
  // page.
  QList<bool> backSignals;
};

TEST_F(ProductLists, EachSlotShowsItsListWithTheValueInForce) {
  // Head flags 0x21 give the speed list its limits row rather than the external one, as the first
  // expected rows show.
  dev.setHeadFlags(0x21);
  dev.setStat(72, 0);
  // Hardware type 17 drops the no-motor row, which is why the motor case expects four rows.
  d->iHwType = 17;
  const struct {
    const char* slot;
    // A pointer to a data member of r7ktDirector, so each case names the list its slot must fill;
    // the loop reads it through d.
    guModellistListA* r7ktDirector::*list;
    QVariantMap values;
    QStringList rows;
    // false for the speed, filter and algorithm lists, true for all the others.
    bool freesBack;
  } cases[] = {
      {"RPMListMenuView", &r7ktDirector::pRpmModeList, {{"defaultSpeed", int(0x80000000u)}},
       {"XT_RPM_DEFAULT", "*XT_RPM_LIMITS"}, false},
      {"VIBListMenuView", &r7ktDirector::pFilterTypeList, {{"filterType", 1}},
       {"XT_HIGH_Q_FACTOR", "*XT_MEDIUM_Q_FACTOR"}, false},
      {"ALGListMenuView", &r7ktDirector::pAlgTypeList, {{"algType", 2}}, {"XT_NORMAL", "XT_SLOW", "*XT_FAST"}, false},
      {"UnitVibListMenuView", &r7ktDirector::pUnbalUnitList, {{"vibUnit", 4}}, {"XT_UM", "*mm/s"}, true},
      {"UnitAeListMenuView", &r7ktDirector::pAeUnitList, {{"aeUnit", 10}}, {"*XT_LINEAR", "XT_DECIBEL"}, true},
      {"HeadTypeListMenuView", &r7ktDirector::pHeadTypeList, {{"headType", 0x10}},
       {"XT_MINI_CT", "XT_MINI_CT_AE", "XT_MINI_CT_LF", "*XT_EXX"}, true},
      {"HeadMotorListMenuView", &r7ktDirector::pMotorTypeList, {{"motorType", 0x4000}},
       {"XT_ESCAP", "XT_FAUL1506", "XT_FAUL1016", "*XT_FAUL1024"}, true},
      {"HeadGonioListMenuView", &r7ktDirector::pGonioList, {{"gonioDir", 3}},
       {"XT_RPM_CW_GONIO_CW", "XT_RPM_CCW_GONIO_CW", "XT_RPM_CW_GONIO_CCW", "*XT_RPM_CCW_GONIO_CCW"}, true},
      {"ALGGonioListMenuView", &r7ktDirector::pGonioList, {{"gonioDir", 0}},
       {"*XT_RPM_CW_GONIO_CW", "XT_RPM_CCW_GONIO_CW", "XT_RPM_CW_GONIO_CCW", "XT_RPM_CCW_GONIO_CCW"}, true},
      {"IOFcListMenuView", &r7ktDirector::pFcTypeList, {{"fcType", 1}}, {"XT_LEGACY", "*XT_ENHANCED"}, true},
      {"BootFcListMenuView", &r7ktDirector::pFcBootList, {{"fcBoot", 0x20}}, {"XT_AUTO", "*XT_MANUAL"}, true},
      {"IOBitListMenuView", &r7ktDirector::pConfigBitList, {{"configBit", 0}}, {"*XT_LOW_COMM", "XT_ACC_CNT"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    // Clearing per case keeps a signal from the case before from passing as this one's.
    backSignals.clear();
    ValuePage* page = askingPage(c.values);
    // The member is read before the slot runs, so the check that it is shown afterwards also
    // proves the slot filled this same object.
    guModellistListA* list = d->*(c.list);
    // invokeMethod returns false when no invokable member has that name, and the assertion then
    // ends the test.
    ASSERT_TRUE(QMetaObject::invokeMethod(d, c.slot, Qt::DirectConnection));
    EXPECT_EQ(rowsOf(list), c.rows);
    EXPECT_EQ(shown(), list);
    // Lists of the system pages free Back first, so that the user can leave.
    EXPECT_EQ(backSignals, c.freesBack ? QList<bool>({true}) : QList<bool>());
    // Back returns to the page that asked.
    d->Back();
    EXPECT_EQ(shown(), page);
    // A second Back leaves the asking page too, so the next case starts from the same stack depth.
    d->Back();
    flushDeletes();
  }
}

// One list serves two slots, and iGonioFromHead records which one opened it: 1 after the head
// slot, 0 after the algorithm slot.
TEST_F(ProductLists, GoniometerListRemembersWhereItWasOpened) {
  askingPage({});
  d->HeadGonioListMenuView();
  EXPECT_EQ(d->iGonioFromHead, 1);
  // Leaving the list does not reset the record; only the next opening changes it.
  d->Back();
  EXPECT_EQ(d->iGonioFromHead, 1);
  d->ALGGonioListMenuView();
  EXPECT_EQ(d->iGonioFromHead, 0);

  // Opened from the hardware form outside manual mode, the list goes back.
  d->Back();
  // State 3 is not manual mode; the set-list cases in the menus tests also treat 3 as not manual.
  dev.setState(3);
  d->HeadGonioListMenuView();
  // The head slot refuses here, so the list is not the shown page.
  EXPECT_NE(shown(), d->pGonioList);
  // The algorithm slot has no such condition and shows the list in the same state.
  d->ALGGonioListMenuView();
  EXPECT_EQ(shown(), d->pGonioList);
}

// The whole path is exercised: a parameter page opened by its menu title, its object asking for
// the filter list through a signal, and a click on a list cell.
TEST_F(ProductLists, ATouchOnTheListReachesThePageThatAskedForIt) {
  dev.setHeadFlags(0x21);
  d->connected = true;
  d->iParamSet = 1;
  ParamViewer* page = menuOpenParamPage(*d, QStringLiteral("XT_WB_BALANCING"), QStringLiteral("XT_WB_BALANCING"), true);
  ASSERT_NE(page, nullptr);
  // The filter value is set on lastParam(), the same object that emits the request below, because
  // the list reads the value in force from whichever object asked.
  auto* stub = tables->lastParam();
  stub->setProperty("filterType", 0);
  // Emitting the request by name shows that the director listens to it: the filter list becomes
  // the shown page.
  ASSERT_TRUE(QMetaObject::invokeMethod(stub, "VIBListMenuSIGN", Qt::DirectConnection));
  ASSERT_EQ(shown(), d->pFilterTypeList);
  EXPECT_EQ(rowsOf(d->pFilterTypeList), QStringList({"*XT_HIGH_Q_FACTOR", "XT_MEDIUM_Q_FACTOR"}));
  // Calls recorded while the list was being built are dropped, so only what the touch causes is
  // compared.
  stub->calls.clear();
  ASSERT_TRUE(d->pFilterTypeList->progLayout()->clickCell(1, guModellistListA::ColText));
  // Row 1 is the medium Q factor row. The asking object receives that index through
  // VIBListMenuChange, recorded as name:argument.
  EXPECT_EQ(stub->calls, QStringList({"VIBListMenuChange:1"}));
}

// When the asking page has no gain properties, the hardware list slot shows pGainList with the
// rows and mark it already has.
TEST_F(ProductLists, GainListIsShownAsTheFactoryFilledIt) {
  askingPage({});
  // Clearing first makes the rows exactly the two added here.
  d->pGainList->clear();
  d->pGainList->addRow(QStringLiteral("XT_BAND_1"), false);
  // The second argument marks the row.
  d->pGainList->addRow(QStringLiteral("XT_BAND_2"), true);
  d->HW_ListMenuView();
  EXPECT_EQ(shown(), d->pGainList);
  EXPECT_EQ(rowsOf(d->pGainList), QStringList({"XT_BAND_1", "*XT_BAND_2"}));
}

TEST_F(ProductLists, GainListMarksWhatTheGainPageShowsNow) {
  // The gain page changed its band after the factory filled the list: the
  // list shown next marks the band the page shows now.
  ValuePage* page = askingPage({{"gainKind", 0x10}, {"gainValue", 1}});
  // The list is filled with band 1 marked, matching gainValue 1 on the page.
  r7ktChoiceListFill(d->pGainList, {{QStringLiteral("XT_BAND_1"), true}, {QStringLiteral("XT_BAND_2"), false}});
  // The page moves to 2 only after the fill, so the star on the second row can only come from
  // reading the page when the list is shown.
  page->setProperty("gainValue", 2);
  d->HW_ListMenuView();
  EXPECT_EQ(shown(), d->pGainList);
  EXPECT_EQ(rowsOf(d->pGainList), QStringList({"XT_BAND_1", "*XT_BAND_2"}));
}

// Each settings slot reads its key from the stored settings when it runs, so a write just before
// it is what the list shows.
TEST_F(ProductLists, SettingsListsShowTheStoredChoiceUnderTheirTitle) {
  askingPage({});
  // A non-numeric time base reads as row 0, as in SettingsLists.
  ASSERT_TRUE(menuSettingWrite(QStringLiteral("grap/tbaseAE1"), QStringLiteral("abc")));
  d->TBaseListMenuView();
  EXPECT_EQ(shown(), d->pTimeBaseList);
  EXPECT_EQ(d->pTimeBaseList->selected(), 0);
  EXPECT_EQ(container()->titleText(), "ST_TIMEBASE");
  // Unlike the system-page lists, the settings lists send no Back request at all.
  EXPECT_TRUE(backSignals.isEmpty());
  d->Back();

  // "Right" with a capital differs from "right", so up stays marked.
  ASSERT_TRUE(menuSettingWrite(QStringLiteral("balp/goniozero"), QStringLiteral("Right")));
  d->GonioZeroPosListMenuView();
  EXPECT_EQ(rowsOf(d->pScaleZeroList), QStringList({"*ST_UP", "ST_RIGHT"}));
  EXPECT_EQ(container()->titleText(), "ST_SCALE_ZERO_POSITION");
  d->Back();

  // Stored as an int this time; 150 is the fourth percentage, index 3.
  ASSERT_TRUE(menuSettingWrite(QStringLiteral("options/rescalePercent"), 150));
  d->RescaleListMenuView();
  EXPECT_EQ(d->pResizeList->selected(), 3);
  EXPECT_EQ(container()->titleText(), "ST_RESIZE");
}

// This slot shows no list. It hands the selector's speed class and editability to the algorithm
// parameter page and shows that page.
TEST_F(ProductLists, AlgorithmParametersOfTheChosenSpeedClass) {
  ValuePage* selector = askingPage({{"speedClass", 2}});
  // qobject_cast gives null if pAlgParamPage is not an AlgParamPage, and the assertion then stops
  // the test.
  auto* paramPage = qobject_cast<AlgParamPage*>(d->pAlgParamPage);
  ASSERT_NE(paramPage, nullptr);
  // At level 2 the page stays editable; at level 1 below it does not.
  menutest::loginAs(*d, 2);
  d->AlgoParamListMenuView();
  // This slot frees Back once, like the system-page lists.
  EXPECT_EQ(backSignals, QList<bool>({true}));
  // The selector's pending edit is the parameter page's.
  EXPECT_TRUE(paramPage->isEditable());
  // rebuilds gets one entry per rebuild. The two checks pair "1:2" with an editable page for speed
  // class 2, and "0:0" with a read-only page for class 0.
  EXPECT_EQ(paramPage->rebuilds, QStringList({"1:2"}));
  EXPECT_EQ(shown(), paramPage);
  d->Back();

  // Below SERVICE USER the parameters are shown read-only.
  selector->setEditableFlag(false);
  // The selector's edit flag was lowered above and the login level is lowered next, so the
  // read-only result holds with both down.
  selector->setProperty("speedClass", 0);
  menutest::loginAs(*d, 1);
  d->AlgoParamListMenuView();
  EXPECT_FALSE(paramPage->isEditable());
  EXPECT_EQ(paramPage->rebuilds.last(), "0:0");
}

}  // namespace
