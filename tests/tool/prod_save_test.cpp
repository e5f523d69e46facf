// OK and Cancel of the parameter edits: the checks of a set's values, the
// records of the trial-weight angles, the stores and reloads sent, what the
// menus, pages and header show afterwards, and a store or reload the server
// does not carry out.
#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "prod_editfixture.h"
#include "proglayout.h"
#include "r7ktparamsave.h"

using namespace prodtest;

namespace {

constexpr std::uint32_t kNone = 0x80000000u;

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

TEST(ProductSaveChecks, WeightAngles) {
  const struct {
    int ang[4];  // pair 1: elements 0 and 2, pair 2: elements 1 and 3
    int result;
  } cases[] = {
      {{0, 60000, 180000, 180000}, 0},          // 180 apart, 120 apart
      {{0, 10000, 180000, 350000}, 0},          // pair 2: 340 apart is 20 around the circle
      {{0, 0, 180000, 170000}, 0},              // pair 2 exactly at the bound
      {{0, 0, 180000, 170001}, 2},              // one thousandth beyond it
      {{0, 0, 180000, 189999}, 2},              // 170.001 around the circle
      {{90000, 0, 180000, 180000}, 0},          // pair 2 is the 180 pair, pair 1 90 apart
      {{0, 90000, 171000, 270000}, 1},          // pair 2 is the 180 pair, pair 1 beyond 170
      {{0, 0, 180000, 180000}, 2},              // both at 180: pair 1 is the one, pair 2 fails
      {{0, 0, 170000, 170000}, -1},             // none at 180
      {{180000, 0, 0, 60000}, 0},               // order within a pair does not matter
      {{-1, 5, 6, 7}, 0},                       // nothing chosen
      {{-1, -1, -1, -1}, 0},
      {{0, -1, 180000, 60000}, 2},              // pair 2 holds an angle not chosen
      {{0, 60000, 180000, -1}, 2},
      {{0, 179999, -1, -1}, -1},                // -1 and 179999 are not 180 apart
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.ang[0]).arg(c.ang[1]).arg(c.ang[2]).arg(c.ang[3]).toStdString());
    EXPECT_EQ(r7ktWeightAnglesCheck(c.ang), c.result);
  }
}

TEST(ProductSaveChecks, SpeedLimitsAndVibrationLevels) {
  // The limits count only without a default speed; they compare signed.
  EXPECT_TRUE(r7ktRpmLimitsValid(kNone, 1000, 2000));
  EXPECT_TRUE(r7ktRpmLimitsValid(kNone, 2000, 2000));
  EXPECT_FALSE(r7ktRpmLimitsValid(kNone, 2001, 2000));
  EXPECT_TRUE(r7ktRpmLimitsValid(1500000, 2001, 2000));
  EXPECT_FALSE(r7ktRpmLimitsValid(kNone, 5, static_cast<std::uint32_t>(-5)));
  EXPECT_TRUE(r7ktRpmLimitsValid(kNone, static_cast<std::uint32_t>(-5), 5));

  EXPECT_TRUE(r7ktVibLevelsValid(1000, 1000, 1000));
  EXPECT_TRUE(r7ktVibLevelsValid(1000, 2000, 3000));
  EXPECT_FALSE(r7ktVibLevelsValid(2001, 2000, 3000));
  EXPECT_FALSE(r7ktVibLevelsValid(1000, 3001, 3000));
  EXPECT_FALSE(r7ktVibLevelsValid(0, static_cast<std::uint32_t>(-1), 5));
  EXPECT_TRUE(r7ktVibLevelsValid(static_cast<std::uint32_t>(-2), static_cast<std::uint32_t>(-1), 5));
}

// ---------------------------------------------------------------------------
// A set's parameter menu
// ---------------------------------------------------------------------------

