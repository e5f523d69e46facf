// The product's menus: the dashboards list by hardware type, head flags,
// device state and data version; the set list's delete and copy rights;
// the parameter and hardware-programming menus; whether a new set may be
// made; and the delete of a set with its wait.
#include <QStringList>

#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelmlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "prod_fixture.h"
#include "qvxmessagebox.h"

using namespace prodtest;

namespace {

// Fixture helpers that turn the director's menus into comparable strings, checking the widget
// against the director's entry lists row by row.
class ProductMenus : public ProductFixture {
 protected:
  // The dashboards list as "TITLE" per row, "TITLE(off)" for a disabled row,
  // checked against the controller's entries row by row.
  QStringList dashboardRows() {
    QStringList rows;
    // A length mismatch fails here. The loop still walks the entries, so a widget with fewer rows
    // also fails on each missing row.
    EXPECT_EQ(d->dashboardsList->rowCount(), d->dashboardEntries.size());
    for (int r = 0; r < d->dashboardEntries.size(); ++r) {
      const DashboardMenuEntry& e = d->dashboardEntries.at(r);
      // Text id and disabled state must match the entry, so the returned strings describe the
      // widget and dashboardEntries at once.
      EXPECT_EQ(d->dashboardsList->textId(r), QString::fromUtf8(e.titleId));
      EXPECT_EQ(d->dashboardsList->isDisabled(r), e.disabled);
      rows << QString::fromUtf8(e.titleId) + (e.disabled ? "(off)" : "");
    }
    return rows;
  }
  // The rows of a parameter menu page, each checked against its entry.
  QStringList paramRows(guModelDListA* page) {
    QStringList rows;
    // paramEntries is read with value(), which gives a default entry instead of reading out of
    // range when the page has more rows than entries.
    EXPECT_EQ(page->rowCount(), d->paramEntries.size());
    for (int r = 0; r < page->rowCount(); ++r) {
      EXPECT_EQ(page->textId(r), QString::fromUtf8(d->paramEntries.value(r).titleId));
      // Rows are compared as text id plus "(off)" when disabled, the same form as dashboardRows.
      rows << page->textId(r) + (page->isDisabled(r) ? "(off)" : "");
    }
    return rows;
  }
};

// Each case sets the hardware type, head flags, state, data version and two items of the set in
// use, refills the dashboard menu, and compares the rows and their disabled marks.
TEST_F(ProductMenus, DashboardsListByDeviceData) {
  struct Case {
    const char* what;
    int hwType;
    std::uint32_t headFlags;
    int state;
    std::uint32_t dataVersion;
    std::uint32_t gain;          // item 62 of the current set
    std::uint32_t defaultSpeed;  // item 68 of the current set
    QStringList rows;
  };
  // The full list in display order. Each case below changes one input and names what goes off or
  // away.
  const QStringList all{"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD",   "XT_ZEROING",
                        "XT_GRAP_DASHBOARD", "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD",
                        "XT_HOME_DASHBOARD", "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD", "XT_TEMP_DASHBOARD"};
  // Some inputs remove rows and others only disable them. Hardware type 17 and data version 2
  // remove rows; a missing head, sensor or homing keeps them with (off). Flags 0xF11 remove the
  // temperature row and disable trial weights, and a default speed of 1500 disables trial weights
  // alone.
  const Case cases[] = {
      {"everything there", 1, 0xF21, 12, 3, 0x100, 0x80000000u, all},
      {"not manual: the cycle dashboards are off", 1, 0xF21, 11, 3, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_ZEROING", "XT_GRAP_DASHBOARD",
        "XT_BALA_DASHBOARD(off)", "XT_BALM_DASHBOARD(off)", "XT_BALP_DASHBOARD(off)", "XT_HOME_DASHBOARD(off)",
        "XT_CURR_DASHBOARD(off)", "XT_VOLT_DASHBOARD(off)", "XT_TEMP_DASHBOARD(off)"}},
      {"hardware type 17", 17, 0xF21, 12, 3, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_CURR_DASHBOARD"}},
      {"data version 2: no zeroing", 1, 0xF21, 12, 2, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_GRAP_DASHBOARD", "XT_BALA_DASHBOARD",
        "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD", "XT_HOME_DASHBOARD", "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD",
        "XT_TEMP_DASHBOARD"}},
      {"no zeroing bits in item 62", 1, 0xF21, 12, 3, 0x0FF, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_ZEROING(off)", "XT_GRAP_DASHBOARD",
        "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD", "XT_HOME_DASHBOARD", "XT_CURR_DASHBOARD",
        "XT_VOLT_DASHBOARD", "XT_TEMP_DASHBOARD"}},
      {"head flags 0x11: no trial weights, no temperature", 1, 0xF11, 12, 3, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_ZEROING", "XT_GRAP_DASHBOARD",
        "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD(off)", "XT_HOME_DASHBOARD",
        "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD"}},
      {"no head (low nibble 2)", 1, 0xF22, 12, 3, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD(off)", "XT_ZEROING(off)",
        "XT_GRAP_DASHBOARD(off)", "XT_BALA_DASHBOARD(off)", "XT_BALM_DASHBOARD(off)", "XT_BALP_DASHBOARD",
        "XT_HOME_DASHBOARD(off)", "XT_CURR_DASHBOARD(off)", "XT_VOLT_DASHBOARD(off)", "XT_TEMP_DASHBOARD(off)"}},
      {"no acoustic-emission sensor", 1, 0xC21, 12, 3, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD(off)", "XT_ZEROING(off)",
        "XT_GRAP_DASHBOARD(off)", "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD",
        "XT_HOME_DASHBOARD", "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD", "XT_TEMP_DASHBOARD"}},
      {"no homing", 1, 0x321, 12, 3, 0x100, 0x80000000u,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_ZEROING", "XT_GRAP_DASHBOARD",
        "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD", "XT_HOME_DASHBOARD(off)",
        "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD", "XT_TEMP_DASHBOARD"}},
      {"a default speed: no trial weights", 1, 0xF21, 12, 3, 0x100, 1500,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_ZEROING", "XT_GRAP_DASHBOARD",
        "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD(off)", "XT_HOME_DASHBOARD",
        "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD", "XT_TEMP_DASHBOARD"}},
      {"nothing readable", 0, 0, 0, 0, 0, 0,
       {"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD(off)", "XT_GRAP_DASHBOARD(off)",
        "XT_BALA_DASHBOARD(off)", "XT_BALM_DASHBOARD(off)", "XT_BALP_DASHBOARD(off)", "XT_HOME_DASHBOARD(off)",
        "XT_CURR_DASHBOARD(off)", "XT_VOLT_DASHBOARD(off)", "XT_TEMP_DASHBOARD(off)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is reused across cases, so every input is set afresh each time.
    d->iHwType = c.hwType;
    dev.setHeadFlags(c.headFlags);
    // Items 62 and 68 are those of the set in use (status item 59).
    dev.setState(c.state, 2);
    // Status item 94 carries the data version: 2 drops the zeroing row and 3 keeps it.
    dev.setStat(94, c.dataVersion);
    dev.data.clear();
    // The flags are set again after the clear, so they are present in the data the menu reads,
    // whatever the clear removed.
    dev.setHeadFlags(c.headFlags);
    // The case's values go into set 2, the set that setState made current.
    dev.setData(62, r7ktIndex(0, 0, 2), c.gain);
    dev.setData(68, r7ktIndex(0, 0, 2), c.defaultSpeed);
    // Set 0 always holds full values, so a case that changes only set 2 proves the menu reads the
    // set in use rather than set 0.
    dev.setData(62, r7ktIndex(0, 0, 0), 0x100);
    dev.setData(68, r7ktIndex(0, 0, 0), 0x80000000u);
    // Only what fillDashboardMenu itself sends is compared.
    dev.sent.clear();
    d->fillDashboardMenu();
    EXPECT_EQ(dashboardRows(), c.rows);
    // Exactly one R19 is sent per fill, however many rows are checked.
    EXPECT_EQ(dev.sent, QStringList{"R19"});
  }
}

