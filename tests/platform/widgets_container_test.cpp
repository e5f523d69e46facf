// Page container navigation (history, back, home, remove), its header and
// status bar, and the grid menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "gugridmenu.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "plainpage.h"

namespace {

// The fixture builds four pages parented to the main stack and registers them in its pages
// container. It then calls homePage, after which home is shown and the history is empty.
class ContainerTest : public ::testing::Test {
 protected:
  ContainerTest() {
    c = stack.pagesContainer();
    home = new PlainPage(0, &stack);
    a = new PlainPage(0, &stack);
    b = new PlainPage(0, &stack);
    d = new PlainPage(0, &stack);
    // The second argument is the page's title id, and the third is the id that descrText and
    // pageHelpId report.
    c->addPage(home, "XT_HOME", "XT_HOME");
    c->addPage(a, "XT_SETTOPT", "XT_OPTANDUTILITY");
    c->addPage(b, "XT_OPTIONS", "XT_OPTIONS");
    c->addPage(d, "XT_LANGUAGE", "XT_LANGUAGE");
    c->homePage(home);
  }
  guMainStack stack;
  guPlainPagesContainer* c = nullptr;
  PlainPage *home, *a, *b, *d;
};

TEST_F(ContainerTest, HistoryBackAndHome) {
  EXPECT_EQ(c->getPage(), home);
  c->showPage(a, true);
  c->showPage(b, true);
  c->showPage(d, true);
  // The history holds the pages left behind, oldest first, and never includes the shown page.
  // backPage removes the last entry and shows it.
  EXPECT_EQ(c->history(), (QList<QWidget*>{home, a, b}));
  EXPECT_EQ(c->backPage(), b);
  EXPECT_EQ(c->getPage(), b);
  EXPECT_EQ(c->backPage(), a);
  EXPECT_EQ(c->backPage(), home);
  // Nothing left to go back to: stays.
  EXPECT_EQ(c->backPage(), home);
  EXPECT_EQ(c->getPage(), home);
  c->showPage(a, true);
  c->showPage(b, true);
  // homePage discards the whole history, not only its last entry.
  c->homePage(home);
  EXPECT_TRUE(c->history().isEmpty());
  EXPECT_EQ(c->getPage(), home);
}

TEST_F(ContainerTest, ShowWithoutHistoryReplacesTheShownPage) {
  c->showPage(a, true);
  // With false, the shown page a is not pushed, so b replaces it and going back skips straight to
  // home.
  c->showPage(b, false);
  EXPECT_EQ(c->history(), QList<QWidget*>{home});
  EXPECT_EQ(c->backPage(), home);
}

TEST_F(ContainerTest, ShowingAPageOfTheHistoryGoesBackToIt) {
  c->showPage(a, true);
  c->showPage(b, true);
  // Showing a page already in the history cuts the history back to before it: {home, a} and a
  // shown gives {home}.
  c->showPage(a, true);
  EXPECT_EQ(c->history(), QList<QWidget*>{home});
  // Showing the shown page again changes nothing.
  c->showPage(a, true);
  EXPECT_EQ(c->history(), QList<QWidget*>{home});
  EXPECT_EQ(c->getPage(), a);
}

TEST_F(ContainerTest, RemovingTheShownPageThenBack) {
  // As the controller leaves an on-demand page: remove it, then go back.
  c->showPage(a, true);
  c->showPage(b, true);
  // removePage on the shown page leaves nothing shown, but the history is kept, so backPage still
  // returns to a.
  c->removePage(b);
  EXPECT_EQ(c->getPage(), nullptr);
  EXPECT_FALSE(c->hasPage(b));
  EXPECT_EQ(c->backPage(), a);
  EXPECT_EQ(c->history(), QList<QWidget*>{home});
  // removePage only detaches the page, so the test deletes it itself.
  delete b;
}

TEST_F(ContainerTest, RemovedOrDeletedPagesLeaveTheHistory) {
  c->showPage(a, true);
  c->showPage(b, true);
  c->showPage(d, true);
  // A removed page leaves the history at once. A deleted page, a below, is dropped as well, so the
  // container follows page destruction.
  c->removePage(b);
  EXPECT_EQ(c->history(), (QList<QWidget*>{home, a}));
  delete a;
  EXPECT_EQ(c->history(), QList<QWidget*>{home});
  EXPECT_EQ(c->backPage(), home);
  // A deleted shown page leaves nothing shown.
  c->showPage(d, true);
  delete d;
  EXPECT_EQ(c->getPage(), nullptr);
  EXPECT_EQ(c->backPage(), home);
  // b was removed, not deleted, so it is still alive and deleted here.
  delete b;
}

TEST_F(ContainerTest, PagesNotAddedAreAddedWhenShown) {
  auto* e = new PlainPage(0, &stack);
  // Showing a page that was never added adds it first.
  c->showPage(e, true);
  EXPECT_TRUE(c->hasPage(e));
  EXPECT_EQ(c->getPage(), e);
}

TEST_F(ContainerTest, TitleHelpAndBreadcrumb) {
  c->showPage(a, true);
  EXPECT_EQ(c->titleText(), "XT_SETTOPT");
  EXPECT_EQ(c->descrText(), "XT_OPTANDUTILITY");
  // titleTextUpdate and setDescr override the shown page's texts. Showing another page restores
  // that page's registered ids.
  c->titleTextUpdate("backup_2026.xml");
  c->setDescr("Loaded file");
  EXPECT_EQ(c->titleText(), "backup_2026.xml");
  EXPECT_EQ(c->descrText(), "Loaded file");
  c->showPage(b, true);
  EXPECT_EQ(c->titleText(), "XT_OPTIONS");
  EXPECT_EQ(c->descrText(), "XT_OPTIONS");
  // The breadcrumb is built from the titles of the history plus the shown page, ending with the
  // shown page's title.
  EXPECT_TRUE(c->breadcrumbText().contains("XT_HOME"));
  EXPECT_TRUE(c->breadcrumbText().endsWith("XT_OPTIONS"));
  c->helpVisible(false);
  c->breadcrumbVisible(false);
  EXPECT_FALSE(c->isHelpVisible());
  EXPECT_FALSE(c->isBreadcrumbVisible());
  // Adding a shown page again updates its texts.
  c->addPage(b, "XT_DASHBOARDS", "XT_DASHBOARDS");
  EXPECT_EQ(c->titleText(), "XT_DASHBOARDS");
  // pageHelpId returns the third argument of the latest addPage for that page.
  EXPECT_EQ(c->pageHelpId(b), "XT_DASHBOARDS");
}

TEST_F(ContainerTest, NavigationNeverTouchesHomeAndBackClickability) {
  guPlainBar* h = c->header();
  // These enable flags belong to the caller. showPage, backPage and homePage must leave them as
  // set.
  h->setHomeButtonEnabled(false);
  h->setBackButtonEnabled(false);
  c->showPage(a, true);
  c->backPage();
  c->homePage(home);
  EXPECT_FALSE(h->homeButton()->isClickEnabled());
  EXPECT_FALSE(h->backButton()->isClickEnabled());
}

TEST(guPlainBar, ButtonsInOrderAndClickGating) {
  guPlainBar bar;
  // buttons() lists the back, home and function buttons in that order.
  const QList<ClickableLabel*> buttons = bar.buttons();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons.at(0), bar.backButton());
  EXPECT_EQ(buttons.at(1), bar.homeButton());
  EXPECT_EQ(buttons.at(2), bar.functionButton());
  int homes = 0;
  QObject::connect(bar.homeButton(), &ClickableLabel::clicked, [&] { ++homes; });
  bar.setHomeButtonEnabled(false);
  // click() returns false and emits nothing while the button is disabled.
  EXPECT_FALSE(bar.homeButton()->click());
  bar.setHomeButtonEnabled(true);
  EXPECT_TRUE(bar.homeButton()->click());
  EXPECT_EQ(homes, 1);
  // A real touch on a disabled button does nothing either.
  bar.resize(800, 68);
  bar.show();
  QApplication::processEvents();
  bar.setHomeButtonEnabled(false);
  ClickableLabel* hb = bar.homeButton();
  const QPoint p = hb->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, p, hb->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, hb->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // A press and release pair on the button's centre is the same path a touch takes.
  QApplication::sendEvent(hb, &press);
  QApplication::sendEvent(hb, &release);
  EXPECT_EQ(homes, 1);
  bar.setHomeButtonEnabled(true);
  QApplication::sendEvent(hb, &press);
  QApplication::sendEvent(hb, &release);
  EXPECT_EQ(homes, 2);
}

