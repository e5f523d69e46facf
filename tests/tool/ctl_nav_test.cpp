// Page navigation: show, Back, Home, the page-leave steps (pages made on
// demand are stopped, removed and deleted; the device console is closed)
// and the page-change steps (access check, home page, set list, parameter
// page start, dashboards refresh, discovery refresh button).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "clickablelabel.h"
#include "ctl_testdirector.h"
#include "gugridmenu.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "gumodelmlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace ctltest;

namespace {

// Pages left by navigation are handed to deleteLater. Delivering the posted DeferredDelete events
// here destroys them, so a QPointer to them becomes null before the test checks it.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Each test gets a controller over a stub console whose pages are not made. console is declared
// before rig, so it outlives the rig that holds a pointer to it.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    rig = std::make_unique<ControllerRig>(&console);
    d = rig->director;
    c = rig->stack->pagesContainer();
    // Cleared after construction so calls made during start-up are not counted by the tests.
    rig->log.entries.clear();
  }
  void TearDown() override { rig.reset(); }

  bool homeClickable() const { return c->header()->homeButton()->isClickEnabled(); }
  bool backClickable() const { return c->header()->backButton()->isClickEnabled(); }
  bool newSetVisible() const { return c->header()->functionButton()->isVisibleTo(rig->stack); }
  QStringList& log() { return rig->log.entries; }

  StubConsole console{nullptr};
  std::unique_ptr<ControllerRig> rig;
  TestDirector* d = nullptr;
  guPlainPagesContainer* c = nullptr;
};

// Leaving the home page makes Home and Back clickable. Back steps down the history one page at a
// time and returns the page it lands on. Home jumps straight to the main menu and empties the
// history.
TEST_F(NavigationTest, HomePageDisablesHomeAndBackAndOtherPagesEnableThem) {
  d->showPage(d->settingsGrid, true);
  EXPECT_TRUE(homeClickable());
  EXPECT_TRUE(backClickable());
  d->showPage(d->optionsMenu, true);
  EXPECT_EQ(d->Back(), d->settingsGrid);
  EXPECT_EQ(d->Back(), d->mainMenu);
  EXPECT_FALSE(homeClickable());
  EXPECT_FALSE(backClickable());
  d->showPage(d->settingsGrid, true);
  d->showPage(d->optionsMenu, true);
  EXPECT_EQ(d->Home(), d->mainMenu);
  EXPECT_FALSE(homeClickable());
  EXPECT_TRUE(c->history().isEmpty());
}

// The header state is kept per page: Back is disabled on the options menu, and that state is
// restored when the language list above it is left.
TEST_F(NavigationTest, PagesKeepTheHeaderStateTheyAskedFor) {
  // A page that disabled Back while being edited keeps it disabled when a
  // page over it returns.
  d->showPage(d->settingsGrid, true);
  d->showPage(d->optionsMenu, true);
  c->header()->setBackButtonEnabled(false);
  d->showPage(d->languageList, true);
  d->Back();
  EXPECT_FALSE(backClickable());
}

// In load mode, returning home shows the target file path as the title instead of the usual home
// title.
TEST_F(NavigationTest, LoadModeShowsTheTargetFileAsHomeTitle) {
  d->qTargetFileSet("/data/sets/line3.xml");
  d->loadMode = true;
  d->showPage(d->settingsGrid, true);
  d->Home();
  EXPECT_EQ(c->titleText(), "/data/sets/line3.xml");
}

// Showing the current page again still runs the access check exactly once.
TEST_F(NavigationTest, PageChangeRunsEvenForThePageAlreadyShown) {
  d->showPage(d->settingsGrid, true);
  log().clear();
  d->showPage(d->settingsGrid, true);
  EXPECT_EQ(d->count("updatePageAccess"), 1);
  EXPECT_EQ(d->count("leavePageHook"), 0);  // showPage does not leave the covered page
}

