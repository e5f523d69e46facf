// Page navigation: showing a page, Back, Home, and what happens when a page
// is left and after every page change.
#include <QTimer>

#include "clickablelabel.h"
#include "dashbviewer.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "gumodelmlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "modeselviewer.h"
#include "paramviewer.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"

guMainStack* r7zzDirector::mainStackGet() const { return qobject_cast<guMainStack*>(parent()); }

QWidget* r7zzDirector::currentPage() const {
  guMainStack* stack = mainStackGet();
  return stack != nullptr ? stack->pagesContainer()->getPage() : nullptr;
}

QWidget* r7zzDirector::showPage(QWidget* page, bool history) {
  guMainStack* stack = mainStackGet();
  if (stack == nullptr) return nullptr;
  stack->pagesContainer()->showPage(page, history);
  return pageChanged(stack);
}

QWidget* r7zzDirector::Back() {
  guMainStack* stack = mainStackGet();
  if (stack == nullptr) return nullptr;
  pageLeave(stack, false);
  stack->pagesContainer()->backPage();
  return pageChanged(stack);
}

QWidget* r7zzDirector::homePageShow(QWidget* page) {
  guMainStack* stack = mainStackGet();
  if (stack == nullptr) return nullptr;
  pageLeave(stack, true);
  stack->pagesContainer()->homePage(page);
  return pageChanged(stack);
}

QWidget* r7zzDirector::Home() { return homePageShow(mainMenu); }

QWidget* r7zzDirector::backUnlessCurrent(QWidget* page) {
  guMainStack* stack = mainStackGet();
  if (stack == nullptr) return nullptr;
  QWidget* shown = stack->pagesContainer()->getPage();
  if (shown == nullptr || shown == page) return shown;
  pageLeave(stack, false);
  stack->pagesContainer()->backPage();
  return pageChanged(stack);
}

void r7zzDirector::NewSet() { showSetSelection(-1); }

void r7zzDirector::headerHomeBackClickable(bool clickable) {
  guMainStack* stack = mainStackGet();
  if (stack == nullptr) return;
  guPlainBar* header = stack->pagesContainer()->header();
  header->homeButton()->setClickEnabled(clickable);
  header->backButton()->setClickEnabled(clickable);
}

void r7zzDirector::pageLeave(guMainStack* stack, bool home) {
  guPlainPagesContainer* container = stack->pagesContainer();
  QWidget* shown = container->getPage();
  ClickableLabel* newSetButton = container->header()->functionButton();

  leavePageHook();

  if (shown == nullptr) return;
  if (shown == drivesMenu || (home && shown == filesysPage)) {
    // The device console serves these pages only.
    filesysDisconnect(true);
  } else if (shown == tempDashboardPage) {
    static_cast<DashboardViewer*>(shown)->leaveDash();
    container->removePage(shown);
    shown->deleteLater();
    tempDashboardPage = nullptr;
  } else if (shown == tempParamPage) {
    auto* page = static_cast<ParamViewer*>(shown);
    page->leaveParam();
    // Edited values of the set are saved or discarded on the menu below.
    if (page->isEditable() && paramMenuPage != nullptr) paramMenuPage->progLayout()->okcancSetVisible(true);
    container->removePage(shown);
    shown->deleteLater();
    tempParamPage = nullptr;
  } else if (shown == setList) {
    newSetButton->setVisible(false);
  } else if (shown == modeSelPage) {
    static_cast<ModeSelViewer*>(shown)->leaveModeSel(false);
    container->removePage(shown);
    delete shown;
    modeSelPage = nullptr;
  } else if (shown == setNoPage) {
    if (modeSelPage != nullptr) static_cast<ModeSelViewer*>(modeSelPage)->leaveModeSel(true);
    container->removePage(shown);
    delete shown;
    setNoPage = nullptr;
    if (home && modeSelPage != nullptr) {
      static_cast<ModeSelViewer*>(modeSelPage)->leaveModeSel(false);
      container->removePage(modeSelPage);
      delete modeSelPage;
      modeSelPage = nullptr;
    }
  } else if (shown == ethDevicesList || shown == ipAddrSelList) {
    newSetButton->setVisible(false);
  } else if (shown == ipModeList && !container->header()->homeButton()->isClickEnabled()) {
    // The device page below holds unconfirmed edits: Back stays disabled there.
    if (ethDevicePage != nullptr) emit ethDevicePage->enablingBackSIGN(false);
  }
}

QWidget* r7zzDirector::pageChanged(guMainStack* stack) {
  guPlainPagesContainer* container = stack->pagesContainer();
  QWidget* page = container->getPage();
  QWidget* previous = lastShownPage;
  lastShownPage = page;
  ClickableLabel* newSetButton = container->header()->functionButton();

  if (!updatePageAccess()) {
    // Go back once. A page reached by that step back is kept even when the
    // hook refuses it too, and the home page is never left this way: going
    // back from a page without history would refuse the same page for ever.
    if (accessRefusals == 0 && page != nullptr && page != mainMenu) {
      ++accessRefusals;
      QWidget* result = Back();
      --accessRefusals;
      return result;
    }
  }

  if (page != nullptr && page != mainMenu && previous == mainMenu) {
    // Leaving the home page: its disabled Home and Back become usable.
    headerHomeBackClickable(true);
  }

  if (page == nullptr) return page;
  if (page == mainMenu) {
    headerHomeBackClickable(false);
    if (loadMode) container->titleTextUpdate(targetFile);
  } else if (page == setList) {
    if (connected || loadMode) {
      setEntries.clear();
      setList->clear();
      fillSetMenu(setList, setEntries);
      newSetButton->setVisible(isNewSetAllowed());
    }
  } else if (page == tempParamPage) {
    static_cast<ParamViewer*>(page)->enterParam();
  } else if (page == dashboardsList) {
    if (connected) fillDashboardMenu();
  } else if (page == ethDevicesList || page == ipAddrSelList) {
    // The function button becomes the refresh of the device discovery.
    disconnect(newSetButton, SIGNAL(clicked()), nullptr, nullptr);
    connect(newSetButton, SIGNAL(clicked()), this, SLOT(FnButtonClick()));
    newSetButton->setVisible(true);
    menuDeviceScanOutcomeShow(*this);
  }
  return page;
}
