// The local options pages as the operator reaches them: from the options
// menu of the product controller (with a fake device in place of the
// server), their choice rows through the controller's list pages and back.
// The pages talk to nobody but the settings file: the device sees nothing
// but the reload every parameter page gets when it is built, and the
// header's Home and Back, the changes-pending flag and the OK/Cancel bars
// stay as they were.
#include <QCoreApplication>
#include <QEvent>
#include <memory>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "modeloptions.h"
#include "modelvalue.h"
#include "opt_support.h"
#include "prod_fakedevice.h"
#include "proglayout.h"
#include "r7ktdirector.h"
#include "r7ktparamclient.h"
#include "r7ktparamdash.h"
#include "r7ktparamdashbalp.h"
#include "r7ktparamlogbal.h"
#include "r7zzuserlevel.h"

using namespace opttest;

namespace {

class OptionsMenus : public OptionsFixture {
 protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    userLevelReset();
    r7ktParamClient::RestartHooks hooks;
    hooks.start = [this](const QString&, const QStringList&) {
      ++restarts;
      return true;
    };
    hooks.quit = [] {};
    r7ktParamClient::setRestartHooks(hooks);
    stack = new guMainStack;
    d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
    QCoreApplication::processEvents();
    dev.setStat(94, 3);
    dev.sent.clear();
    // The start-up built the algorithm parameter page, which read the
    // device; from here on the options pages must not reach it.
    deviceCalls.clear();
  }
  void TearDown() override {
    d->connected = false;
    delete stack;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    r7ktParamClient::setRestartHooks(r7ktParamClient::RestartHooks());
    userLevelReset();
    OptionsFixture::TearDown();
  }

  guPlainPagesContainer* container() const { return stack->pagesContainer(); }
  guPlainBar* header() const { return container()->header(); }
  QWidget* shown() const { return container()->getPage(); }
  static bool touch(guListPage* list, int row, int column) { return list->progLayout()->clickCell(row, column); }

  // The options menu's row, then (for the dashboards) the dashboard
  // options menu's row.
  void chooseOption(int row) {
    d->Options();
    d->selOption(d->optionsMenu->model()->index(row, guModelDListA::ColText));
  }
  void chooseDashboardOption(int row) {
    chooseOption(5);
    d->selOptViews(d->viewOptionsMenu->model()->index(row, guModelDListA::ColText));
  }

  // What reached the device since the page was opened: nothing at all.
  void expectDeviceUntouched(const QStringList& atOpen) {
    EXPECT_EQ(dev.sent, atOpen);
    for (const QString& s : dev.sent) EXPECT_EQ(s, "R19") << "only the reload of a page build";
  }

  prodtest::FakeDevice dev;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  int restarts = 0;
};

TEST_F(OptionsMenus, ClientSettingsSwitchTheContainerAndRestartForANewScale) {
  store("options/messageVisible", true);
  store("options/breadcrumbVisible", true);
  store("options/rescalePercent", 100);
  chooseOption(2);
  auto* page = qobject_cast<r7ktParamClient*>(shown());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(container()->titleText(), "XT_CLIENTSETTINGS");
  const QStringList atOpen = dev.sent;
  HeaderRequests requests;
  requests.attach(page);

  ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_FALSE(container()->isHelpVisible());
  ASSERT_TRUE(page->layout()->clickCell(1, ModelOptions::ColAction));
  EXPECT_FALSE(container()->isBreadcrumbVisible());

  // The scale row opens the controller's list with the scale in use marked.
  ASSERT_TRUE(page->layout()->clickCell(2, ModelOptions::ColAction));
  ASSERT_EQ(shown(), d->pResizeList);
  EXPECT_EQ(d->pResizeList->selected(), 1);
  EXPECT_EQ(d->pResizeList->text(3), "150");
  ASSERT_TRUE(touch(d->pResizeList, 3, guModellistListA::ColText));
  EXPECT_EQ(stored("options/rescalePercent"), QVariant(QString("150")));
  EXPECT_EQ(restarts, 1);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_REQUIRE_RESTART_HI");

  expectDeviceUntouched(atOpen);
  EXPECT_TRUE(requests.home.isEmpty());
  for (bool back : requests.back) EXPECT_TRUE(back);
  EXPECT_FALSE(page->isEditable());
  EXPECT_FALSE(page->layout()->okcancIsVisible());
}

TEST_F(OptionsMenus, TheScopeOptionsNeedALinkAndAProtocolAbove2) {
  chooseDashboardOption(0);
  EXPECT_EQ(qobject_cast<r7ktParamDash*>(shown()), nullptr) << "no link";
  d->connected = true;
  dev.setStat(94, 2);
  chooseDashboardOption(0);
  EXPECT_EQ(qobject_cast<r7ktParamDash*>(shown()), nullptr) << "protocol 2";
  dev.setStat(94, 3);
  chooseDashboardOption(0);
  EXPECT_NE(qobject_cast<r7ktParamDash*>(shown()), nullptr);
}