// The first show passes false and has no history, so the refused settings grid remains shown.
// Showing the options menu is refused, steps back once to the settings grid, and the refusal of
// that page does not trigger a further step. With every page refused, Home is checked only once
// and stays on the main menu.
TEST_F(NavigationTest, RefusedAccessGoesBackOnceAndNeverLoopsAtHome) {
  // Refused: the options menu and the settings grid below it.
  d->accessRule = [this](QWidget* shown) { return shown != d->optionsMenu && shown != d->settingsGrid; };
  d->showPage(d->settingsGrid, false);  // refused page with no history: stays
  d->showPage(d->optionsMenu, true);
  EXPECT_EQ(d->currentPage(), d->settingsGrid);  // back once, not further
  // Two shows, each refused and followed by one step back that is asked again.
  EXPECT_EQ(d->count("updatePageAccess"), 4);

  // A refusing hook at the home page does not go back for ever.
  log().clear();
  d->accessRule = [](QWidget*) { return false; };
  EXPECT_EQ(d->Home(), d->mainMenu);
  EXPECT_EQ(d->count("updatePageAccess"), 1);
  EXPECT_FALSE(homeClickable());
}

// showPage returns the page actually shown, here the one under the refused page.
TEST_F(NavigationTest, RefusedAccessGoesBackOnePage) {
  d->accessRule = [this](QWidget* shown) { return shown != d->languageList; };
  d->showPage(d->settingsGrid, true);
  d->showPage(d->optionsMenu, true);
  EXPECT_EQ(d->showPage(d->languageList, true), d->optionsMenu);
  EXPECT_EQ(d->currentPage(), d->optionsMenu);
}

// Back from a dashboard made on demand calls the leave hook and then stops the dashboard, in that
// order. It also clears tempDashboardPage and removes the page from the container. The widget
// itself is only gone after the deferred deletes are flushed.
TEST_F(NavigationTest, LeavingADashboardStopsRemovesAndDeletesIt) {
  auto* dash = new TestDashboard(&rig->log);
  QPointer<QWidget> alive = dash;
  d->showPage(d->dashboardsList, true);
  d->tempDashboardPage = dash;
  c->addPage(dash, "XT_SURV_DASHBOARD", "XT_SURV_DASHBOARD");
  d->showPage(dash, true);
  log().clear();
  EXPECT_EQ(d->Back(), d->dashboardsList);
  EXPECT_EQ(log().mid(0, 2), QStringList({"leavePageHook", "leaveDash"}));
  EXPECT_EQ(d->tempDashboardPage, nullptr);
  EXPECT_FALSE(c->hasPage(dash));
  flushDeletes();
  EXPECT_TRUE(alive.isNull());
}

// Runs once unedited and once edited, each with a fresh parameter menu and page. The page is
// started when shown and stopped when left. The menu's OK/Cancel bar appears only when the left
// page reports edits. Home at the end of each pass clears the history for the next.
TEST_F(NavigationTest, LeavingAnEditedParameterPageBringsBackTheMenusOkCancel) {
  for (bool edited : {false, true}) {
    d->paramMenuPage = new guModelDListA(rig->stack, true, nullptr);
    c->addPage(d->paramMenuPage, "ST_SET", "XT_PARAMS_MENU");
    d->showPage(d->paramMenuPage, true);
    auto* page = new TestParamPage(&rig->log);
    QPointer<QWidget> alive = page;
    d->tempParamPage = page;
    c->addPage(page, "XT_UNITS", "XT_UNITS");
    log().clear();
    d->showPage(page, true);
    EXPECT_EQ(d->count("enterParam"), 1);  // started when it becomes the shown page
    page->setEditableFlag(edited);
    d->Back();
    EXPECT_EQ(d->count("leaveParam"), 1);
    EXPECT_EQ(d->paramMenuPage->progLayout()->okcancIsVisible(), edited) << edited;
    EXPECT_EQ(d->tempParamPage, nullptr);
    EXPECT_FALSE(c->hasPage(page));
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    d->Home();
  }
}

TEST_F(NavigationTest, HomeFromADashboardDeletesIt) {
  auto* dash = new TestDashboard(&rig->log);
  QPointer<QWidget> alive = dash;
  d->tempDashboardPage = dash;
  c->addPage(dash, "XT_DASH", "XT_DASH");
  d->showPage(dash, true);
  d->Home();
  flushDeletes();
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(d->tempDashboardPage, nullptr);
}

// The table gives, for each way out, whether "disconnect:1" reaches the console. Both Back and
// Home from the drives menu close it. Home from the file-system page closes it, but Back from that
// page only returns to the drives menu and keeps it open. Each pass starts from Home so the
// history is the same.
TEST_F(NavigationTest, TheDeviceConsoleClosesWithTheDrivesMenuAndWithHomeFromTheFileSystemPage) {
  struct Case {
    const char* name;
    bool fromFilesys;
    bool home;
    bool closes;
  } cases[] = {
      {"drives, Back", false, false, true},
      {"drives, Home", false, true, true},
      {"file system, Back", true, false, false},
      {"file system, Home", true, true, true},
  };
  for (const Case& k : cases) {
    d->Home();
    d->showPage(d->settingsGrid, true);
    d->showPage(d->drivesMenu, true);
    if (k.fromFilesys) d->showPage(d->filesysPage, true);
    console.log->entries.clear();
    if (k.home)
      d->Home();
    else
      d->Back();
    EXPECT_EQ(console.log->entries.contains("disconnect:1"), k.closes) << k.name;
  }
}