// Each entry names its form file and the class that builds the dashboard, in the same order as the
// titles of DashboardsListByDeviceData.
TEST_F(ProductMenus, DashboardEntriesNameTheirFormAndClass) {
  dev.setHeadFlags(0xF21);
  dev.setStat(94, 3);
  dev.setData(62, 0, 0x100);
  dev.setData(68, 0, 0x80000000u);
  d->fillDashboardMenu();
  QStringList got;
  for (const DashboardMenuEntry& e : d->dashboardEntries)
    got << QString::fromUtf8(e.formFile) + "/" + e.className;
  // All twelve entries appear because every flag, bit and speed here keeps its row.
  EXPECT_EQ(got, (QStringList{"wb_surv.ui/r7ktDashSurv", "wb_spec.ui/r7ktDashSpec", "wb_ae.ui/r7ktDashAe",
                              "wb_zero.ui/r7ktDashZero", "wb_grap.ui/r7ktDashGrap", "wb_bala.ui/r7ktDashBala",
                              "wb_balm.ui/r7ktDashBalm", "wb_balp.ui/r7ktDashBalp", "wb_home.ui/r7ktDashHome",
                              "wb_curr.ui/r7ktDashCurr", "wb_volt.ui/r7ktDashVolt", "wb_temp.ui/r7ktDashTemp"}));

  // The base's dashboards menu asks for the rows while connected, and a
  // refill leaves no row of the fill before.
  d->connected = true;
  // Hardware type 17 leaves five dashboards. After the twelve-row fill above, a count of 5 shows
  // the refill dropped the old rows instead of appending.
  d->iHwType = 17;
  // Dashboards() refills the menu and then shows it.
  d->Dashboards();
  EXPECT_EQ(shown(), d->dashboardsList);
  EXPECT_EQ(dashboardRows().size(), 5);
}