TEST(guPlainBar, LoaderCallsNest) {
  guPlainBar bar;
  // Starts and stops nest like a counter, and a stop with no start does not push it below zero. If
  // it did, the two starts and one stop after this would leave it at zero and not running.
  bar.stopLoader();  // without a start: nothing
  EXPECT_FALSE(bar.isLoaderRunning());
  bar.startLoader();
  bar.startLoader();
  bar.stopLoader();
  EXPECT_TRUE(bar.isLoaderRunning());
  bar.stopLoader();
  EXPECT_FALSE(bar.isLoaderRunning());
}

TEST(guStatusBar, StatesAndRequests) {
  guStatusBar sb;
  EXPECT_FALSE(sb.connectionStatus());
  // A new status bar is disconnected, with alarm status 3.
  EXPECT_EQ(sb.alarmStatus(), 3);
  int connects = 0, modes = 0, alarms = 0;
  QObject::connect(&sb, &guStatusBar::ConnectRequest, [&] { ++connects; });
  QObject::connect(&sb, &guStatusBar::ModeSetRequest, [&] { ++modes; });
  QObject::connect(&sb, &guStatusBar::AlarmViewRequest, [&] { ++alarms; });
  // Each field's click() emits its request signal. connectionField emits ConnectRequest, modeField
  // emits ModeSetRequest and alarmField emits AlarmViewRequest.
  EXPECT_TRUE(sb.connectionField()->click());
  EXPECT_EQ(connects, 1);
  sb.updateConnectionStatus(true);
  EXPECT_TRUE(sb.connectionStatus());
  sb.updateModeStatus(QPixmap(10, 10), true);
  // Setting the mode by pixmap reports mode -1. Setting a numeric mode later clears the pixmap.
  EXPECT_EQ(sb.modeStatus(), -1);
  EXPECT_FALSE(sb.modePixmap().isNull());
  EXPECT_TRUE(sb.modeField()->click());
  sb.updateAlarmStatus(1);
  EXPECT_EQ(sb.alarmStatus(), 1);
  EXPECT_TRUE(sb.alarmField()->click());
  EXPECT_EQ(modes, 1);
  EXPECT_EQ(alarms, 1);
  sb.updateModeStatus(2);
  sb.updateAlarmStatus(3);
  EXPECT_EQ(sb.modeStatus(), 2);
  EXPECT_TRUE(sb.modePixmap().isNull());
  sb.updateAlarmStatus(42);
  // An alarm value outside the accepted codes, 42 here, reads back as 3.
  EXPECT_EQ(sb.alarmStatus(), 3);
  sb.updateBottomLabel("PROD USER");
  EXPECT_EQ(sb.bottomLabel(), "PROD USER");
}

