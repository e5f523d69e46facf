// The summary of the trial-weight procedure: the list of the trials (one
// row per trial, the rows of trials without data read-only) and the detail
// page of one trial. The trial-weight page hands its records over; the
// controller keeps a copy of them, because the page that made them is
// deleted when it is left while the summary pages may still be asked for.
#include <QHeaderView>
#include <QTableView>

#include "gumodeldlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"
#include "r7zzuserlevel.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Rows 3 and 4 of the list show trials 4 and 3 (the save after the starts
// comes before the update run); the other rows show their own trial.
int trialOfRow(int row) { return row == 3 ? 4 : row == 4 ? 3 : row; }

// The text of a summary value: "----" for a value the trial does not have.
QString summaryText(std::int32_t raw, int decimals) {
  if (raw == r7ktBalpMissing) return QStringLiteral("----");
  QString t;
  valueFormat(raw, 1000, static_cast<std::uint8_t>(decimals), t);
  return t;
}

}  // namespace

void r7ktDirector::BalPSummaryListMenuRefresh(unsigned int doneTrialsMask, BalpSummaryT* pSummary) {
  if (pSummary != nullptr) {
    std::copy(pSummary, pSummary + r7ktBalpTrials, sBalpSummary);
    pBalpSummary = sBalpSummary;
    uDoneTrialsMask = doneTrialsMask;
  } else {
    // Nothing handed over: no trial can be opened.
    pBalpSummary = nullptr;
    uDoneTrialsMask = 0;
  }
  if (pSummaryList == nullptr) return;
  pSummaryList->clear();
  for (int start = 1; start <= 3; ++start) {
    pSummaryList->addRow(QString(), QString(), false);
    pSummaryList->setRowText(start - 1, tr("ST_START") + QStringLiteral(" %1").arg(start));
  }
  pSummaryList->addRow(QStringLiteral("XT_BALP_SAVE1"), QString(), false);
  pSummaryList->addRow(QStringLiteral("XT_UPDATE_BALANCING"), QString(), false);
  pSummaryList->addRow(QStringLiteral("XT_BALP_SAVE2"), QString(), false);
  for (int row = 0; row < r7ktBalpTrials; ++row)
    if ((uDoneTrialsMask & (1u << trialOfRow(row))) == 0) pSummaryList->setReadOnly(row, true);
}

void r7ktDirector::BalPSummaryListMenuView(unsigned int doneTrialsMask, BalpSummaryT* pSummary) {
  BalPSummaryListMenuRefresh(doneTrialsMask, pSummary);
  if (pSummaryList != nullptr) showPage(pSummaryList, true);
}

void r7ktDirector::BalPSummaryViewMenuView(QModelIndex index) {
  if (!index.isValid() || pSummaryView == nullptr) return;
  const int trial = trialOfRow(index.row());
  if (trial < 0 || trial >= r7ktBalpTrials) return;
  if (pBalpSummary == nullptr || (uDoneTrialsMask & (1u << trial)) == 0) return;
  const BalpSummaryT& r = pBalpSummary[trial];

  QString title;
  switch (trial) {
    case 3: title = tr("ST_UPDATE_BALANCING"); break;
    case 4: title = tr("ST_BALP_SAVE1"); break;
    case 5: title = tr("ST_BALP_SAVE2"); break;
    default: title = tr("ST_START") + QStringLiteral(" %1").arg(trial + 1); break;
  }

  pSummaryView->clear();
  pSummaryView->progLayout()->viewSetColumnSeparator(1, 2);
  const QString angleIcon = WidgetUtils::getUnitIconPath(10, 0, 0);
  const bool mmPerSecond = r7ktData(63, r7ktIndex(0, 3)) == 4;
  const QString unbalanceIcon =
      mmPerSecond ? WidgetUtils::getUnitIconPath(4, 3, 0) : WidgetUtils::getUnitIconPath(2, 6, 0);
  const QColor unchanged;
  struct Row {
    const char* label;
    int value;
    int decimals;
    QString icon;
    QColor color;
  };
  QList<Row> rows = {
      {"ST_WB_WEIGHT_REF_ANG_N1", BalpSummaryT::RefAngle1, 1, angleIcon, WidgetStyles::getSecondaryColor()},
      {"ST_WB_WEIGHT_REF_ANG_N2", BalpSummaryT::RefAngle2, 1, angleIcon, WidgetStyles::getPrimaryColor()},
      {"ST_WB_WEIGHT_OUT_ANG_N1", BalpSummaryT::OutAngle1, 1, angleIcon, WidgetStyles::getSecondaryColor()},
      {"ST_WB_WEIGHT_OUT_ANG_N2", BalpSummaryT::OutAngle2, 1, angleIcon, WidgetStyles::getPrimaryColor()},
      {"ST_RPM", BalpSummaryT::Speed, 0, WidgetUtils::getUnitIconPath(30, 0, 0), unchanged},
      {"ST_UNBAL", BalpSummaryT::Unbalance, 2, unbalanceIcon, unchanged},
  };
  // The phase is for service and production users.
  if (userLevelGet() > userLevelOem) rows << Row{"ST_PHASE", BalpSummaryT::Phase, 1, angleIcon, unchanged};
  for (const Row& row : rows) {
    const int n = pSummaryView->rowCount();
    pSummaryView->addRow(QLatin1String(row.label), row.icon, summaryText(r.iValue[row.value], row.decimals),
                         guModelOptionsListA::KindDisplay);
    pSummaryView->setCellEnabled(n, guModelOptionsListA::ColFirst, true);
    if (row.color.isValid()) pSummaryView->setCellTextColor(n, guModelOptionsListA::ColValue, row.color);
  }
  QTableView* view = pSummaryView->view();
  view->setColumnHidden(guModelOptionsListA::ColAction, true);
  view->horizontalHeader()->setSectionResizeMode(guModelOptionsListA::ColLabel, QHeaderView::ResizeToContents);
  view->horizontalHeader()->setSectionResizeMode(guModelOptionsListA::ColValue, QHeaderView::Stretch);

  showPage(pSummaryView, true);
  if (guPlainPagesContainer* container = menuContainer(*this)) {
    container->titleTextUpdate(title);
    container->setDescr(title);
  }
}
