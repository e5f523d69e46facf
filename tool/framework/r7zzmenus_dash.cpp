// Dashboards list, parameter-set list and parameter menus of the controller:
// the main menu's "XT_DASHBOARDS" and "XT_PROGRAMMING" and the settings
// grid's "XT_HWPROG". The product controller fills the rows and makes the
// pages behind them through the hooks.
#include <QApplication>
#include <QPointer>
#include <QTableView>

#include "dashbviewer.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelmlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// fillSetMenu answers status item 88; its low byte 1 means that the set
// list is skipped and the parameter menu opens directly.
bool setListSkipped(int item88) { return (item88 & 0xFF) == 1; }

// A new, empty parameter menu page in place of the one made before (which is
// replaced, not kept alongside), with no parameter entries yet.
guModelDListA* renewParamMenuPage(r7zzDirector& d) {
  guModelDListA* old = d.paramMenuPage;
  auto* page = new guModelDListA(d.mainStack, true, nullptr);
  d.paramMenuPage = page;
  menuDiscardPage(d, old, page);
  d.paramEntries.clear();
  page->clear();
  return page;
}

}  // namespace

void r7zzDirector::Dashboards() {
  if (!dashboardsList) return;
  dashboardsList->clear();
  // Row i of the list is entry i: no entry may outlive its row.
  dashboardEntries.clear();
  if (connected) fillDashboardMenu();
  showPage(dashboardsList, true);
  headerHomeBackClickable(true);
}

void r7zzDirector::selDashByIdx(const QModelIndex& index) {
  guPlainPagesContainer* container = menuContainer(*this);
  if (!container || !index.isValid()) return;
  const int row = index.row();
  if (row < 0 || row >= dashboardEntries.size()) return;
  const DashboardMenuEntry entry = dashboardEntries.at(row);
  if (entry.disabled) return;

  const QString formPath = dashboardsFolder + QLatin1Char('/') + QString::fromUtf8(entry.formFile);
  DashboardViewer* page = createDashboard(entry.className);
  if (!page) return;
  tempDashboardPage = page;

  const DashboardViewer::DashboardViewerLoadResultE result = page->setDashboard(formPath, false);
  if (result == DashboardViewer::load_ok) {
    const QString title = QString::fromUtf8(entry.titleId);
    container->addPage(page, title, title);
    showPage(page, true);
    return;
  }
  // The page is never shown: it must not stay behind as the current
  // dashboard, nor alive.
  if (result != DashboardViewer::load_start_failed)
    showMessageBox(messageError, tr("ST_ERROR_WHILE_LOADING_DASHBOARD"), currentPage(), static_cast<int>(result));
  if (tempDashboardPage == page) tempDashboardPage = nullptr;
  menuDiscardPage(*this, page);
}

void r7zzDirector::Programming() {
  if (!setList) return;
  setEntries.clear();
  setList->clear();
  if (!connected && !loadMode) {
    headerHomeBackClickable(true);
    showPage(setList, true);
    return;
  }
  if (setListSkipped(fillSetMenu(setList, setEntries))) {
    headerHomeBackClickable(true);
    ParamsMenu(-1);
    return;
  }
  if (guPlainBar* header = menuHeader(*this)) {
    const QSize size(WidgetStyles::rescaled(38), WidgetStyles::rescaled(38));
    const QSize frame(WidgetStyles::rescaled(86), WidgetStyles::rescaled(86));
    header->functionButton()->setPixmapEnabled(WidgetUtils::getPixmapFromSVG(
        QStringLiteral(":/IMAGES/images/menu/mainprog.svg"), size, WidgetStyles::getOnPrimaryColor(), true, frame,
        100));
    header->functionButton()->setVisible(isNewSetAllowed());
  }
  if (currentPage() != setList) {
    headerHomeBackClickable(true);
    showPage(setList, true);
  }
}

void r7zzDirector::selSetByIdx(const QModelIndex& index) {
  if (!setList || !index.isValid()) return;
  const int row = index.row();
  bool isNumber = false;
  const int set = setList->text(row).trimmed().toInt(&isNumber) - 1;
  // A row whose text is not a set number opens nothing.
  if (!isNumber) return;
  const bool hasEntry = row >= 0 && row < setEntries.size();
  switch (index.column()) {
    case guModelMListA::ColDelete:
      if (!hasEntry || !setEntries.at(row).deletable) return;
      if (!showMessageBox(messageQuestion, tr("ST_DELETESET"), currentPage(), -1)) return;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      QApplication::processEvents();
      deleteSet(set);
      Programming();
      QApplication::restoreOverrideCursor();
      return;
    case guModelMListA::ColCopy:
      if (!hasEntry || !setEntries.at(row).copyable) return;
      showSetSelection(set);
      return;
    case guModelMListA::ColText:
      ParamsMenu(set);
      return;
    default:
      return;
  }
}

void r7zzDirector::ParamsMenu(int iSet) {
  guPlainPagesContainer* container = menuContainer(*this);
  if (!container) return;
  guModelDListA* page = renewParamMenuPage(*this);

  QString title = tr("ST_SET");
  if (iSet >= 0) title += QStringLiteral(" %1").arg(iSet + 1);
  fillParamMenu(page, iSet < 0 ? 0 : iSet, 0);
  container->addPage(page, title, QStringLiteral("XT_PARAMS_MENU"));

  connect(page->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)), this, SLOT(selParamByIdx(QModelIndex)));
  connect(page->progLayout(), SIGNAL(okcancOkClicked()), this, SLOT(SetParamSave()));
  connect(page->progLayout(), SIGNAL(okcancCancelClicked()), this, SLOT(SetParamAbort()));
  menuConnectHomeBack(*this, page);
  showPage(page, true);
  if (guPlainBar* header = menuHeader(*this)) header->functionButton()->setVisible(false);
}

void r7zzDirector::HwProg() {
  guPlainPagesContainer* container = menuContainer(*this);
  if (!container) return;
  // The settings grid offers the cell only with device data at hand; the
  // state may have changed since the grid was shown.
  if (!connected && !loadMode) return;
  guModelDListA* page = renewParamMenuPage(*this);
  fillHwProgMenu(page, paramEntries);
  container->addPage(page, QStringLiteral("XT_HWPROG"), QStringLiteral("XT_HWPROG"));
  connect(page->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)), this, SLOT(selParamByIdx(QModelIndex)));
  showPage(page, true);
}

void r7zzDirector::selParamByIdx(const QModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  if (row < 0 || row >= paramEntries.size()) return;
  const QString key = QString::fromUtf8(paramEntries.at(row).titleId);
  menuOpenParamPage(*this, key, key, true);
}