TEST(guGridMenu, CellsClickAndEnable) {
  guGridMenu menu{QPixmap(), QPixmap()};
  // Cells are addressed by row and column, and addContent returns the cell it created.
  guGridMenuCell* opts = menu.addContent(0, 0, "XT_OPTIONS", QPixmap(20, 20));
  guGridMenuCell* hw = menu.addContent(0, 1, "XT_HWPROG", QPixmap(20, 20));
  EXPECT_EQ(menu.cell(0, 1), hw);
  EXPECT_EQ(menu.cellCount(), 2);
  int o = 0, h = 0;
  QObject::connect(opts, &guGridMenuCell::clicked, [&] { ++o; });
  QObject::connect(hw, &guGridMenuCell::clicked, [&] { ++h; });
  // A disabled cell refuses click(), while its neighbour still works.
  menu.enableContent(0, 1, QPixmap(20, 20), false);
  EXPECT_FALSE(hw->click());
  EXPECT_TRUE(opts->click());
  menu.enableContent(0, 1, QPixmap(20, 20), true);
  EXPECT_TRUE(hw->click());
  EXPECT_EQ(o, 1);
  EXPECT_EQ(h, 1);
  // Coordinates with no cell are ignored without crashing.
  menu.enableContent(5, 5, QPixmap(), false);  // no such cell
  // Replacing a cell deletes the old one.
  QPointer<guGridMenuCell> old = opts;
  // Adding at an occupied position deletes the old cell, so the QPointer becomes null.
  menu.addContent(0, 0, "XT_USER", QPixmap());
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(menu.cell(0, 0)->textId(), "XT_USER");
}

