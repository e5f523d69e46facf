// Dashboards list, parameter-set list and parameter menus of the controller.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelmlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "proglayout.h"

using namespace menutest;

namespace {

// A minimal designer form: one 200 by 100 QWidget. SetUp writes it as good.ui; "missing.ui" is
// never written.
const char kForm[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ui version=\"4.0\"><class>Form</class>"
    "<widget class=\"QWidget\" name=\"Form\"><property name=\"geometry\"><rect><x>0</x><y>0</y>"
    "<width>200</width><height>100</height></rect></property></widget></ui>\n";

// A disabled entry creates nothing when its row is touched, as the disabled-row case checks.
DashboardMenuEntry dash(const char* cls, const char* title, const char* form, bool disabled = false) {
  DashboardMenuEntry e;
  e.className = QLatin1String(cls);
  e.titleId = title;
  e.formFile = form;
  e.disabled = disabled;
  return e;
}

// These two flags decide whether a set's delete and copy columns act.
SetMenuEntry set(bool deletable, bool copyable) {
  SetMenuEntry e;
  e.deletable = deletable;
  e.copyable = copyable;
  return e;
}

class DashMenus : public MenuFixture {
 protected:
  // Each test gets its own temporary folder as dashboardsFolder, holding only good.ui.
  // QTemporaryDir removes the folder when the fixture is destroyed.
  void SetUp() override {
    MenuFixture::SetUp();
    ASSERT_TRUE(forms.isValid());
    d->dashboardsFolder = forms.path();
    QFile f(forms.filePath("good.ui"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kForm);
  }
  // The header's function button is the new-set button of the set list.
  ClickableLabel* newSet() const { return header()->functionButton(); }
  bool homeBackClickable() const {
    return header()->homeButton()->isClickEnabled() && header()->backButton()->isClickEnabled();
  }
  QTemporaryDir forms;
};

// While not connected, the list is shown empty, no fill is asked for, and Home and Back stay
// usable.
TEST_F(DashMenus, DashboardsListIsFilledOnlyWhileConnected) {
  d->dashEntries = {dash("A", "XT_A", "good.ui"), dash("B", "XT_B", "good.ui")};
  d->Dashboards();
  EXPECT_EQ(shown(), d->dashboardsList);
  EXPECT_EQ(d->dashboardsList->rowCount(), 0);
  EXPECT_EQ(d->count("fillDashboardMenu"), 0);
  EXPECT_TRUE(homeBackClickable());

  // Home first, so the second Dashboards call builds the page again.
  d->Home();
  d->connected = true;
  d->Dashboards();
  EXPECT_EQ(d->dashboardsList->rowCount(), 2);
  EXPECT_EQ(d->dashboardEntries.size(), 2);
  // At least once, since the fill may run more than once while the page is shown.
  EXPECT_GE(d->count("fillDashboardMenu"), 1);
}

// What choosing a dashboard row does for each outcome of making and loading it.
TEST_F(DashMenus, ChosenDashboardIsShownOnlyWhenItLoadsAndStarts) {
  struct Case {
    const char* what;
    DashboardMenuEntry entry;
    bool known, startOk;
    // known registers the class in dashClasses, and startOk is the start result given to it. made
    // means a dashboard object was created, and shownAfter means it became the shown page.
    bool made, shownAfter;
    const char* boxCode;  // nullptr: no box
  } cases[] = {
      {"loads and starts", dash("Dash", "XT_SURV_DASHBOARD", "good.ui"), true, true, true, true, nullptr},
      {"does not start", dash("Dash", "XT_SURV_DASHBOARD", "good.ui"), true, false, true, false, nullptr},
      {"form missing", dash("Dash", "XT_SURV_DASHBOARD", "missing.ui"), true, true, true, false, "3"},
      {"class unknown", dash("Other", "XT_SURV_DASHBOARD", "good.ui"), false, true, false, false, nullptr},
      {"row disabled", dash("Dash", "XT_SURV_DASHBOARD", "good.ui", true), true, true, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d->Home();
    // Deletions left by the previous case are flushed first, so counts and pointers start clean.
    flushDeletes();
    d->connected = true;
    d->dashEntries = {c.entry};
    d->dashClasses.clear();
    // An unregistered class yields no dashboard, so nothing is made.
    if (c.known) d->dashClasses.insert(c.entry.className, c.startOk);
    d->dashboardsMade.clear();
    d->calls.clear();
    QvxMessageBox::clearRequests();
    d->Dashboards();
    // Recorded so a shown dashboard can be checked as exactly one added page.
    const int pagesBefore = container()->pageCount();

    // The result is not asserted, since a disabled row need not report the touch.
    touch(d->dashboardsList, 0, guModelDListA::ColText);

    ASSERT_EQ(d->dashboardsMade.size(), c.made ? 1 : 0);
    // createDashboard is asked for every enabled row, even for an unknown class. A disabled row
    // asks for nothing.
    EXPECT_EQ(d->count("createDashboard(" + c.entry.className + ")"), c.entry.disabled ? 0 : 1);
    const auto boxes = QvxMessageBox::requests();
    // Only the missing form raises a box: an error with code "3".
    if (c.boxCode) {
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(boxes[0].boxType, QvxMessageBox::Error);
      EXPECT_EQ(boxes[0].text, "ST_ERROR_WHILE_LOADING_DASHBOARD");
      EXPECT_EQ(boxes[0].code, c.boxCode);
    } else {
      EXPECT_TRUE(boxes.isEmpty());
    }
    if (!c.made) {
      EXPECT_EQ(shown(), d->dashboardsList);
      continue;
    }
    // The QPointer becomes null once the page is deleted, which the failure branch relies on.
    QPointer<TestDashboard> page = d->dashboardsMade[0];
    if (c.shownAfter) {
      EXPECT_EQ(shown(), page.data());
      EXPECT_EQ(d->tempDashboardPage, page.data());
      EXPECT_EQ(container()->pageTitleId(page), "XT_SURV_DASHBOARD");
      EXPECT_EQ(container()->pageCount(), pagesBefore + 1);
    } else {
      // Not shown, not kept: neither registered nor alive, nor the current dashboard.
      EXPECT_EQ(shown(), d->dashboardsList);
      EXPECT_EQ(d->tempDashboardPage, nullptr);
      EXPECT_EQ(container()->pageCount(), pagesBefore);
      // A page that is made but not shown is freed by the time pending deletions are flushed.
      flushDeletes();
      EXPECT_TRUE(page.isNull());
    }
  }
}

TEST_F(DashMenus, ProgrammingWithoutDeviceDataShowsAnEmptySetListAndAsksNothing) {
  // Without a connection or loadMode, no device data is present. The set list stays empty even
  // though sets exist.
  d->sets = {set(true, true)};
  d->newSetAllowed = true;
  d->Programming();
  EXPECT_EQ(shown(), d->setList);
  EXPECT_EQ(d->setList->rowCount(), 0);
  EXPECT_TRUE(d->calls.isEmpty()) << d->calls.join(",").toStdString();
  EXPECT_FALSE(newSet()->isVisible());
  EXPECT_TRUE(homeBackClickable());
}

TEST_F(DashMenus, ProgrammingWithDeviceDataFillsTheSetListAndOffersNewSetWhenAllowed) {
  // The stack is shown so that isVisible can be true. Qt reports a child of a hidden window as
  // invisible.
  stack->show();
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    d->Home();
    // loadMode alone, without a connection, is enough to fill the list.
    d->loadMode = true;
    d->sets = {set(true, true), set(false, false)};
    d->newSetAllowed = allowed;
    d->calls.clear();
    d->Programming();
    EXPECT_EQ(shown(), d->setList);
    EXPECT_EQ(d->setList->rowCount(), 2);
    EXPECT_EQ(d->setEntries.size(), 2);
    EXPECT_GE(d->count("fillSetMenu"), 1);
    EXPECT_EQ(newSet()->isVisible(), allowed);
    EXPECT_FALSE(newSet()->pixmapEnabled().isNull());
  }
  // Refreshing the shown set list keeps it the shown page with the same rows.
  d->Programming();
  EXPECT_EQ(shown(), d->setList);
  EXPECT_EQ(d->setList->rowCount(), 2);
}

TEST_F(DashMenus, SetListIsSkippedWhenItsStatusLowByteIsOne) {
  struct Case {
    int answer;
    bool skipped;
  } cases[] = {{0, false}, {1, true}, {0x101, true}, {0x100, false}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    d->Home();
    d->connected = true;
    d->fillSetAnswer = c.answer;
    d->calls.clear();
    d->Programming();
    if (c.skipped) {
      // A skip goes straight to set 0's parameter menu, titled "ST_SET" with no number.
      EXPECT_EQ(shown(), d->paramMenuPage);
      EXPECT_EQ(d->count("fillParamMenu(0,0)"), 1);
      EXPECT_EQ(container()->titleText(), "ST_SET");
    } else {
      EXPECT_EQ(shown(), d->setList);
      EXPECT_EQ(d->count("fillParamMenu(0,0)"), 0);
    }
  }
}

TEST_F(DashMenus, SetRowColumnsDeleteCopyAndOpenTheirSet) {
  d->connected = true;
  // Row 3 shows "4": set 3 counting from 0.
  d->sets = {set(false, false), set(false, false), set(false, false), set(true, true), set(false, false)};
  d->Programming();
  // Row texts count from 1.
  ASSERT_EQ(d->setList->text(3), "4");

  struct Case {
    const char* what;
    int row, column;
    // The answer given to the delete question. Calls are the ones expected at least once. Boxes is
    // how many questions appear.
    int boxAnswer;
    QStringList calls;
    int boxes;
  } cases[] = {
      {"open", 3, guModelMListA::ColText, QDialog::Accepted, {"fillParamMenu(3,0)"}, 0},
      {"copy", 3, guModelMListA::ColCopy, QDialog::Accepted, {"showSetSelection(3)"}, 0},
      {"delete declined", 3, guModelMListA::ColDelete, QDialog::Rejected, {}, 1},
      {"delete", 3, guModelMListA::ColDelete, QDialog::Accepted, {"deleteSet(3)", "fillSetMenu"}, 1},
      {"delete not allowed", 1, guModelMListA::ColDelete, QDialog::Accepted, {}, 0},
      {"copy not allowed", 1, guModelMListA::ColCopy, QDialog::Accepted, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening or copying can leave the list, so Back returns to it before each case.
    if (shown() != d->setList) d->Back();
    ASSERT_EQ(shown(), d->setList);
    d->calls.clear();
    QvxMessageBox::clearRequests();
    boxAnswer = c.boxAnswer;
    // The slot itself, since the list does not report touches on a picture
    // whose action is not allowed.
    d->selSetByIdx(d->setList->model()->index(c.row, c.column));
    // Only presence is checked, not order or exclusivity.
    for (const QString& call : c.calls) EXPECT_GE(d->count(call), 1) << call.toStdString();
    if (c.calls.isEmpty()) {
      EXPECT_TRUE(d->calls.isEmpty()) << d->calls.join(",").toStdString();
    }
    // The question appears only for an allowed delete, and it appears even when the answer
    // declines.
    ASSERT_EQ(QvxMessageBox::requests().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(QvxMessageBox::requests()[0].boxType, QvxMessageBox::Question);
      EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_DELETESET");
      EXPECT_EQ(QvxMessageBox::requests()[0].code, "");
    }
  }
  // No override cursor may be left set after these actions.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DashMenus, ParameterMenuTitleNamesTheSetCountingFromOne) {
  d->connected = true;
  d->ParamsMenu(2);
  EXPECT_EQ(shown(), d->paramMenuPage);
  // The title number is the index plus one: ParamsMenu(2) gives "ST_SET 3".
  EXPECT_EQ(container()->titleText(), "ST_SET 3");
  EXPECT_EQ(container()->pageHelpId(d->paramMenuPage), "XT_PARAMS_MENU");
  EXPECT_EQ(d->count("fillParamMenu(2,0)"), 1);
  EXPECT_FALSE(header()->functionButton()->isVisible());
  // -1 gives a title with no number and fills set 0.
  d->ParamsMenu(-1);
  EXPECT_EQ(container()->titleText(), "ST_SET");
  EXPECT_EQ(d->count("fillParamMenu(0,0)"), 1);
}

// For both builders, a second menu replaces the first. The page count is unchanged, and the old
// page leaves the container and is freed.
TEST_F(DashMenus, NewParameterMenuReplacesTheOldOne) {
  d->connected = true;
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "ParamsMenu" : "HwProg");
    kind == 0 ? d->ParamsMenu(0) : d->HwProg();
    const int pagesWithFirst = container()->pageCount();
    QPointer<guModelDListA> first = d->paramMenuPage;
    d->Back();
    kind == 0 ? d->ParamsMenu(1) : d->HwProg();
    QPointer<guModelDListA> second = d->paramMenuPage;
    ASSERT_NE(first.data(), second.data());
    EXPECT_FALSE(container()->hasPage(first));
    EXPECT_EQ(container()->pageCount(), pagesWithFirst);
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(shown(), second.data());
    d->Back();
  }
}

TEST_F(DashMenus, ParameterMenuOkAndCancelReachTheSetHooks) {
  d->connected = true;
  d->ParamsMenu(0);
  // The bar is shown by hand so its buttons can be clicked.
  ProgLayout* layout = d->paramMenuPage->progLayout();
  layout->okcancSetVisible(true);
  ASSERT_TRUE(layout->clickOk());
  ASSERT_TRUE(layout->clickCancel());
  EXPECT_EQ(d->count("SetParamSave"), 1);
  EXPECT_EQ(d->count("SetParamAbort"), 1);
  // The page asks the header for Home and Back.
  emit d->paramMenuPage->enablingHomeSIGN(false);
  EXPECT_FALSE(header()->homeButton()->isClickEnabled());
  emit d->paramMenuPage->enablingHomeSIGN(true);
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());

  // The hardware-programming menu has no OK/Cancel of its own.
  d->HwProg();
  d->paramMenuPage->progLayout()->okcancSetVisible(true);
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickOk());
  EXPECT_EQ(d->count("SetParamSave"), 1);
}