// Unconnected and not in load mode, the set list is neither filled nor given the New set button.
// With load mode and new sets allowed, the log order shows the access check, then the fill, then
// the permission query. Only leaving the set list by Back hides the button again.
TEST_F(NavigationTest, SetListIsRefilledOnlyWhenConnectedOrLoaded) {
  d->showPage(d->setList, true);
  EXPECT_EQ(d->count("fillSetMenu"), 0);
  EXPECT_FALSE(newSetVisible());
  d->Home();

  d->loadMode = true;
  d->newSetAllowed = true;
  log().clear();
  d->showPage(d->setList, true);
  EXPECT_EQ(log(), QStringList({"updatePageAccess", "fillSetMenu", "isNewSetAllowed"}));
  EXPECT_EQ(d->setEntries.size(), 1);
  EXPECT_TRUE(newSetVisible());
  d->showPage(d->settingsGrid, true);  // covering it does not leave it
  d->Back();
  d->Back();  // leaving the set list hides New set
  EXPECT_FALSE(newSetVisible());
  // The New-set button asks for a new set from nothing.
  log().clear();
  d->NewSet();
  EXPECT_EQ(log(), QStringList({"showSetSelection:-1"}));
}

// The dashboards list is filled only while connected. connected is set back to false after the
// check.
TEST_F(NavigationTest, DashboardsListIsRefilledWhileConnected) {
  d->showPage(d->dashboardsList, true);
  EXPECT_EQ(d->count("fillDashboardMenu"), 0);
  d->Home();
  d->connected = true;
  d->showPage(d->dashboardsList, true);
  EXPECT_EQ(d->count("fillDashboardMenu"), 1);
  d->connected = false;
}

// On both discovery pages the function button is shown and a click asks the console for a scan
// instead of a new set. Leaving either page hides the button again. On the set list the same
// button asks for a new set and sends nothing to the console.
TEST_F(NavigationTest, DiscoveryPagesTurnTheFunctionButtonIntoARefresh) {
  for (QWidget* page : {static_cast<QWidget*>(d->ethDevicesList), static_cast<QWidget*>(d->ipAddrSelList)}) {
    d->showPage(d->ethConfMenu, true);
    d->showPage(page, true);
    EXPECT_TRUE(newSetVisible());
    console.log->entries.clear();
    log().clear();
    EXPECT_TRUE(c->header()->functionButton()->click());
    EXPECT_EQ(console.log->entries, QStringList({"scan:1"}));
    EXPECT_EQ(d->count("showSetSelection:-1"), 0);  // the button has one meaning only
    d->Back();
    EXPECT_FALSE(newSetVisible());
  }
  // Elsewhere the same button keeps asking for a new set.
  d->loadMode = true;
  d->newSetAllowed = true;
  d->showPage(d->setList, true);
  log().clear();
  console.log->entries.clear();
  EXPECT_TRUE(c->header()->functionButton()->click());
  EXPECT_EQ(log(), QStringList({"showSetSelection:-1"}));
  EXPECT_TRUE(console.log->entries.isEmpty());
}

