// Information, update and production menus: who reaches which page, and the
// console steps behind the advanced update and the drives list. (The
// production page with device data is in menu_device_test.)
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "guplainpagescontainer.h"
#include "menutest.h"

using namespace menutest;

namespace {

class InfoMenus : public MenuFixture {
 protected:
  QModelIndex row(guModelDListA* list, int r) { return list->model()->index(r, guModelDListA::ColText); }
};

TEST_F(InfoMenus, SecondRowLeadsByLevelAndConnectionState) {
  struct Case {
    int level;
    bool connected;
    const char* page;  // "update", "std", or "" (nothing)
  } cases[] = {
      {0, false, ""},       {1, false, "std"}, {2, false, "update"}, {3, false, "update"},
      {0, true, ""},        {1, true, ""},     {2, true, ""},
      // PROD USER while connected: the production page needs the device's
      // leave (status item 138), which no server gives here.
      {3, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.connected ? " connected" : " disconnected"));
    loginAs(*d, c.level);
    d->connected = c.connected;
    // The rows as the maintenance fills them; the slot's own gates are tested.
    d->infoUpdateMenu->clear();
    for (const char* id : {"XT_INFORMATION", c.connected ? "XT_PRODUCTION" : "XT_UPDATE", "XT_OTHER"})
      d->infoUpdateMenu->addRow(id, QString(), false);
    d->showPage(d->infoUpdateMenu, true);
    maint.calls.clear();
    d->selInfoUpdate(d->infoUpdateMenu->model()->index(1, guModelDListA::ColText));
    const QString page = QLatin1String(c.page);
    if (page == "update") {
      EXPECT_EQ(shown(), d->updateMenu);
    } else if (page == "std") {
      EXPECT_EQ(shown(), d->stdUpdatePage);
      EXPECT_EQ(maint.calls, QStringList{"modelOptionsCheckedSet(0)"});
    } else {
      EXPECT_EQ(shown(), d->infoUpdateMenu);
      EXPECT_EQ(d->productionPage, nullptr);
    }
    if (page != "std") {
      EXPECT_TRUE(maint.calls.isEmpty());
    }
    if (!page.isEmpty()) d->Back();
    ASSERT_EQ(shown(), d->infoUpdateMenu);
    // Row 0 always leads to the information list, other rows nowhere.
    d->selInfoUpdate(d->infoUpdateMenu->model()->index(0, guModelDListA::ColText));
    EXPECT_EQ(shown(), d->infoMenu);
    d->Back();
    d->selInfoUpdate(d->infoUpdateMenu->model()->index(2, guModelDListA::ColText));
    EXPECT_EQ(shown(), d->infoUpdateMenu);
    d->Home();
  }
}

TEST_F(InfoMenus, UpdateListRows) {
  d->showPage(d->updateMenu, true);
  d->selUpdate(row(d->updateMenu, 0));
  EXPECT_EQ(shown(), d->stdUpdatePage);
  EXPECT_EQ(maint.calls, QStringList{"modelOptionsCheckedSet(0)"});
  d->Back();
  d->selUpdate(row(d->updateMenu, 1));
  EXPECT_EQ(shown(), d->advUpdateMenu);
  d->selUpdate(row(d->updateMenu, 2));
  EXPECT_EQ(shown(), d->advUpdateMenu);
}

TEST_F(InfoMenus, AdvancedUpdateOpensTheDrivesListOnlyWhenTheConsoleIsReady) {
  d->showPage(d->advUpdateMenu, true);
  d->selAdvUpdate(row(d->advUpdateMenu, 0));
  EXPECT_EQ(shown(), d->fwUpdateMenu);
  d->Back();

  for (int answer : {0, -1, 1, 2}) {
    SCOPED_TRACE(answer);
    maint.connectAnswer = answer;
    maint.calls.clear();
    d->selAdvUpdate(row(d->advUpdateMenu, 1));
    // Errors shown, third argument 0, Ethernet recovery allowed.
    EXPECT_EQ(maint.calls, QStringList{"filesysConnect(1,0,1)"});
    EXPECT_EQ(shown(), answer > 0 ? static_cast<QWidget*>(d->drivesMenu) : d->advUpdateMenu);
    if (answer > 0) d->Back();  // leaving the drives list closes the console
  }
  maint.calls.clear();
  d->selAdvUpdate(row(d->advUpdateMenu, 2));
  EXPECT_EQ(maint.calls, QStringList{"filesysForceFormatAll"});
  EXPECT_EQ(shown(), d->advUpdateMenu);
}

TEST_F(InfoMenus, DriveIsListedAndShownOnlyWhenTheDeviceTakesIt) {
  struct Case {
    int row;
    int driveAnswer, dirAnswer;
    QStringList calls;
    bool shown;
  } cases[] = {
      {0, 0, 0, {"filesysDriveSet(A:)", "filesysDirList(0)", "filesysCwdGet"}, true},
      {1, 5, 0, {"filesysDriveSet(B:)"}, false},
      {2, 0, 3, {"filesysDriveSet(C:)", "filesysDirList(0)"}, false},
      {3, 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    d->Home();
    d->showPage(d->drivesMenu, true);
    maint.driveAnswers.clear();
    for (const char* drive : {"A:", "B:", "C:"}) maint.driveAnswers.insert(drive, c.driveAnswer);
    maint.dirListAnswer = c.dirAnswer;
    maint.calls.clear();
    d->selDrive(row(d->drivesMenu, c.row));
    EXPECT_EQ(maint.calls, c.calls);
    EXPECT_EQ(shown(), c.shown ? static_cast<QWidget*>(d->filesysPage) : d->drivesMenu);
  }
}

}  // namespace