class ProductSave : public EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    dev.setStat(17, kSet);
    setIndex = r7ktIndex(0, 0, kSet);
    validSet();
  }
  // The set's values pass every check; no angles chosen.
  void validSet() {
    chooseAngles(-1, -1, -1, -1);
    dev.setData(68, setIndex, 1500000);
    dev.setData(73, setIndex, 1000000);
    dev.setData(74, setIndex, 2000000);
    dev.setData(76, setIndex, 1000);
    dev.setData(77, setIndex, 2000);
    dev.setData(78, setIndex, 3000);
    dev.setData(65, setIndex, 1);
  }

  // The parameter menu of the set with an edit pending: its bar shown,
  // Home and Back locked.
  void menuWithPendingEdit() {
    d->connected = true;
    d->ParamsMenu(kSet);
    d->paramMenuPage->progLayout()->okcancSetVisible(true);
    header()->homeButton()->setClickEnabled(false);
    header()->backButton()->setClickEnabled(false);
    dev.sent.clear();
    clearBoxes();
  }
  void chooseAngles(int a0, int a1, int a2, int a3) {
    d->iWeightAng[0] = a0;
    d->iWeightAng[1] = a1;
    d->iWeightAng[2] = a2;
    d->iWeightAng[3] = a3;
  }
  QList<int> angles() const { return {d->iWeightAng[0], d->iWeightAng[1], d->iWeightAng[2], d->iWeightAng[3]}; }
  bool barShown() const { return d->paramMenuPage->progLayout()->okcancIsVisible(); }

  static constexpr int kSet = 2;
  std::uint32_t setIndex = 0;
};

TEST_F(ProductSave, SetSaveSendsTheAnglesThenStoresTheSet) {
  menuWithPendingEdit();
  chooseAngles(10000, 70000, 190000, 130000);
  d->SetParamSave();

  // Index byte 2 the set, set word set + 1; the first record carries the
  // set's direction, the eleventh stores the trial.
  const std::uint32_t w = kSet + 1;
  EXPECT_EQ(dev.sent, QStringList({commandText(148, 0x020000, 1, w), commandText(144, 0x020000, 10000, w),
                                   commandText(145, 0x020000, 10000, w), commandText(146, 0x020000, 190000, w),
                                   commandText(147, 0x020000, 190000, w), commandText(144, 0x020100, 70000, w),
                                   commandText(145, 0x020100, 70000, w), commandText(146, 0x020100, 130000, w),
                                   commandText(147, 0x020100, 130000, w), commandText(149, 0x020100, 130000, w),
                                   commandText(11, 0x020100, 130000, 0xFFFFFFFFu), "R23"}));
  EXPECT_EQ(angles(), QList<int>({-1, -1, -1, -1}));
  EXPECT_FALSE(barShown());
  // Nothing is pending any more: the header leads away again.
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ProductSave, SetSaveWithoutAnglesOrWithTheHeadsDirectionOnlyStores) {
  menuWithPendingEdit();
  d->SetParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R23"}));

  // Direction 4: the set follows the head (its goniometer page read the
  // head's angles for the edit); nothing of the angles is sent, and they
  // are not held past the save ...
  menuWithPendingEdit();
  dev.setData(65, setIndex, 4);
  chooseAngles(0, 60000, 180000, 180000);
  d->SetParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R23"}));
  EXPECT_EQ(angles(), QList<int>({-1, -1, -1, -1}));
  EXPECT_FALSE(barShown());
  // ... so a later save of the head's goniometer page sends none of them.
  dev.sent.clear();
  dev.setStat(94, 5);
  d->GonioParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R22"}));
}

