// The product controller as it stands after construction and after every
// successful connect: its pages, registered with their titles, and a device
// state that keeps nothing of the device before.
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "prod_fixture.h"

using namespace prodtest;

namespace {

using ProductDirector = ProductFixture;

TEST_F(ProductDirector, ChoiceListsAndSummaryPagesAreRegisteredWithTheirTitles) {
  const struct {
    QWidget* page;
    const char* title;
  } pages[] = {
      {d->pRpmModeList, "XT_RPM_MODE"},
      {d->pFilterTypeList, "XT_FILTER_TYPE"},
      {d->pAlgTypeList, "XT_ALG_TYPE"},
      {d->pGainList, "XT_GAIN"},
      {d->pUnbalUnitList, "XT_UNBAL"},
      {d->pAeUnitList, "XT_AE"},
      {d->pHeadTypeList, "XT_RXTX_GROUP"},
      {d->pMotorTypeList, "XT_MOTOR_TYPE"},
      {d->pGonioList, "XT_WEIGHTS_WHEEL_GONIOMETER"},
      {d->pFcTypeList, "XT_FC_TYPE"},
      {d->pFcBootList, "XT_FC_BOOT"},
      {d->pConfigBitList, "XT_CONFIG_BIT"},
      {d->pTimeBaseList, "XT_TIMEBASE"},
      {d->pScaleZeroList, "XT_SCALE_ZERO_POSITION"},
      {d->pResizeList, "XT_RESIZE"},
      {d->pSummaryList, "XT_SUMMARY_PAGE_BALANCING"},
      {d->pSummaryView, "XT_SUMMARY_PAGE_BALANCING"},
  };
  QList<QWidget*> seen;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.title);
    ASSERT_NE(p.page, nullptr);
    EXPECT_FALSE(seen.contains(p.page));
    seen << p.page;
    EXPECT_TRUE(container()->hasPage(p.page));
    EXPECT_EQ(container()->pageTitleId(p.page), p.title);
    EXPECT_EQ(container()->pageHelpId(p.page), p.title);
    EXPECT_EQ(p.page->parentWidget() != nullptr, true);
  }
  // Made on demand only.
  EXPECT_EQ(d->pAlgSetupList, nullptr);
  EXPECT_EQ(d->pSetSelector, nullptr);
  // The base's start-up ran to its end: the home page is shown.
  EXPECT_EQ(shown(), d->mainMenu);
  EXPECT_EQ(d->appTitle, "T4kVRTool");
  EXPECT_EQ(d->appName, "t4kvrtool");
}

TEST_F(ProductDirector, DeviceStateStartsEmptyAndIsEmptiedByEveryConnect) {
  auto expectEmpty = [this] {
    EXPECT_EQ(d->iHwType, 0);
    EXPECT_EQ(d->iLastCurrentSet, 0);
    EXPECT_EQ(d->iActFrame, 0);
    EXPECT_EQ(d->uActTick, 0u);
    EXPECT_EQ(d->iGonioFromHead, 0);
    EXPECT_EQ(d->iHwProgMenu, 0);
    for (const AlarmTableEntry& e : d->sAlarm) {
      EXPECT_EQ(e.uMask, 0u);
      EXPECT_EQ(e.bActive, 0);
      EXPECT_EQ(e.bVisible, 0);
      EXPECT_EQ(e.uCode, 0u);
      EXPECT_EQ(e.bShown, 0);
    }
    for (int angle : d->iWeightAng) EXPECT_EQ(angle, -1);
  };
  expectEmpty();

  // What a connection leaves behind.
  d->iHwType = 17;
  d->iLastCurrentSet = 3;
  d->iActFrame = 2;
  d->uActTick = 777;
  d->iGonioFromHead = 1;
  d->iHwProgMenu = 1;
  for (AlarmTableEntry& e : d->sAlarm) e = AlarmTableEntry{0x100, 1, 1, 0x104, 1};
  for (int i = 0; i < 4; ++i) d->iWeightAng[i] = 1000 * i;
  // The parameter menu's set is not device state.
  d->iParamSet = 5;

  d->resetDeviceState();
  expectEmpty();
  EXPECT_EQ(d->iParamSet, 5);

  // After a reset the menus see a hardware type that is not the reduced
  // one: the next header update reads the device's anew.
  dev.setHeadFlags(0xF21);
  dev.setStat(94, 3);
  d->fillDashboardMenu();
  EXPECT_GT(d->dashboardEntries.size(), 5);
}

TEST_F(ProductDirector, WithoutAMainStackOnlyTheMembersAreSet) {
  QObject parent;
  r7ktDirector bare(&parent, "T4kVRTool", QPixmap(), "t4kvrtool");
  EXPECT_EQ(bare.pRpmModeList, nullptr);
  EXPECT_EQ(bare.pSummaryList, nullptr);
  for (int angle : bare.iWeightAng) EXPECT_EQ(angle, -1);
  EXPECT_TRUE(dev.sent.isEmpty());
}

}  // namespace