// A row's text is its set index plus one. Delete is refused for the set in use, for a lone set and
// outside manual mode; copy is refused when all eight places are taken and outside manual mode.
TEST_F(ProductMenus, SetListRightsAndTexts) {
  struct Case {
    const char* what;
    QList<int> sets;
    int state;
    int currentSet;
    QStringList rows;  // "<text>:<delete allowed><copy allowed>"
  };
  const Case cases[] = {
      {"three sets, set 3 in use", {0, 2, 5}, 12, 2, {"1:DC", "3:-C", "6:DC"}},
      {"one set only: it cannot go", {4}, 12, 4, {"5:-C"}},
      {"one set, not the one in use", {4}, 12, 0, {"5:-C"}},
      {"all eight: no copy", {0, 1, 2, 3, 4, 5, 6, 7}, 12, 7, {"1:D-", "2:D-", "3:D-", "4:D-", "5:D-", "6:D-",
                                                              "7:D-", "8:--"}},
      {"not manual: neither", {0, 2}, 3, 0, {"1:--", "3:--"}},
      {"no set readable", {}, 12, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev.setSets(c.sets);
    dev.setState(c.state, c.currentSet);
    // Status item 88 gives the number of places, and fillSetMenu returns that number, 8 here.
    dev.setStat(88, 8);
    d->setList->clear();
    QList<SetMenuEntry> entries;
    dev.sent.clear();
    // An empty set list still returns 8; the count does not depend on how many sets exist.
    EXPECT_EQ(d->fillSetMenu(d->setList, entries), 8);
    EXPECT_EQ(dev.sent, QStringList{"R19"});
    QStringList rows;
    ASSERT_EQ(d->setList->rowCount(), entries.size());
    for (int r = 0; r < entries.size(); ++r) {
      const SetMenuEntry& e = entries.at(r);
      // Row text is the entry's flag plus one, so set index 5 shows as "6".
      EXPECT_EQ(d->setList->text(r), QString::number(e.flag + 1));
      EXPECT_EQ(d->setList->isAllowed(r, guModelMListA::ColDelete), e.deletable);
      EXPECT_EQ(d->setList->isAllowed(r, guModelMListA::ColCopy), e.copyable);
      rows << d->setList->text(r) + ":" + (e.deletable ? "D" : "-") + (e.copyable ? "C" : "-");
    }
    EXPECT_EQ(rows, c.rows);
    // fillSetMenu also fills bSetExists, one slot per place, which must agree with the sets the
    // device reported, even when there are none.
    for (int s = 0; s < 8; ++s) EXPECT_EQ(d->bSetExists[s] != 0, c.sets.contains(s)) << "set " << s;
  }
}

// With a count of one, Programming skips the set list, opens the parameter menu at once and sends
// command 16 for set 0.
TEST_F(ProductMenus, SetCountOneOpensTheParameterMenuDirectly) {
  d->connected = true;
  dev.setSets({0});
  dev.setStat(88, 0x101);  // only the low byte counts
  d->Programming();
  EXPECT_EQ(shown(), d->paramMenuPage);
  EXPECT_TRUE(dev.sent.contains(commandText(16, 0)));
}

// The four base rows always show. Gap, crash and gain are added when acoustic emission is present
// and disabled without a head, and hardware type 17 never gets them.
TEST_F(ProductMenus, ParameterMenuOfASet) {
  struct Case {
    const char* what;
    int hwType;
    std::uint32_t headFlags;
    QStringList rows;
  };
  const QStringList base{"XT_RPM", "XT_ACCEL", "XT_WB_BALANCING", "XT_ALG_SETUP"};
  const Case cases[] = {
      {"head with acoustic emission", 1, 0x121, base + QStringList{"XT_GAP", "XT_CRASH", "XT_GAIN"}},
      {"acoustic emission without head", 1, 0x122,
       base + QStringList{"XT_GAP(off)", "XT_CRASH(off)", "XT_GAIN(off)"}},
      {"no acoustic emission", 1, 0xC21, base},
      {"hardware type 17", 17, 0x121, base},
  };
  d->connected = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d->iHwType = c.hwType;
    dev.setHeadFlags(c.headFlags);
    // iHwProgMenu is set to 1 before each call, so the 0 checked afterwards shows that ParamsMenu
    // clears it.
    d->iHwProgMenu = 1;
    dev.sent.clear();
    // The argument is the set index; it becomes iParamSet and the argument of command 16.
    d->ParamsMenu(3);
    ASSERT_EQ(shown(), d->paramMenuPage);
    EXPECT_EQ(paramRows(d->paramMenuPage), c.rows);
    // The server programs set 3 from now on; the rows come from fresh data.
    EXPECT_EQ(dev.sent, (QStringList{commandText(16, 3), "R19"}));
    EXPECT_EQ(d->iParamSet, 3);
    EXPECT_EQ(d->iHwProgMenu, 0);
    // Home leaves the menu, so the next case opens it afresh.
    d->Home();
  }
}

