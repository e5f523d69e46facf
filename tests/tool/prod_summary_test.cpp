// The controller's summary of the trial-weight procedure: the list of the
// trials (rows of trials without data cannot be opened), the detail page of
// a trial (values, units, colours, the phase for service users), and the
// records kept as the controller's own copy, so that the summary outlives
// the page that made it. Also the whole way from the real trial-weight page:
// Summary button, list, detail, back, and the page left.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QBrush>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTableView>

#include "dash_balp_support.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "prod_fakedevice.h"
#include "progitemroles.h"
#include "r7ktdirector.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "widgetstyles.h"
#include "widgetutils.h"

using namespace balptest;

namespace {

BalpSummaryT record(std::int32_t base) {
  BalpSummaryT r;
  for (int i = 0; i < BalpSummaryT::ValueCount; ++i) r.iValue[i] = base + 1000 * i;
  return r;
}

class ProdSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    stack = new guMainStack;
    d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
    QCoreApplication::processEvents();
    for (int t = 0; t < r7ktBalpTrials; ++t) records[t] = record(100000 * (t + 1));
  }
  void TearDown() override {
    delete stack;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QvxMessageBox::setResponder(nullptr);
    userLevelReset();
  }
  guPlainPagesContainer* container() const { return stack->pagesContainer(); }
  QWidget* shown() const { return container()->getPage(); }
  bool touchRow(int row) { return d->pSummaryList->progLayout()->clickCell(row, guModelDListA::ColText); }
  QStringList rows() const {
    QStringList out;
    for (int r = 0; r < d->pSummaryList->rowCount(); ++r)
      out << d->pSummaryList->text(r) + (d->pSummaryList->isRowClickable(r) ? "" : " (read-only)");
    return out;
  }
  // The detail page as "label value" lines.
  QStringList detail() const {
    QStringList out;
    for (int r = 0; r < d->pSummaryView->rowCount(); ++r)
      out << d->pSummaryView->text(r) + QLatin1Char(' ') + d->pSummaryView->getValue(r);
    return out;
  }
  QVariant cell(int row, int column, int role) const {
    const QAbstractItemModel* m = d->pSummaryView->view()->model();
    return m->data(m->index(row, column), role);
  }

  prodtest::FakeDevice dev;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  BalpSummaryT records[r7ktBalpTrials];
};

