// Every title and breadcrumb the tool shows is in words. A translator that
// knows every text id is installed; then the pages are reached by every way
// the controllers title them: the pages made at start-up, the menus filled
// on demand, a set's menu and each of its pages, the hardware programming
// menu and each of its pages, the algorithm-setup list and its pages, the
// algorithm parameter page of each speed class, every choice list a page
// opens, the gain list of each kind, the dashboards with their time-base
// list and the trial-weight summary, the set and mode selection, the
// backup and restore page under each operation, the information and legal
// pages, and the home page of a loaded file. No title and no breadcrumb may
// still show a text id. (The production page needs the server's data: its
// title is checked against the simulated device in maint_prod_devsim_test.)
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFile>
#include <QStackedWidget>
#include <QTableView>
#include <functional>
#include <memory>

#include "gulistpage.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "prod_fixture.h"
#include "prodmaintenance.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7zzmaintenance.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "titlewords.h"
#include "updatemaintenance.h"

using namespace prodtest;
using titletest::showsTextId;

namespace {

// The signals of the stand-in parameter page that ask the controller for a
// choice list or a page.
const char* const kListSignals[] = {
    "RPMListMenuSIGN",    "VIBListMenuSIGN",      "HW_ListMenuSIGN",          "UnitVibListMenuSIGN",
    "UnitAeListMenuSIGN", "HeadTypeListMenuSIGN", "HeadMotorListMenuSIGN",    "ALGListMenuSIGN",
    "ALGGonioListMenuSIGN", "AlgoParamListMenuSIGN", "IOFcListMenuSIGN",      "BootFcListMenuSIGN",
    "IOBitListMenuSIGN",  "TBaseListMenuSIGN",    "GonioZeroPosListMenuSIGN", "RescaleListMenuSIGN"};

class Titles : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    // The maintenance pages of the program (update, backup and restore).
    static ProdMaintenanceT<UpdateMaintenance> maintenance;
    r7zzMaintenanceSet(&maintenance);
    tables = std::make_unique<StubPageTables>();
    // The page of the chosen speed class and the gain page of the chosen
    // kind, as the real pages read them from the device.
    r7ktParamMakers()["r7ktParamAlgHw"] = [this](const r7ktParamArgs& a) {
      auto* page = new StubParamPage(QStringLiteral("r7ktParamAlgHw"), a);
      page->speedClass = speedClass;
      tables->params << page;
      return page;
    };
    r7ktParamMakers()["r7ktParam_Hw"] = [this](const r7ktParamArgs& a) {
      auto* page = new StubParamPage(QStringLiteral("r7ktParam_Hw"), a);
      page->gainKind = gainKind;
      page->gainValue = gainKind == 0x10 ? 1 : 0x20;
      tables->params << page;
      return page;
    };
    // A device with every page: a balancing head with acoustic emission,
    // homing and motor, an AE gain, no default speed (the trial-weight
    // procedure), three sets, manual mode, data version 10, hardware class 2.
    dev.setHeadFlags(0x1531);
    dev.setData(62, 0, 0x100);
    dev.setData(68, 0, r7ktNoValue);
    dev.setSets({0, 1, 2});
    dev.setStat(94, 10);
    dev.setStat(138, 2);
    for (int t = 0; t < r7ktBalpTrials; ++t) records[t] = BalpSummaryT{};
    stack = new guMainStack;
    d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
    QCoreApplication::processEvents();
    // Asked before the program's own language database.
    QCoreApplication::installTranslator(&words);
    d->connected = true;
    menutest::loginAs(*d, 3);
  }
  void TearDown() override {
    d->connected = false;
    delete stack;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    tables.reset();
    QCoreApplication::removeTranslator(&words);
    r7zzMaintenanceSet(nullptr);
    QvxMessageBox::setResponder(nullptr);
    userLevelReset();
  }

  guPlainPagesContainer* container() const { return stack->pagesContainer(); }
  QWidget* shown() const { return container()->getPage(); }
  QModelIndex row(QWidget* list, int r) const {
    auto* page = qobject_cast<guListPage*>(list);
    return page != nullptr ? page->progLayout()->viewPtr()->model()->index(r, guModelDListA::ColText)
                           : QModelIndex();
  }
  int rowCount(QWidget* list) const {
    auto* page = qobject_cast<guListPage*>(list);
    return page != nullptr ? page->progLayout()->viewPtr()->model()->rowCount() : 0;
  }
  bool touch(QWidget* list, int r) {
    auto* page = qobject_cast<guListPage*>(list);
    return page != nullptr && page->progLayout()->clickCell(r, guModelDListA::ColText);
  }

  // The page on show is titled in words, and so is the way to it.
  void expectWords(const QString& where) {
    ++checked;
    const QString title = container()->titleText();
    const QString trail = container()->breadcrumbText();
    EXPECT_FALSE(title.trimmed().isEmpty()) << where.toStdString() << ": no title";
    EXPECT_FALSE(showsTextId(title)) << where.toStdString() << ": title \"" << title.toStdString() << "\"";
    EXPECT_FALSE(showsTextId(trail)) << where.toStdString() << ": breadcrumb \"" << trail.toStdString() << "\"";
    EXPECT_FALSE(showsTextId(container()->breadcrumbShownText()))
        << where.toStdString() << ": breadcrumb \"" << container()->breadcrumbShownText().toStdString() << "\"";
  }

  // Checks the page on show and every page its list signals open (each left
  // again with Back).
  void visit(const QString& where) {
    QWidget* page = shown();
    expectWords(where);
    auto* stub = qobject_cast<StubParamPage*>(page);
    if (stub == nullptr) return;
    for (const char* signal : kListSignals) {
      QMetaObject::invokeMethod(stub, signal, Qt::DirectConnection);
      if (shown() == page) continue;
      expectWords(where + QStringLiteral(" > ") + QLatin1String(signal));
      d->Back();
      ASSERT_EQ(shown(), page) << where.toStdString() << " " << signal;
    }
  }

  // What a list signal opens on the stand-in page that `reach` shows, from
  // the home page; null when it shows no stand-in page.
  QWidget* openFrom(const std::function<void()>& reach, void (StubParamPage::*signal)()) {
    d->Home();
    reach();
    auto* page = qobject_cast<StubParamPage*>(shown());
    if (page == nullptr) return nullptr;
    emit(page->*signal)();
    return shown();
  }

  // Each row of a menu that a step opens (the first `rows` of them, all when
  // -1), from that step.
  void visitRows(const QString& where, const std::function<void()>& open, const std::function<QWidget*()>& menu,
                 int rows = -1) {
    d->Home();
    open();
    if (rows < 0) rows = rowCount(menu());
    ASSERT_GT(rows, 0) << where.toStdString();
    for (int r = 0; r < rows; ++r) {
      d->Home();
      open();
      QWidget* list = menu();
      ASSERT_EQ(shown(), list) << where.toStdString();
      expectWords(where);
      if (!touch(list, r) || shown() == list) continue;
      visit(QStringLiteral("%1 row %2").arg(where).arg(r));
    }
  }

  titletest::WordsTranslator words;
  std::unique_ptr<StubPageTables> tables;
  FakeDevice dev;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  int speedClass = 0;
  int gainKind = 0;
  BalpSummaryT records[r7ktBalpTrials];
  int checked = 0;
};