TEST_F(OptionsMenus, TheTimeBaseListMarksTheStoredIndexAndAChoiceComesBackToThePage) {
  d->connected = true;
  struct Case {
    const char* what;
    QVariant stored;
    const char* shown;
    int marked;
  } cases[] = {
      {"missing", QVariant(), "0.100 s/div", 0},
      {"1", QVariant(1), "0.200 s/div", 1},
      {"4", QVariant(4), "2.000 s/div", 4},
      {"9", QVariant(9), "0.500 s/div", -1},
      {"text that is no number", QVariant(QString("slow")), "0.100 s/div", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(settingsFilePath());
    if (c.stored.isValid()) store("grap/tbaseAE1", c.stored);
    chooseDashboardOption(0);
    auto* page = qobject_cast<r7ktParamDash*>(shown());
    ASSERT_NE(page, nullptr);
    const QStringList atOpen = dev.sent;
    EXPECT_EQ(page->valueModel()->value(0), c.shown);
    ASSERT_TRUE(page->layout()->clickCell(0, ModelValue::ColAction));
    ASSERT_EQ(shown(), d->pTimeBaseList);
    EXPECT_EQ(d->pTimeBaseList->selected(), c.marked);
    ASSERT_TRUE(touch(d->pTimeBaseList, 3, guModellistListA::ColText));
    EXPECT_EQ(stored("grap/tbaseAE1"), QVariant(3));
    EXPECT_EQ(page->valueModel()->value(0), "1.000 s/div");
    expectDeviceUntouched(atOpen);
    EXPECT_FALSE(page->layout()->okcancIsVisible());
    dev.sent.clear();
  }
}

TEST_F(OptionsMenus, TheZeroPositionListAndTheStartOptionsOfTheBalancingDashboard) {
  for (const char* zero : {"up", "right"}) {
    SCOPED_TRACE(zero);
    store("balp/goniozero", QString(zero));
    chooseDashboardOption(1);
    auto* page = qobject_cast<r7ktParamDashBalp*>(shown());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(container()->titleText(), "XT_BALP_DASHBOARD");
    const QStringList atOpen = dev.sent;
    const bool right = QString(zero) == "right";
    EXPECT_EQ(page->optionsModel()->value(0), right ? "ST_RIGHT" : "ST_UP");
    ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
    ASSERT_EQ(shown(), d->pScaleZeroList);
    EXPECT_EQ(d->pScaleZeroList->selected(), right ? 1 : 0);
    // The other choice comes back to the page.
    ASSERT_TRUE(touch(d->pScaleZeroList, right ? 0 : 1, guModellistListA::ColText));
    EXPECT_EQ(stored("balp/goniozero"), QVariant(QString(right ? "up" : "right")));
    EXPECT_EQ(page->optionsModel()->value(0), right ? "ST_UP" : "ST_RIGHT");
    expectDeviceUntouched(atOpen);
    dev.sent.clear();
  }

  // The start-up defaults switch both options on; a touch turns one off.
  QFile::remove(settingsFilePath());
  d->settingsDefaults();
  chooseDashboardOption(1);
  auto* page = qobject_cast<r7ktParamDashBalp*>(shown());
  ASSERT_NE(page, nullptr);
  const QStringList atOpen = dev.sent;
  EXPECT_TRUE(page->optionsModel()->isChecked(1));
  EXPECT_TRUE(page->optionsModel()->isChecked(2));
  ASSERT_TRUE(page->layout()->clickCell(2, ModelOptions::ColAction));
  EXPECT_EQ(stored("balp/rebalDisabledBelowL2"), QVariant(false));
  EXPECT_EQ(stored("balp/start3DisabledBelowL1"), QVariant(true));
  expectDeviceUntouched(atOpen);
  EXPECT_FALSE(page->isEditable());
}

TEST_F(OptionsMenus, TheBalancingLogPageIsForServiceUsersAndWritesItsDefaults) {
  chooseOption(6);
  EXPECT_EQ(qobject_cast<r7ktParamLogBal*>(shown()), nullptr);
  menutest::loginAs(*d, 2);
  chooseOption(6);
  auto* page = qobject_cast<r7ktParamLogBal*>(shown());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(container()->titleText(), "XT_LOGGING_BALANCING");
  const QStringList atOpen = dev.sent;
  EXPECT_EQ(stored("balancinglog/logFile"), QVariant(QString("--------")));
  EXPECT_EQ(stored("balancinglog/logEnab"), QVariant(false));
  ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(stored("balancinglog/logEnab"), QVariant(true));
  expectDeviceUntouched(atOpen);
  EXPECT_FALSE(page->isEditable());
}

}  // namespace