TEST(guMainStack, LastPositionStaysOnTheScreen) {
  guMainStack s;
  s.setStoredGeometry(QRect(-5000, -5000, 800, 480));
  // setLastPosition moves the stored geometry back onto the screen while keeping its 800x480 size.
  s.setLastPosition();
  EXPECT_GE(s.geometry().left(), 0);
  EXPECT_GE(s.geometry().top(), 0);
  EXPECT_EQ(s.size(), QSize(800, 480));
  guMainStack t;
  // With no stored geometry, the window still gets the 800x480 size.
  t.setLastPosition();
  EXPECT_EQ(t.size(), QSize(800, 480));
}

// A trail wider than the line drops its oldest titles behind "...", keeps
// the shown page's title, and cuts a title too long alone.
TEST_F(ContainerTest, BreadcrumbShowsWhatFitsAndElidesWithDots) {
  // The breadcrumb QLabel is found by its object name, so that name must stay as it is.
  QLabel* line = c->findChild<QLabel*>(QStringLiteral("containerBreadcrumb"));
  ASSERT_NE(line, nullptr);
  // Re-adding the pages with long titles updates their texts, making the trail too long for an 800
  // px window.
  c->addPage(a, "XT_SETTINGS_AND_OPTIONS_OF_THE_OPERATOR_PANEL", "XT_OPTANDUTILITY");
  c->addPage(b, "XT_CONNECTION_PARAMETERS_OF_THE_DEVICE_LINK", "XT_OPTIONS");
  c->addPage(d, "XT_LANGUAGE", "XT_LANGUAGE");
  // At 1800 px the whole trail fits, so the shown text equals the full text.
  stack.resize(1800, 480);
  stack.show();
  c->showPage(a, true);
  c->showPage(b, true);
  c->showPage(d, true);
  QApplication::processEvents();
  EXPECT_EQ(c->breadcrumbShownText(), c->breadcrumbText());  // fits on a wide window

  stack.resize(800, 480);
  QApplication::processEvents();
  // This ASSERT makes sure the trail really overflows at 800 px. Otherwise the eliding checks
  // below would pass without testing anything.
  ASSERT_LT(line->contentsRect().width(), line->fontMetrics().horizontalAdvance(c->breadcrumbText()));
  const QString shown = c->breadcrumbShownText();
  EXPECT_TRUE(shown.startsWith("...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("XT_LANGUAGE")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("XT_HOME")) << shown.toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
  EXPECT_TRUE(c->breadcrumbText().startsWith("XT_HOME"));  // the whole trail is kept
  EXPECT_TRUE(c->breadcrumbText().endsWith("XT_LANGUAGE"));

  // A 200-character title is too wide even alone, so it is cut at its end with "..." until the
  // shown text fits the label.
  c->titleTextUpdate(QString(200, QLatin1Char('x')));
  QApplication::processEvents();
  EXPECT_TRUE(c->breadcrumbShownText().endsWith("xxx...")) << c->breadcrumbShownText().toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(c->breadcrumbShownText()), line->contentsRect().width());
  // The long title must not widen the window past 800 px.
  EXPECT_LE(stack.width(), 800);
}

}  // namespace