TEST_F(ProductSave, RefusedSetValuesSendNothingAndKeepTheEdit) {
  const struct {
    const char* what;
    std::function<void()> arrange;
    QString message;
  } cases[] = {
      {"speed window out of order",
       [this] {
         dev.setData(68, setIndex, kNone);
         dev.setData(73, setIndex, 2000001);
       },
       "ST_RPM_PROG_ERROR|"},
      {"speed message wins over the levels",
       [this] {
         dev.setData(68, setIndex, kNone);
         dev.setData(73, setIndex, 2000001);
         dev.setData(77, setIndex, 500);
       },
       "ST_RPM_PROG_ERROR|"},
      {"levels out of order", [this] { dev.setData(78, setIndex, 1999); }, "ST_VIB_PROG_ERROR|"},
      {"no pair at 180", [this] { chooseAngles(0, 0, 90000, 90000); },
       "ST_WB_WEIGHT_SEL_ANG_ONE_180|"},
      {"pair 2 too wide", [this] { chooseAngles(0, 0, 180000, 175000); },
       "ST_WB_WEIGHT_SEL_ANG_MAX_DIFF|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    validSet();
    menuWithPendingEdit();
    // Before the message the header is as the edit left it: Back free.
    header()->backButton()->setClickEnabled(true);
    bool lockedDuringMessage = false;
    QvxMessageBox::setResponder([&](const QvxMessageBoxRequest&) {
      lockedDuringMessage =
          !header()->homeButton()->isClickEnabled() && !header()->backButton()->isClickEnabled();
      return int(QDialog::Accepted);
    });
    c.arrange();
    const QList<int> chosen = angles();
    d->SetParamSave();
    EXPECT_TRUE(dev.sent.isEmpty()) << dev.sent.join(' ').toStdString();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(c.message.section('|', 0, 0))) << boxes()[0].toStdString();
    EXPECT_TRUE(lockedDuringMessage);
    // Afterwards the user corrects the values or cancels: the bar stays,
    // the header is as it was, the angles are kept.
    EXPECT_TRUE(barShown());
    EXPECT_FALSE(header()->homeButton()->isClickEnabled());
    EXPECT_TRUE(header()->backButton()->isClickEnabled());
    EXPECT_EQ(angles(), chosen);
  }
}

// A language whose text of the angle message has its two place-holders.
class AngleText : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char*, const char* source, const char*, int) const override {
    if (QLatin1String(source) == QLatin1String("ST_WB_WEIGHT_SEL_ANG_MAX_DIFF"))
      return QStringLiteral("pair %1 wider than %2 degrees");
    return QString();
  }
};

TEST_F(ProductSave, AngleMessageNamesThePairAndTheBound) {
  AngleText language;
  QCoreApplication::installTranslator(&language);
  menuWithPendingEdit();
  chooseAngles(180000, 0, 0, 175000);
  d->SetParamSave();
  QCoreApplication::removeTranslator(&language);
  EXPECT_EQ(boxes(), QStringList({"pair 2 wider than 170 degrees|"}));
  // With pair 2 the 180 pair, pair 1 is named.
  menuWithPendingEdit();
  QCoreApplication::installTranslator(&language);
  chooseAngles(0, 0, 175000, 180000);
  d->SetParamSave();
  QCoreApplication::removeTranslator(&language);
  EXPECT_EQ(boxes(), QStringList({"pair 1 wider than 170 degrees|"}));
}

TEST_F(ProductSave, AStoreOrAngleTheServerDoesNotTakeKeepsTheEditOpen) {
  // The store times out: the user is told, the bar stays for another try.
  menuWithPendingEdit();
  dev.requestResults[23] = 14;
  d->SetParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R23"}));
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|14"}));
  EXPECT_TRUE(barShown());
  EXPECT_FALSE(header()->homeButton()->isClickEnabled());

  // An angle record not taken (ring full): nothing after it, no store, the
  // angles kept.
  menuWithPendingEdit();
  dev.requestResults.clear();
  dev.commandResults[146] = 20;
  chooseAngles(0, 60000, 180000, 180000);
  d->SetParamSave();
  EXPECT_EQ(dev.sent.size(), 4);
  EXPECT_TRUE(dev.sent.last().startsWith("C146:"));
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|20"}));
  EXPECT_EQ(angles(), QList<int>({0, 60000, 180000, 180000}));
  EXPECT_TRUE(barShown());
}

TEST_F(ProductSave, SetCancelReloadsTheDevicesValuesAndForgetsTheAngles) {
  menuWithPendingEdit();
  chooseAngles(0, 60000, 180000, 180000);
  d->SetParamAbort();
  EXPECT_EQ(dev.sent, QStringList({"R19"}));
  EXPECT_EQ(angles(), QList<int>({-1, -1, -1, -1}));
  EXPECT_FALSE(barShown());
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());

  // A reload that does not happen leaves the edit as it was.
  menuWithPendingEdit();
  chooseAngles(0, 60000, 180000, 180000);
  dev.requestResults[19] = 20;
  d->SetParamAbort();
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|20"}));
  EXPECT_TRUE(barShown());
  EXPECT_EQ(angles(), QList<int>({0, 60000, 180000, 180000}));
}