TEST_F(Titles, EveryTitleAndBreadcrumbIsInWords) {
  // A set's menu and each of its pages with their choice lists.
  visitRows("set menu", [this] { d->ParamsMenu(1); }, [this] { return d->paramMenuPage; });
  // The hardware programming menu and each of its pages.
  visitRows("hardware programming", [this] { d->HwProg(); }, [this] { return d->paramMenuPage; });
  // The algorithm-setup list and its pages, from a set and from the
  // hardware programming.
  for (int hwProg = 0; hwProg < 2; ++hwProg) {
    const auto openList = [this, hwProg] {
      if (hwProg == 1) {
        d->HwProg();
        touch(d->paramMenuPage, 1);
      } else {
        d->ParamsMenu(0);
        touch(d->paramMenuPage, 3);
      }
    };
    visitRows(hwProg == 1 ? "hardware algorithm setup" : "set algorithm setup", openList,
              [this] { return d->pAlgSetupList; });
  }
  // Settings > Hardware Programming > Algorithm Setup > Automatic Balancing:
  // the parameters of each speed class.
  for (speedClass = 0; speedClass < 3; ++speedClass) {
    const auto automaticBalancing = [this] {
      d->HwProg();
      touch(d->paramMenuPage, 1);
      touch(d->pAlgSetupList, 0);
    };
    ASSERT_EQ(openFrom(automaticBalancing, &StubParamPage::AlgoParamListMenuSIGN), d->pAlgParamPage);
    expectWords(QStringLiteral("algorithm parameters of speed class %1").arg(speedClass));
  }
  // Programming > set > Gain > the gain list, by the gain's kind.
  for (gainKind = 0x10; gainKind <= 0x20; gainKind += 0x10) {
    const auto gain = [this] {
      d->ParamsMenu(0);
      touch(d->paramMenuPage, 6);
    };
    ASSERT_EQ(openFrom(gain, &StubParamPage::HW_ListMenuSIGN), d->pGainList);
    expectWords(QStringLiteral("gain list of kind %1").arg(gainKind));
  }

  // The home page's menus and what their rows open.
  visitRows("dashboards", [this] { d->Dashboards(); }, [this] { return d->dashboardsList; });
  visitRows("options", [this] {
    d->Settings();
    d->Options();
  }, [this] { return d->optionsMenu; });
  visitRows("dashboard options", [this] {
    d->Options();
    touch(d->optionsMenu, 5);
  }, [this] { return d->viewOptionsMenu; });
  visitRows("test bits", [this] { d->TestBit(); }, [this] { return d->testBitMenu; });
  visitRows("information and update", [this] { d->InfoUpdate(); }, [this] { return d->infoUpdateMenu; });
  visitRows("information", [this] {
    d->InfoUpdate();
    touch(d->infoUpdateMenu, 0);
  }, [this] { return d->infoMenu; });
  // (A user row asks for a code; the factory reset row resets the device.)
  visitRows("users", [this] { d->Users(); }, [this] { return d->userList; }, 1);
  menutest::loginAs(*d, 3);
  visitRows("backup and restore", [this] { d->BackupRestore(); }, [this] { return d->backupMenu; }, 3);
  // Disconnected, with the rows of the update and of loading a file.
  d->connected = false;
  visitRows("backup and restore, disconnected", [this] { d->BackupRestore(); }, [this] { return d->backupMenu; }, 3);
  visitRows("update", [this] {
    d->InfoUpdate();
    touch(d->infoUpdateMenu, 1);
  }, [this] { return d->updateMenu; });
  d->connected = true;

  // The scope's time base and the trial-weight summary with each trial.
  for (const char* cls : {"r7ktDashGrap", "r7ktDashBalp"}) {
    d->Home();
    d->Dashboards();
    int r = 0;
    while (r < d->dashboardEntries.size() && d->dashboardEntries.at(r).className != QLatin1String(cls)) ++r;
    ASSERT_LT(r, d->dashboardEntries.size()) << cls;
    d->selDashByIdx(row(d->dashboardsList, r));
    auto* dash = qobject_cast<StubDashboard*>(shown());
    ASSERT_NE(dash, nullptr) << cls;
    if (QLatin1String(cls) == QLatin1String("r7ktDashGrap")) {
      emit dash->TBaseLabelClickedSIGN();
      ASSERT_EQ(shown(), d->pTimeBaseList);
      expectWords("time base");
      continue;
    }
    emit dash->summaryBtnClickedSIGN(0x3F, records);
    ASSERT_EQ(shown(), d->pSummaryList);
    expectWords("summary");
    for (int trialRow = 0; trialRow < r7ktBalpTrials; ++trialRow) {
      d->BalPSummaryViewMenuView(row(d->pSummaryList, trialRow));
      ASSERT_EQ(shown(), d->pSummaryView);
      expectWords(QStringLiteral("summary row %1").arg(trialRow));
      d->Back();
    }
  }

  // Set selection: a new set and a copy.
  for (int source : {-1, 1}) {
    d->Home();
    d->Programming();
    d->showSetSelection(source);
    expectWords(QStringLiteral("set selection from %1").arg(source));
  }
  // Mode selection and its set list.
  d->Home();
  d->ModeSet();
  ASSERT_NE(d->modeSelPage, nullptr);
  expectWords("mode selection");
  d->SetListMenuView();
  ASSERT_EQ(shown(), d->setNoPage);
  expectWords("mode selection's sets");
  d->Home();
  // The home page of a loaded file.
  d->Home();
  d->connected = false;
  d->loadMode = true;
  d->targetFile = QStringLiteral("params.xml");
  d->Home();
  expectWords("home of a loaded file");
  d->loadMode = false;

  // Last, every page the container holds, one after the other, so that the
  // breadcrumb runs through all of them.
  d->connected = true;
  d->Home();
  QStackedWidget* pages = container()->findChild<QStackedWidget*>();
  ASSERT_NE(pages, nullptr);
  int registered = 0;
  for (int i = 0; i < pages->count(); ++i) {
    QWidget* page = pages->widget(i);
    if (!container()->hasPage(page)) continue;
    ++registered;
    container()->showPage(page, true);
    if (container()->pageTitleId(page).isEmpty()) continue;  // titled by the controller on show only
    expectWords(QStringLiteral("page \"%1\"").arg(container()->pageTitleId(page)));
  }
  EXPECT_GT(registered, 40);
  // The ways above reached this many pages (a way that stopped reaching its
  // pages would make the test pass without looking).
  EXPECT_GT(checked, 150);
}

}  // namespace
