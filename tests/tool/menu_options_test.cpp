// Settings grid, options list, dashboard options and connection parameters
// menu: rows and read-only states by user level and connection state, and
// the slots' own checks of the same conditions.
#include <QFile>

#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace menutest;

namespace {

// The three states the tests drive through setState: offline (not connected, no load mode),
// offlineData (load mode without a connection) and online (connected, load mode off).
enum StateE { offline, offlineData, online };
const char* stateName(StateE s) { return s == offline ? "offline" : s == offlineData ? "offline data" : "online"; }

class OptionMenus : public MenuFixture {
 protected:
  // Both flags are written on every call, so the state left by a previous loop pass never leaks
  // into the next one; for example offlineData gives connected false and loadMode true.
  void setState(StateE s) {
    d->connected = s == online;
    d->loadMode = s == offlineData;
  }
  // An invalid QVariant removes link/connMode from the settings file, so a case can cover a
  // missing setting; a failed write stops only this helper, and the caller goes on.
  void writeConnMode(const QVariant& v) {
    SettingsXml settings(settingsFilePath());
    if (v.isValid()) ASSERT_TRUE(settings.setValue("link/connMode", v));
    else settings.remove("link/connMode");
  }
};

TEST_F(OptionMenus, OptionsRowsAndReadOnlyStatesByLevelAndState) {
  const QStringList ids = {"XT_LANGUAGE", "XT_CONNECTION_PARAMETERS", "XT_CLIENTSETTINGS", "XT_UNITS",
                           "XT_IO_PROG", "XT_DASHBOARDS", "XT_LOGGING_BALANCING"};
  // Four levels times three states gives twelve passes, each checked on a freshly opened options
  // list.
  for (int level = 0; level <= 3; ++level) {
    loginAs(*d, level);
    for (StateE s : {offline, offlineData, online}) {
      SCOPED_TRACE(::testing::Message() << "level " << level << ", " << stateName(s));
      setState(s);
      d->Options();
      guModelDListA* list = d->optionsMenu;
      EXPECT_EQ(shown(), list);
      // Levels above 1 get the seventh row, XT_LOGGING_BALANCING; levels 0 and 1 get only the
      // first six ids.
      const int rows = level > 1 ? 7 : 6;
      ASSERT_EQ(list->rowCount(), rows);
      for (int r = 0; r < rows; ++r) EXPECT_EQ(list->textId(r), ids[r]);
      const bool deviceData = s != offline;
      // Row by row: connection parameters are read-only only while online, units and I/O
      // programming need device data, and all other rows stay clickable. Offline, for instance,
      // locks rows 3 and 4.
      const bool readOnly[] = {false, s == online, false, !deviceData, !deviceData, false, false};
      // The loop stops at rows, so levels 0 and 1 never look at index 6.
      for (int r = 0; r < rows; ++r) EXPECT_EQ(list->isRowClickable(r), !readOnly[r]) << "row " << r;
      d->Home();
    }
  }
}

// The slot checks each row's condition again (a click that bypasses the
// list's read-only state is ignored).
TEST_F(OptionMenus, OptionRowsActOnlyWhenTheirConditionHolds) {
  // Each case opens the list in one state and calls selOption directly, bypassing the row's
  // read-only flag. Row 6 at level 1 and row 7 at level 3 lie past the last row, so they must do
  // nothing.
  struct Case {
    int level;
    StateE state;
    int row;
    const char* opens;  // a parameter page key, "connParams", "language", "views", or "" for nothing
  } cases[] = {
      {0, offline, 0, "language"},           {0, online, 0, "language"},
      {0, offline, 1, "connParams"},         {0, offlineData, 1, "connParams"},
      {0, online, 1, ""},                    {0, offline, 2, "XT_CLIENTSETTINGS"},
      {0, online, 2, "XT_CLIENTSETTINGS"},   {0, offline, 3, ""},
      {0, offlineData, 3, "XT_UNITS"},       {0, online, 3, "XT_UNITS"},
      {0, offline, 4, ""},                   {0, offlineData, 4, "XT_IO_PROG"},
      {0, online, 4, "XT_IO_PROG"},          {0, offline, 5, "views"},
      {1, online, 6, ""},                    {2, offline, 6, "XT_LOGGING_BALANCING"},
      {3, online, 6, "XT_LOGGING_BALANCING"}, {3, online, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << stateName(c.state) << ", row " << c.row);
    loginAs(*d, c.level);
    setState(c.state);
    d->Options();
    // Both recorders are cleared after Options() so that only what selOption does is checked.
    d->calls.clear();
    d->paramPagesMade.clear();
    d->selOption(d->optionsMenu->model()->index(c.row, guModelDListA::ColText));
    const QString opens = QLatin1String(c.opens);
    if (opens.isEmpty()) {
      EXPECT_EQ(shown(), d->optionsMenu);
      EXPECT_TRUE(d->calls.isEmpty()) << d->calls.join(",").toStdString();
    } else if (opens == "language") {
      EXPECT_EQ(shown(), d->languageList);
    } else if (opens == "connParams") {
      EXPECT_EQ(shown(), d->connParamsMenu);
    } else if (opens == "views") {
      EXPECT_EQ(shown(), d->viewOptionsMenu);
    } else {
      // A parameter page key means exactly one page was made; it is shown, held as tempParamPage
      // and titled with that same key.
      ASSERT_EQ(d->paramPagesMade.size(), 1);
      EXPECT_EQ(d->paramPagesMade[0]->key, opens);
      EXPECT_EQ(shown(), d->paramPagesMade[0].data());
      EXPECT_EQ(d->tempParamPage, d->paramPagesMade[0].data());
      EXPECT_EQ(container()->pageTitleId(shown()), opens);
    }
    d->Home();
    flushDeletes();
  }
}

// The graph dashboard row is clickable only while online; the balancing row is clickable in both
// states tested.
TEST_F(OptionMenus, DashboardOptionsOpenTheirPagesUnderTheirTitles) {
  for (StateE s : {offline, online}) {
    SCOPED_TRACE(stateName(s));
    setState(s);
    d->Options();
    ASSERT_TRUE(touch(d->optionsMenu, 5, guModelDListA::ColText));
    guModelDListA* views = d->viewOptionsMenu;
    ASSERT_EQ(shown(), views);
    ASSERT_EQ(views->rowCount(), 2);
    EXPECT_EQ(views->textId(0), "XT_GRAP_DASHBOARD");
    EXPECT_EQ(views->textId(1), "XT_BALP_DASHBOARD");
    EXPECT_EQ(views->isRowClickable(0), s == online);
    EXPECT_TRUE(views->isRowClickable(1));

    d->paramPagesMade.clear();
    // Called directly, so the offline pass checks the slot's own gate rather than the list's
    // read-only flag.
    d->selOptViews(views->model()->index(0, guModelDListA::ColText));
    if (s == online) {
      ASSERT_EQ(d->paramPagesMade.size(), 1);
      EXPECT_EQ(d->paramPagesMade[0]->key, "XT_GRAP_DASHBOARD");
      d->Back();
    } else {
      EXPECT_TRUE(d->paramPagesMade.isEmpty());
      EXPECT_EQ(shown(), views);
    }
    ASSERT_TRUE(touch(views, 1, guModelDListA::ColText));
    ASSERT_FALSE(d->paramPagesMade.isEmpty());
    // The balancing row makes a page whose key is GrapDashboardViewsParam, while its title and
    // help ids are XT_BALP_DASHBOARD.
    EXPECT_EQ(d->paramPagesMade.last()->key, "GrapDashboardViewsParam");
    EXPECT_EQ(shown(), d->paramPagesMade.last().data());
    EXPECT_EQ(container()->pageTitleId(shown()), "XT_BALP_DASHBOARD");
    EXPECT_EQ(container()->pageHelpId(shown()), "XT_BALP_DASHBOARD");
    d->Home();
    flushDeletes();
  }
}

// Row 2 is clickable in every state, so the touch reaches the slot; with its key listed as
// unknown, no page is shown and tempParamPage stays null.
TEST_F(OptionMenus, ParameterPageNotMadeShowsNothing) {
  d->unknownParamKeys = QStringList{"XT_CLIENTSETTINGS"};
  d->Options();
  ASSERT_TRUE(touch(d->optionsMenu, 2, guModelDListA::ColText));
  EXPECT_EQ(shown(), d->optionsMenu);
  EXPECT_EQ(d->tempParamPage, nullptr);
}

// Mode 0 or a missing key opens only the serial page, 1 or 0x101 only the Ethernet menu, and 2
// neither. The string "1" acts like the number 1. Row 0 opens connConfPage whatever the mode.
TEST_F(OptionMenus, ConnectionParametersOpenOnlyThePageOfTheConfiguredLinkType) {
  struct Case {
    QVariant mode;
    bool com, eth;
  } cases[] = {
      {QVariant(0), true, false},      {QVariant(1), false, true},  {QVariant(), true, false},
      {QVariant(0x101), false, true},  {QVariant(2), false, false}, {QVariant("1"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.toString().toStdString());
    writeConnMode(c.mode);
    // Home first, so every case starts from the same page stack before the menu is shown.
    d->Home();
    d->showPage(d->connParamsMenu, true);
    const auto idx = [this](int row) { return d->connParamsMenu->model()->index(row, guModelDListA::ColText); };
    d->connParams(idx(0));
    EXPECT_EQ(shown(), d->connConfPage);
    d->Back();
    d->connParams(idx(1));
    EXPECT_EQ(shown(), c.com ? static_cast<QWidget*>(d->comConfPage) : d->connParamsMenu);
    if (c.com) d->Back();
    d->connParams(idx(2));
    EXPECT_EQ(shown(), c.eth ? static_cast<QWidget*>(d->ethConfMenu) : d->connParamsMenu);
    // Row 3 is clicked with no expectation; the next case's Home resets whatever it showed.
    d->connParams(idx(3));
  }
}

// Cell (0,1) needs device data, cell (1,1) needs a connection, and the four other cells checked
// stay enabled in every state.
TEST_F(OptionMenus, SettingsGridCellsFollowTheConnectionState) {
  for (StateE s : {offline, offlineData, online}) {
    SCOPED_TRACE(stateName(s));
    setState(s);
    d->Settings();
    EXPECT_EQ(shown(), d->settingsGrid);
    EXPECT_EQ(d->settingsGrid->cell(0, 1)->isContentEnabled(), s != offline);  // hardware programming
    EXPECT_EQ(d->settingsGrid->cell(1, 1)->isContentEnabled(), s == online);   // test bit
    for (auto rc : {std::make_pair(0, 0), std::make_pair(0, 2), std::make_pair(1, 0), std::make_pair(1, 2)})
      EXPECT_TRUE(d->settingsGrid->cell(rc.first, rc.second)->isContentEnabled());
    d->Home();
  }
}

}  // namespace