TEST_F(ProductSave, OkOfTheMenuReachesTheSave) {
  menuWithPendingEdit();
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickOk());
  EXPECT_EQ(dev.sent, QStringList({"R23"}));
  menuWithPendingEdit();
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickCancel());
  EXPECT_EQ(dev.sent, QStringList({"R19"}));
}

// ---------------------------------------------------------------------------
// System pages
// ---------------------------------------------------------------------------

class ProductSysSave : public ProductSave {
 protected:
  // A system page with an edit pending, shown as the current parameter page.
  ValuePage* pendingPage() {
    auto* page = new ValuePage(true);
    openPage(page);
    page->listLayout->okcancSetVisible(true);
    QObject::connect(page, &PlainPage::enablingHomeSIGN, [this](bool on) { homeSignals << on; });
    QObject::connect(page, &PlainPage::enablingBackSIGN, [this](bool on) { backSignals << on; });
    dev.sent.clear();
    clearBoxes();
    return page;
  }
  QList<bool> homeSignals, backSignals;
};

TEST_F(ProductSysSave, SaveAndCancelEndTheEditOfTheShownPage) {
  const struct {
    const char* slot;
    QStringList sent;
    int rebuilds;
  } cases[] = {
      {"UnitsParamSave", {"R22"}, 0},  {"HeadParamSave", {"R22"}, 0},  {"IOParamSave", {"R22"}, 0},
      {"AlgoParamSave", {"R22"}, 0},   {"SnsHwParamSave", {"R22"}, 0}, {"UnitsParamAbort", {"R19"}, 1},
      {"HeadParamAbort", {"R19"}, 1},  {"IOParamAbort", {"R19"}, 1},   {"AlgoParamAbort", {"R19"}, 0},
      {"SnsHwParamAbort", {"R19"}, 1}, {"GonioParamAbort", {"R19"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    homeSignals.clear();
    backSignals.clear();
    ValuePage* page = pendingPage();
    ASSERT_TRUE(QMetaObject::invokeMethod(d, c.slot, Qt::DirectConnection));
    EXPECT_EQ(dev.sent, c.sent);
    EXPECT_FALSE(page->isEditable());
    EXPECT_FALSE(page->listLayout->okcancIsVisible());
    EXPECT_EQ(homeSignals, QList<bool>({true}));
    EXPECT_EQ(backSignals, QList<bool>({true}));
    EXPECT_EQ(page->rebuilds, c.rebuilds);
    d->Back();
    flushDeletes();
  }
}

TEST_F(ProductSysSave, APageNotShownKeepsItsEditAndAFailedStoreIsReported) {
  // The store goes out, but the page on show is another one (a list opened
  // from the page): the page's edit is not ended from there.
  ValuePage* page = pendingPage();
  d->showPage(d->pUnbalUnitList, true);
  d->SysParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R22"}));
  EXPECT_TRUE(page->isEditable());
  EXPECT_TRUE(homeSignals.isEmpty());
  d->Back();

  // A store the server does not carry out: told, and the edit stays open.
  dev.sent.clear();
  dev.requestResults[22] = 14;
  d->UnitsParamSave();
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|14"}));
  EXPECT_TRUE(page->isEditable());
  EXPECT_TRUE(page->listLayout->okcancIsVisible());
  EXPECT_TRUE(homeSignals.isEmpty());
}

TEST_F(ProductSysSave, UnitsCancelShowsTheReloadedUnitsInTheLists) {
  ValuePage* page = pendingPage();
  page->setProperty("vibUnit", 4);
  page->setProperty("aeUnit", 9);
  d->UnitsParamAbort();
  ASSERT_EQ(d->pUnbalUnitList->rowCount(), 2);
  EXPECT_EQ(d->pUnbalUnitList->text(0), "XT_UM");
  EXPECT_EQ(d->pUnbalUnitList->text(1), "mm/s");
  EXPECT_EQ(d->pUnbalUnitList->selected(), 1);
  ASSERT_EQ(d->pAeUnitList->rowCount(), 2);
  EXPECT_EQ(d->pAeUnitList->text(1), "XT_DECIBEL");
  EXPECT_EQ(d->pAeUnitList->selected(), 1);
  // Refilled, not shown.
  EXPECT_EQ(shown(), page);
}

TEST_F(ProductSysSave, GoniometerSaveSendsTheAnglesInTheSystemForm) {
  // Data version 4 and below: no weight-selection angles at all.
  pendingPage();
  dev.setStat(94, 4);
  chooseAngles(0, 60000, 180000, 180000);
  d->GonioParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R22"}));
  EXPECT_EQ(angles(), QList<int>({0, 60000, 180000, 180000}));
  d->Back();

  pendingPage();
  dev.setStat(94, 5);
  d->GonioParamSave();
  const std::uint32_t w = 0xFFFFFFFFu;
  EXPECT_EQ(dev.sent, QStringList({commandText(148, 0, 0, w), commandText(144, 0, 0, w), commandText(145, 0, 0, w),
                                   commandText(146, 0, 180000, w), commandText(147, 0, 180000, w),
                                   commandText(144, 0x100, 60000, w), commandText(145, 0x100, 60000, w),
                                   commandText(146, 0x100, 180000, w), commandText(147, 0x100, 180000, w),
                                   commandText(149, 0x100, 180000, w), "R22"}));
  EXPECT_EQ(angles(), QList<int>({-1, -1, -1, -1}));
  d->Back();

  // Refused angles: the message only; the header is not touched.
  ValuePage* page = pendingPage();
  header()->backButton()->setClickEnabled(true);
  chooseAngles(0, 0, 90000, 90000);
  d->GonioParamSave();
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(boxes(), QStringList({"ST_WB_WEIGHT_SEL_ANG_ONE_180|"}));
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  EXPECT_TRUE(page->isEditable());

  // Nothing chosen: nothing to send.
  chooseAngles(-1, -1, -1, -1);
  d->GonioParamSave();
  EXPECT_EQ(dev.sent, QStringList({"R22"}));
}

TEST_F(ProductSysSave, GoniometerCancelForgetsTheAngles) {
  ValuePage* page = pendingPage();
  chooseAngles(0, 60000, 180000, 180000);
  d->GonioParamAbort();
  EXPECT_EQ(angles(), QList<int>({-1, -1, -1, -1}));
  EXPECT_EQ(dev.sent, QStringList({"R19"}));
  EXPECT_EQ(page->rebuilds, 1);
}

// ---------------------------------------------------------------------------
// Production page
// ---------------------------------------------------------------------------

TEST_F(ProductSave, ProductionSaveSetsTheIpModeAndStoresTheSystemData) {
  auto* page = new guModelOptionsListA(stack);
  d->productionPage = page;
  container()->addPage(page, "XT_PRODUCTION", "XT_PRODUCTION");
  QList<bool> home, back;
  QObject::connect(page, &PlainPage::enablingHomeSIGN, [&](bool on) { home << on; });
  QObject::connect(page, &PlainPage::enablingBackSIGN, [&](bool on) { back << on; });

  page->progLayout()->okcancSetVisible(true);
  d->SetProdParamsSave();
  EXPECT_EQ(dev.sent, QStringList({commandText(130, 0, 1, 0, 0), "R22"}));
  EXPECT_FALSE(page->progLayout()->okcancIsVisible());
  EXPECT_EQ(home, QList<bool>({true}));
  EXPECT_EQ(back, QList<bool>({true}));

  dev.sent.clear();
  page->progLayout()->okcancSetVisible(true);
  d->SetProdParamsAbort();
  EXPECT_EQ(dev.sent, QStringList({"R19"}));
  EXPECT_FALSE(page->progLayout()->okcancIsVisible());

  // The IP mode not taken: no store, the edit stays.
  dev.sent.clear();
  clearBoxes();
  page->progLayout()->okcancSetVisible(true);
  dev.commandResults[130] = 20;
  d->SetProdParamsSave();
  EXPECT_EQ(dev.sent, QStringList({commandText(130, 0, 1, 0, 0)}));
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|20"}));
  EXPECT_TRUE(page->progLayout()->okcancIsVisible());
}

}  // namespace