TEST_F(ProdSummary, ListRowsFollowTheDoneTrials) {
  struct Case {
    unsigned mask;
    QStringList rows;
  } cases[] = {
      {0, {"ST_START 1 (read-only)", "ST_START 2 (read-only)", "ST_START 3 (read-only)", "XT_BALP_SAVE1 (read-only)",
           "XT_UPDATE_BALANCING (read-only)", "XT_BALP_SAVE2 (read-only)"}},
      // Trial 3 (the update) is row 4, trial 4 (the save after the starts) row 3.
      {0b001000, {"ST_START 1 (read-only)", "ST_START 2 (read-only)", "ST_START 3 (read-only)",
                  "XT_BALP_SAVE1 (read-only)", "XT_UPDATE_BALANCING", "XT_BALP_SAVE2 (read-only)"}},
      {0b110111, {"ST_START 1", "ST_START 2", "ST_START 3", "XT_BALP_SAVE1", "XT_UPDATE_BALANCING (read-only)",
                  "XT_BALP_SAVE2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    d->BalPSummaryListMenuRefresh(c.mask, records);
    EXPECT_EQ(rows(), c.rows);
  }
}

// A row opens the detail page of its trial, titled after it; rows of
// trials without data change nothing.
TEST_F(ProdSummary, RowsOpenTheirTrial) {
  d->BalPSummaryListMenuView(0b011101, records);
  struct Case {
    int row;
    const char* title;  // null: the row does not open
    int trial;
  } cases[] = {{0, "ST_START 1", 0}, {1, nullptr, 1}, {2, "ST_START 3", 2},
               {3, "ST_BALP_SAVE1", 4}, {4, "ST_UPDATE_BALANCING", 3}, {5, nullptr, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    d->Home();
    d->pSummaryView->clear();
    EXPECT_EQ(touchRow(c.row), c.title != nullptr);
    // Asked directly (not through a touch), a row without data does nothing either.
    d->BalPSummaryViewMenuView(d->pSummaryList->view()->model()->index(c.row, 0));
    if (c.title == nullptr) {
      EXPECT_NE(shown(), d->pSummaryView);
      EXPECT_EQ(d->pSummaryView->rowCount(), 0);
      continue;
    }
    EXPECT_EQ(shown(), d->pSummaryView);
    EXPECT_EQ(container()->titleText(), c.title);
    EXPECT_EQ(container()->descrText(), c.title);
    // Row 5 of the detail page is the trial's speed (value 0).
    EXPECT_EQ(d->pSummaryView->getValue(4), QString::number((c.trial + 1) * 100));
  }
}

TEST_F(ProdSummary, DetailShowsTheTrialsValuesWithUnitsAndColours) {
  records[2] = BalpSummaryT{{1500000, 3456, -45000, 60000, 300000, 95000, 215000}};
  dev.setData(63, r7ktIndex(0, 3), 4);
  ASSERT_TRUE(userLevelLogin(3, menutest::kServiceCode));
  d->BalPSummaryListMenuView(0b100, records);
  ASSERT_TRUE(touchRow(2));
  EXPECT_EQ(detail(), (QStringList{"ST_WB_WEIGHT_REF_ANG_N1 60.0", "ST_WB_WEIGHT_REF_ANG_N2 300.0",
                                   "ST_WB_WEIGHT_OUT_ANG_N1 95.0", "ST_WB_WEIGHT_OUT_ANG_N2 215.0", "ST_RPM 1500",
                                   "ST_UNBAL 3.46", "ST_PHASE -45.0"}));
  const QString angle = WidgetUtils::getUnitIconPath(10, 0, 0);
  const QStringList icons = {angle, angle, angle, angle, WidgetUtils::getUnitIconPath(30, 0, 0),
                             WidgetUtils::getUnitIconPath(4, 3, 0), angle};
  const QColor colours[] = {WidgetStyles::getSecondaryColor(), WidgetStyles::getPrimaryColor(),
                            WidgetStyles::getSecondaryColor(), WidgetStyles::getPrimaryColor()};
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(cell(r, guModelOptionsListA::ColFirst, ProgItemRoles::PicturePathRole).toString(), icons[r]) << r;
    EXPECT_TRUE(d->pSummaryView->isCellEnabled(r, guModelOptionsListA::ColFirst)) << r;
    EXPECT_EQ(d->pSummaryView->kind(r), guModelOptionsListA::KindDisplay) << r;
    const QVariant fg = cell(r, guModelOptionsListA::ColValue, Qt::ForegroundRole);
    if (r < 4)
      EXPECT_EQ(fg.value<QBrush>().color(), colours[r]) << r;
    else
      EXPECT_FALSE(fg.isValid()) << r;
  }
  EXPECT_TRUE(d->pSummaryView->view()->isColumnHidden(guModelOptionsListA::ColAction));

  // Unit other than mm/s; an END USER sees no phase; missing values "----".
  dev.setData(63, r7ktIndex(0, 3), 2);
  userLevelReset();
  for (std::int32_t& v : records[2].iValue) v = r7ktBalpMissing;
  d->BalPSummaryListMenuView(0b100, records);
  ASSERT_TRUE(touchRow(2));
  EXPECT_EQ(detail(), (QStringList{"ST_WB_WEIGHT_REF_ANG_N1 ----", "ST_WB_WEIGHT_REF_ANG_N2 ----",
                                   "ST_WB_WEIGHT_OUT_ANG_N1 ----", "ST_WB_WEIGHT_OUT_ANG_N2 ----", "ST_RPM ----",
                                   "ST_UNBAL ----"}));
  EXPECT_EQ(cell(5, guModelOptionsListA::ColFirst, ProgItemRoles::PicturePathRole).toString(),
            WidgetUtils::getUnitIconPath(2, 6, 0));
}

// The controller keeps a copy: what the page does with its records
// afterwards (or the page going) does not reach the summary.
TEST_F(ProdSummary, TheSummaryIsTheControllersOwnCopy) {
  d->BalPSummaryListMenuView(0b1, records);
  EXPECT_NE(d->pBalpSummary, records);
  records[0].iValue[BalpSummaryT::Speed] = 777000;
  ASSERT_TRUE(touchRow(0));
  EXPECT_EQ(d->pSummaryView->getValue(4), "100");
  // A refresh without records leaves nothing to open.
  d->BalPSummaryListMenuRefresh(0b1, nullptr);
  EXPECT_EQ(d->pBalpSummary, nullptr);
  d->pSummaryView->clear();
  d->BalPSummaryViewMenuView(d->pSummaryList->view()->model()->index(0, 0));
  EXPECT_EQ(d->pSummaryView->rowCount(), 0);
}

// The real page under the controller: Summary opens the list over the
// running page, a row the detail; leaving the list stops the page's cycle,
// and the page, shown again, starts it anew and rebuilds the same step;
// after the page is gone the summary still reads the values it showed.
TEST_F(ProdSummary, FromTheTrialWeightPageToTheDetailAndBack) {
  TrialDevice dash;
  dash.trialDone(0, 1500000, 3456, -45000, 60000, 300000, 95000, 215000);
  dash.trialDone(1, 1500000, 2870, 12000, 60000, 240000, 87500, 207300);
  dash.setData(76, 0x0300, 1500);
  dash.setMeas(4, 0x10, 9000);
  d->Dashboards();
  QPointer<DashboardViewer> page = d->createDashboard(QStringLiteral("r7ktDashBalp"));
  ASSERT_NE(qobject_cast<r7ktDashBalp*>(page.data()), nullptr);
  ASSERT_TRUE(page->pageViewer()->loadPage(dashtest::formPath("wb_balp.ui")));
  d->tempDashboardPage = page;
  container()->addPage(page, "XT_BALP_DASHBOARD", "XT_BALP_DASHBOARD");
  d->showPage(page, true);
  auto* balp = qobject_cast<r7ktDashBalp*>(page.data());
  ASSERT_TRUE(balp->isRunning());
  EXPECT_EQ(balp->step(), 2);

  dash.clear();
  emit qobject_cast<mwQvxButton*>(page->pageWidget("Summary"))->clicked();
  EXPECT_EQ(shown(), d->pSummaryList);
  EXPECT_TRUE(balp->isRunning());
  EXPECT_TRUE(dash.commandsOf(24).isEmpty());
  EXPECT_EQ(rows().mid(0, 3), (QStringList{"ST_START 1", "ST_START 2", "ST_START 3 (read-only)"}));

  ASSERT_TRUE(touchRow(1));
  EXPECT_EQ(shown(), d->pSummaryView);
  EXPECT_EQ(detail().mid(4, 2), (QStringList{"ST_RPM 1500", "ST_UNBAL 2.87"}));
  d->Back();
  EXPECT_EQ(shown(), d->pSummaryList);
  d->Back();
  EXPECT_EQ(shown(), page.data());
  EXPECT_TRUE(balp->isRunning());
  EXPECT_EQ(dash.commandsOf(24), (QStringList{dashtest::cycleStop(8), dashtest::cycleStart(8)}));
  EXPECT_EQ(balp->step(), 2);

  // Over a page that was left, the list reads the summary with cycle 8 run
  // for the reading only.
  balp->leaveDash();
  dash.clear();
  d->showPage(d->pSummaryList, true);
  EXPECT_EQ(shown(), d->pSummaryList);
  EXPECT_EQ(dash.commandsOf(24), (QStringList{dashtest::cycleStart(8), dashtest::cycleStop(8)}));
  d->Back();

  // The page goes when left; the records the controller shows stay.
  d->Home();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(page.isNull());
  d->BalPSummaryViewMenuView(d->pSummaryList->view()->model()->index(0, 0));
  EXPECT_EQ(detail().mid(4, 2), (QStringList{"ST_RPM 1500", "ST_UNBAL 3.46"}));
}

}  // namespace