TEST_F(DashMenus, HardwareProgrammingNeedsDeviceData) {
  // Without device data, nothing is filled and no page is made, so paramMenuPage stays null.
  d->HwProg();
  EXPECT_EQ(d->count("fillHwProgMenu"), 0);
  EXPECT_EQ(d->paramMenuPage, nullptr);
  d->loadMode = true;
  d->HwProg();
  EXPECT_EQ(d->count("fillHwProgMenu"), 1);
  EXPECT_EQ(shown(), d->paramMenuPage);
  EXPECT_EQ(container()->titleText(), "XT_HWPROG");
}

TEST_F(DashMenus, ParameterRowOpensItsPageWhichGoesWhenLeft) {
  d->connected = true;
  d->paramKeys = QStringList{"XT_RPM", "XT_ACC"};
  // XT_ACC has no parameter page, so touching its row, row 1, opens nothing.
  d->unknownParamKeys = QStringList{"XT_ACC"};
  d->ParamsMenu(0);
  guModelDListA* menu = d->paramMenuPage;

  ASSERT_TRUE(touch(menu, 1, guModelDListA::ColText));  // no page for this key
  EXPECT_EQ(shown(), menu);
  EXPECT_EQ(d->tempParamPage, nullptr);

  ASSERT_TRUE(touch(menu, 0, guModelDListA::ColText));
  ASSERT_EQ(d->paramPagesMade.size(), 1);
  QPointer<TestParamPage> page = d->paramPagesMade[0];
  EXPECT_EQ(shown(), page.data());
  EXPECT_EQ(d->tempParamPage, page.data());
  EXPECT_EQ(container()->pageTitleId(page), "XT_RPM");
  // enters counts how often the page was entered, which is at least once when it is shown.
  EXPECT_GE(page->enters, 1);
  emit page->enablingBackSIGN(false);
  EXPECT_FALSE(header()->backButton()->isClickEnabled());
  // Back is turned on again so the header is left as it started.
  emit page->enablingBackSIGN(true);

  // Leaving clears tempParamPage and frees the parameter page.
  d->Back();
  EXPECT_EQ(shown(), menu);
  EXPECT_EQ(d->tempParamPage, nullptr);
  flushDeletes();
  EXPECT_TRUE(page.isNull());
}

}  // namespace