// In load mode HwProg shows the fixed hardware setup rows, sets iHwProgMenu to 1 and sends nothing
// to the device.
TEST_F(ProductMenus, HardwareProgrammingMenu) {
  d->loadMode = true;
  d->HwProg();
  ASSERT_EQ(shown(), d->paramMenuPage);
  EXPECT_EQ(paramRows(d->paramMenuPage),
            (QStringList{"XT_HEAD_SETUP", "XT_ALG_SETUP", "XT_ACC_SENS_SETUP", "XT_RPM_SENS_SETUP"}));
  EXPECT_EQ(d->iHwProgMenu, 1);
  EXPECT_TRUE(dev.sent.isEmpty());
}

// An R19 is sent only in the cases with iHwProgMenu at 1. Flags 0x11 disable the trial-weight row,
// low nibble 2 disables the first row, and hardware type 17 keeps only that first row.
TEST_F(ProductMenus, AlgorithmSetupRows) {
  struct Case {
    int hwType;
    std::uint32_t headFlags;
    int hwProgMenu;
    QStringList rows;
    QStringList sent;
  };
  const Case cases[] = {
      {1, 0x21, 0, {"XT_BALA_DASHBOARD", "XT_BALP_DASHBOARD"}, {}},
      {1, 0x11, 1, {"XT_BALA_DASHBOARD", "XT_BALP_DASHBOARD(off)"}, {"R19"}},
      {1, 0x22, 0, {"XT_BALA_DASHBOARD(off)", "XT_BALP_DASHBOARD"}, {}},
      {17, 0x21, 1, {"XT_BALA_DASHBOARD"}, {"R19"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headFlags);
    d->iHwType = c.hwType;
    d->iHwProgMenu = c.hwProgMenu;
    dev.setHeadFlags(c.headFlags);
    dev.sent.clear();
    // A page built here, not the director's, so only fillAlgSetupMenu writes into it.
    guModelDListA page(nullptr, false, nullptr);
    QList<const char*> titles;
    d->fillAlgSetupMenu(&page, titles);
    QStringList rows;
    ASSERT_EQ(page.rowCount(), titles.size());
    for (int r = 0; r < page.rowCount(); ++r) {
      // titles must hold the title id of every row, in row order.
      EXPECT_EQ(page.textId(r), QLatin1String(titles.at(r)));
      rows << page.textId(r) + (page.isDisabled(r) ? "(off)" : "");
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(dev.sent, c.sent);
  }
}

// A new set needs state 12 and fewer than eight sets. States 11 and 0 refuse even when places are
// free.
TEST_F(ProductMenus, NewSetAllowedInManualModeWithAFreePlace) {
  struct Case {
    int state;
    QList<int> sets;
    bool allowed;
  };
  const Case cases[] = {
      {12, {0, 1, 2, 3, 4, 5, 6, 7}, false},
      {12, {0, 1, 2, 3, 4, 5, 6}, true},
      {12, {}, true},
      {11, {0, 3}, false},
      {0, {0}, false},
  };
  for (const Case& c : cases) {
    // Cases are traced by set count, which is unique among them.
    SCOPED_TRACE(c.sets.size());
    dev.setSets(c.sets);
    dev.setState(c.state);
    EXPECT_EQ(d->isNewSetAllowed(), c.allowed);
  }
}

// statusAt answers item 109 with 1 and, once the given time has passed since start, clears set 5's
// item 87 flag. deleteSet polls this until the flag is gone or five seconds pass.
TEST_F(ProductMenus, DeleteSetWaitsUntilTheDeviceShowsTheSetGoneAtMostFiveSeconds) {
  // The set's flag in the device's data, cleared by the device at a time.
  std::uint32_t goneAt = 0xFFFFFFFFu;
  std::uint32_t start = 0;
  // Resets the sets, the sent record and the clock base for each scenario.
  auto deviceDeletesAt = [&](std::uint32_t afterMs) {
    dev.setSets({0, 5});
    dev.sent.clear();
    start = dev.now;
    goneAt = afterMs;
  };
  dev.statusAt = [&](int item, std::uint32_t now, std::uint32_t* v) {
    // Only item 109 is answered here.
    if (item != 109) return false;
    *v = 1;  // stands from the upload before the delete
    // now - start is unsigned, so the elapsed time stays right even if the clock wraps.
    if (now - start >= goneAt) dev.setData(87, r7ktIndex(0, 0, 5), 0);
    return true;
  };

  // The flag goes after 300 ms: the wait ends then, each look at fresh data.
  deviceDeletesAt(300);
  d->deleteSet(5);
  // The first command is the delete, command 14 for set 5; every later one must be an R19 read.
  EXPECT_EQ(dev.sent.value(0), commandText(14, 5));
  // The 400 ms upper bound limits how long the wait may go on after the flag clears, which bounds
  // the polling step.
  EXPECT_GE(dev.now - start, 300u);
  EXPECT_LT(dev.now - start, 400u);
  EXPECT_EQ(dev.sent.mid(1), QStringList(QVector<QString>(dev.sent.size() - 1, "R19").toList()));
  // It sleeps between its looks instead of spinning.
  EXPECT_GE(dev.slept, 300u);

  // The set never goes: the wait ends at the limit.
  deviceDeletesAt(0xFFFFFFFFu);
  d->deleteSet(5);
  // The limit plus at most one polling step.
  EXPECT_GE(dev.now - start, 5000u);
  EXPECT_LT(dev.now - start, 5100u);

  // Without the data-available flag the data are not read.
  dev.statusAt = nullptr;
  // The deletion is due at once, yet no R19 follows the command and the wait still runs to the
  // limit, since the cleared flag is never read.
  deviceDeletesAt(0);
  d->deleteSet(5);
  EXPECT_EQ(dev.sent, QStringList{commandText(14, 5)});
  EXPECT_GE(dev.now - start, 5000u);

  // A delete that never reached the server is not waited for.
  dev.commandResult = R7ZZSRVI_NOT_QUEUED;
  deviceDeletesAt(0);
  d->deleteSet(5);
  // R7ZZSRVI_NOT_QUEUED makes deleteSet return before any time passes on the device clock.
  EXPECT_EQ(dev.now, start);
}

// Touching a row's delete cell asks once through a message box and then deletes the set that row
// shows; Programming refills the list afterwards.
TEST_F(ProductMenus, DeleteFromTheSetListAsksThenDeletesAndRefills) {
  d->connected = true;
  dev.setSets({0, 3});
  dev.setState(12, 0);
  // Item 109 at 1 lets the delete's wait read the data.
  dev.setStat(109, 1);
  d->Programming();
  ASSERT_EQ(shown(), d->setList);
  ASSERT_EQ(d->setList->rowCount(), 2);
  QvxMessageBox::clearRequests();
  dev.sent.clear();
  // The device deletes set 4 (row 1).
  ASSERT_TRUE(touch(d->setList, 1, guModelMListA::ColDelete));
  // Exactly one confirmation request comes before the delete is sent.
  EXPECT_EQ(QvxMessageBox::requests().size(), 1);
  // Row 1 holds set index 3, shown as "4"; the command carries the index, not the shown number.
  EXPECT_EQ(dev.sent.value(0), commandText(14, 3));
  dev.setSets({0});
  d->Programming();
  // The one remaining set is both the only set and the one in use, so its delete cell is not
  // allowed.
  EXPECT_EQ(d->setList->rowCount(), 1);
  // The set in use offers no delete.
  EXPECT_FALSE(touch(d->setList, 0, guModelMListA::ColDelete));
}

}  // namespace