// The mode-selection page is deleted as soon as it is left, with no deferred flush, and the
// pointer is cleared. Leaving the set-number page over it deletes that page and logs
// "leaveModeSel:1". Back leaves the mode page alive and shown, while Home also deletes it, adding
// "leaveModeSel:0". The extra Back and the final Home reset the history for the next pass.
TEST_F(NavigationTest, ModeSelectionPagesAreDeletedAtOnceWhenLeft) {
  // Back from the mode-selection page.
  auto* modeSel = new TestModeSel(&rig->log, rig->stack);
  QPointer<QWidget> modeAlive = modeSel;
  d->modeSelPage = modeSel;
  c->addPage(modeSel, "XT_MODE", "XT_MODE");
  d->showPage(modeSel, true);
  log().clear();
  d->Back();
  EXPECT_TRUE(modeAlive.isNull());
  EXPECT_EQ(d->modeSelPage, nullptr);
  EXPECT_TRUE(log().contains("leaveModeSel:0"));

  // Home from the set-number list over it removes both.
  for (bool home : {false, true}) {
    modeSel = new TestModeSel(&rig->log, rig->stack);
    modeAlive = modeSel;
    d->modeSelPage = modeSel;
    c->addPage(modeSel, "XT_MODE", "XT_MODE");
    d->showPage(modeSel, true);
    auto* setNo = new guModellistListA(rig->stack);
    QPointer<QWidget> setNoAlive = setNo;
    d->setNoPage = setNo;
    c->addPage(setNo, "XT_SET", "XT_SET");
    d->showPage(setNo, true);
    log().clear();
    if (home)
      d->Home();
    else
      d->Back();
    EXPECT_TRUE(setNoAlive.isNull());
    EXPECT_EQ(d->setNoPage, nullptr);
    EXPECT_EQ(modeAlive.isNull(), home) << home;
    QStringList expected = {"leavePageHook", "leaveModeSel:1"};
    if (home) expected << "leaveModeSel:0";
    EXPECT_EQ(log().mid(0, expected.size()), expected) << home;
    if (!home) {
      EXPECT_EQ(d->currentPage(), modeSel);
      d->Back();
    }
    d->Home();
  }
}

// A disabled Home button on the Ethernet device page marks unconfirmed edits, and returning from
// the IP mode list then keeps Back disabled as well. With Home and Back enabled again, the same
// trip leaves Back clickable.
TEST_F(NavigationTest, LeavingTheIpModeListKeepsBackDisabledUnderUnconfirmedEdits) {
  d->showPage(d->ethDevicePage, true);
  d->showPage(d->ipModeList, true);
  c->header()->setHomeButtonEnabled(false);  // the device page holds edits
  d->Back();
  EXPECT_EQ(d->currentPage(), d->ethDevicePage);
  EXPECT_FALSE(backClickable());
  // Without edits Back stays as it was.
  c->header()->setHomeButtonEnabled(true);
  c->header()->setBackButtonEnabled(true);
  d->showPage(d->ipModeList, true);
  d->Back();
  EXPECT_TRUE(backClickable());
}

// Row 2 opens the manual editing page filled with the stored address, and row 1 opens the device
// list and asks for one scan. Row 0 opens the address list. Touching row 0 there marks it and sets
// selectedConnDevice to 0, which the single default device appended beforehand makes a valid
// index.
TEST_F(NavigationTest, EthernetConfigurationRowsOpenTheirPages) {
  SettingsXml(settingsFilePath()).setValue("link/communicationIpAddr", QStringLiteral("192.168.0.20"));
  d->showPage(d->ethConfMenu, true);
  d->ethConfMenu->progLayout()->clickCell(2, 0);
  ASSERT_EQ(d->currentPage(), d->ipManualEditPage);
  EXPECT_EQ(d->ipManualEditPage->getValue(0), "192.168.0.20");
  d->Back();

  console.log->entries.clear();
  d->ethConfMenu->progLayout()->clickCell(1, 0);
  EXPECT_EQ(d->currentPage(), d->ethDevicesList);
  EXPECT_EQ(console.log->entries, QStringList({"scan:1"}));
  d->Back();

  // The address list: a touch marks the row and reaches selIPAddress.
  d->ipAddrSelList->addRow("192.168.0.20\t(AB123)", false);
  d->ethDevices.append(ETHDeviceInfoT{});
  d->ethConfMenu->progLayout()->clickCell(0, 0);
  ASSERT_EQ(d->currentPage(), d->ipAddrSelList);
  d->ipAddrSelList->progLayout()->clickCell(0, 1);
  EXPECT_EQ(d->ipAddrSelList->selected(), 0);
  EXPECT_EQ(d->selectedConnDevice, 0);
}

// Given the shown page, backUnlessCurrent returns it without moving. Given any other page, it
// steps back and returns the page it lands on.
TEST_F(NavigationTest, BackUnlessCurrentLeavesTheShownPageAlone) {
  d->showPage(d->settingsGrid, true);
  d->showPage(d->optionsMenu, true);
  EXPECT_EQ(d->backUnlessCurrent(d->optionsMenu), d->optionsMenu);
  EXPECT_EQ(d->currentPage(), d->optionsMenu);
  EXPECT_EQ(d->backUnlessCurrent(d->languageList), d->settingsGrid);
}

}  // namespace
