// The page factories of the product controller: a dashboard by class name,
// a parameter page by title id (with the gates that decide whether the
// device has it), the algorithm-setup list, and what happens when a page is
// left or shown. The pages themselves come from the tables of
// r7ktpagemakers.cpp; the choice lists they ask for are the controller's.
#include <QMetaObject>
#include <QTableView>
#include <QVariant>

#include "clickablelabel.h"
#include "dashbviewer.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "paramviewer.h"
#include "proglayout.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktheadflags.h"
#include "r7ktpagemakers.h"
#include "r7zzmenuutils.h"
#include "r7zzuserlevel.h"
#include "r7zzwiring.h"

namespace {

const char* const kDashboardClasses[] = {"r7ktDashBalm", "r7ktDashBalp", "r7ktDashBala", "r7ktDashSurv",
                                         "r7ktDashAe",   "r7ktDashZero", "r7ktDashGrap", "r7ktDashSpec",
                                         "r7ktDashHome", "r7ktDashCurr", "r7ktDashVolt", "r7ktDashTemp"};

// A touch on a choice list goes straight to the page that asked for it.
void listToPage(guModellistListA* list, QObject* page, const char* slot) {
  if (list == nullptr || page == nullptr) return;
  r7zzConnectByName(list->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)), page, slot);
}

// A value the controller reads from a page it made (0 when the page has
// no such property).
int pageValue(QObject* page, const char* name) { return page != nullptr ? page->property(name).toInt() : 0; }

// Shows the page's OK/Cancel bar and keeps the header's Back disabled: the
// page holds changes that are neither saved nor discarded.
void keepEditing(ParamViewer* page) {
  if (page == nullptr || !page->isEditable()) return;
  if (page->listLayout != nullptr) page->listLayout->okcancSetVisible(true);
  page->backEnable(false);
}

}  // namespace

DashboardViewer* r7ktDirector::createDashboard(const QString& className) {
  bool known = false;
  for (const char* c : kDashboardClasses) known = known || className == QLatin1String(c);
  if (!known) return nullptr;

  r7ktDashArgs args;
  if (className == QLatin1String("r7ktDashBalp")) args.showPhase = userLevelGet() >= userLevelService;
  if (className == QLatin1String("r7ktDashZero")) {
    const std::uint32_t currentSet = r7ktStatusByte0() & 0x0Fu;
    args.zeroValue = r7ktData(121, r7ktIndex(0, 0, currentSet));
  }
  DashboardViewer* page = r7ktDashboardMake(className, args);
  if (page == nullptr) return nullptr;

  if (className == QLatin1String("r7ktDashBalp")) {
    linkToSlot(page, SIGNAL(summaryBtnClickedSIGN(unsigned int, BalpSummaryT*)),
               SLOT(BalPSummaryListMenuView(unsigned int, BalpSummaryT*)));
    linkToSlot(page, SIGNAL(summaryRefreshSIGN(unsigned int, BalpSummaryT*)),
               SLOT(BalPSummaryListMenuRefresh(unsigned int, BalpSummaryT*)));
  } else if (className == QLatin1String("r7ktDashGrap")) {
    linkToSlot(page, SIGNAL(TBaseLabelClickedSIGN()), SLOT(TBaseListMenuView()));
    listToPage(pTimeBaseList, page, SLOT(TBaseListMenuChange(QModelIndex)));
  }
  return page;
}

ParamViewer* r7ktDirector::createParamPage(const QString& key) {
  const bool isEditing = editing();
  // A page opened while nothing is being edited starts from the device's
  // values; one opened during an edit shows the edited values.
  if (!isEditing) r7ktDevice().request(19);
  const r7ktHeadFlags flags = r7ktHeadFlags::read();
  const int level = userLevelGet();
  const bool notEndUser = userLevelName != ::userLevelName(userLevelEnd);
  const bool haveData = connected || loadMode;

  r7ktParamArgs a;
  a.editing = isEditing;
  a.set = iParamSet;
  ParamViewer* page = nullptr;
  auto okCancel = [this, &page](const char* okSlot, const char* cancelSlot) {
    if (page == nullptr || page->listLayout == nullptr) return;
    linkToSlot(page->listLayout, SIGNAL(okcancOkClicked()), okSlot);
    linkToSlot(page->listLayout, SIGNAL(okcancCancelClicked()), cancelSlot);
  };
  auto make = [&page, &a](const char* className) {
    page = r7ktParamPageMake(QLatin1String(className), a);
    return page != nullptr;
  };

  if (key == QLatin1String("XT_RPM")) {
    a.clickable = connected;
    if (make("r7ktParamRpm")) {
      listToPage(pRpmModeList, page, SLOT(RPMListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(RPMListMenuSIGN()), SLOT(RPMListMenuView()));
    }
  } else if (key == QLatin1String("XT_ACCEL")) {
    a.clickable = connected;
    make("r7ktParamAcc");
  } else if (key == QLatin1String("XT_WB_BALANCING")) {
    a.clickable = connected;
    if (make("r7ktParamVib")) {
      linkToSlot(page, SIGNAL(VIBListMenuSIGN()), SLOT(VIBListMenuView()));
      listToPage(pFilterTypeList, page, SLOT(VIBListMenuChange(QModelIndex)));
    }
  } else if (key == QLatin1String("XT_GAP") || key == QLatin1String("XT_CRASH")) {
    if (flags.lo == 1) {
      a.clickable = connected;
      a.flag = notEndUser;
      make(key == QLatin1String("XT_GAP") ? "r7ktParamGap" : "r7ktParamCra");
    }
  } else if (key == QLatin1String("XT_GAIN")) {
    a.clickable = connected;
    if (flags.lo == 1 && make("r7ktParam_Hw")) {
      gainListRefill(page);
      listToPage(pGainList, page, SLOT(HW_ListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(HW_ListMenuSIGN()), SLOT(HW_ListMenuView()));
    }
  } else if (key == QLatin1String("XT_UNITS")) {
    if (!haveData) return new ParamViewer(false, 0, nullptr);
    if (make("r7ktParamUnits")) {
      okCancel(SLOT(UnitsParamSave()), SLOT(UnitsParamAbort()));
      listToPage(pUnbalUnitList, page, SLOT(UnitVibListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(UnitVibListMenuSIGN()), SLOT(UnitVibListMenuView()));
      listToPage(pAeUnitList, page, SLOT(UnitAeListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(UnitAeListMenuSIGN()), SLOT(UnitAeListMenuView()));
    }
  } else if (key == QLatin1String("XT_HEAD_SETUP")) {
    a.clickable = level != userLevelEnd;
    if (make("r7ktParamHead")) {
      // The reduced hardware has one head type only: nothing to choose.
      if (iHwType != static_cast<int>(r7ktHwTypeReduced)) {
        listToPage(pHeadTypeList, page, SLOT(HeadTypeListMenuChange(QModelIndex)));
        linkToSlot(page, SIGNAL(HeadTypeListMenuSIGN()), SLOT(HeadTypeListMenuView()));
      }
      listToPage(pMotorTypeList, page, SLOT(HeadMotorListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(HeadMotorListMenuSIGN()), SLOT(HeadMotorListMenuView()));
      okCancel(SLOT(HeadParamSave()), SLOT(HeadParamAbort()));
    }
  } else if (key == QLatin1String("XT_ALG_SETUP")) {
    algSetupListShow();
    return nullptr;
  } else if (key == QLatin1String("XT_ACC_SENS_SETUP") || key == QLatin1String("XT_RPM_SENS_SETUP")) {
    a.flag = key == QLatin1String("XT_ACC_SENS_SETUP");
    a.clickable = level != userLevelEnd;
    if (make("r7ktParamSnsHw")) okCancel(SLOT(SnsHwParamSave()), SLOT(SnsHwParamAbort()));
  } else if (key == QLatin1String("XT_BALA_DASHBOARD")) {
    if (flags.lo != 1) return nullptr;
    if (iHwProgMenu != 0) {
      if (make("r7ktParamAlgHw")) {
        okCancel(SLOT(AlgoParamSave()), SLOT(AlgoParamAbort()));
        linkToSlot(page, SIGNAL(AlgoParamListMenuSIGN()), SLOT(AlgoParamListMenuView()));
        // The algorithm-parameter page lives as long as the controller: one
        // connection to the header serves every visit.
        if (pAlgParamPage != nullptr) {
          if (guPlainBar* header = menuHeader(*this))
            connect(pAlgParamPage, SIGNAL(enablingHomeSIGN(bool)), header, SLOT(setHomeButtonEnabled(bool)),
                    Qt::UniqueConnection);
        }
      }
    } else {
      a.clickable = connected;
      a.kind = 0;
      a.connected = true;
      if (make("r7ktParamAlg")) {
        listToPage(pAlgTypeList, page, SLOT(ALGListMenuChange(QModelIndex)));
        linkToSlot(page, SIGNAL(ALGListMenuSIGN()), SLOT(ALGListMenuView()));
      }
    }
  } else if (key == QLatin1String("XT_BALP_DASHBOARD")) {
    if ((flags.value & 0xFFu) == 0x11u) return nullptr;
    a.kind = 1;
    a.connected = connected;
    a.angles[0] = &iWeightAng[0];
    a.angles[1] = &iWeightAng[2];
    a.angles[2] = &iWeightAng[1];
    a.angles[3] = &iWeightAng[3];
    if (iHwProgMenu != 0) {
      a.clickable = level != userLevelEnd;
      a.set = -1;
      if (make("r7ktParamAlg")) {
        listToPage(pGonioList, page, SLOT(ALGGonioListMenuChange(QModelIndex)));
        linkToSlot(page, SIGNAL(ALGGonioListMenuSIGN()), SLOT(HeadGonioListMenuView()));
        okCancel(SLOT(GonioParamSave()), SLOT(GonioParamAbort()));
      }
    } else {
      a.clickable = connected;
      if (make("r7ktParamAlg")) {
        listToPage(pGonioList, page, SLOT(ALGGonioListMenuChange(QModelIndex)));
        linkToSlot(page, SIGNAL(ALGGonioListMenuSIGN()), SLOT(ALGGonioListMenuView()));
      }
    }
  } else if (key == QLatin1String("GrapDashboardViewsParam")) {
    a.clickable = true;
    if (make("r7ktParamDashBalp")) {
      linkToSlot(page, SIGNAL(GonioZeroPosListMenuSIGN()), SLOT(GonioZeroPosListMenuView()));
      listToPage(pScaleZeroList, page, SLOT(GonioZeroPosListMenuChange(QModelIndex)));
    }
  } else if (key == QLatin1String("XT_IO_PROG")) {
    if (!haveData) return new ParamViewer(false, 0, nullptr);
    a.clickable = level != userLevelEnd;
    if (make("r7ktParamIO")) {
      okCancel(SLOT(IOParamSave()), SLOT(IOParamAbort()));
      linkToSlot(page, SIGNAL(IOFcListMenuSIGN()), SLOT(IOFcListMenuView()));
      listToPage(pFcTypeList, page, SLOT(IOFcListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(BootFcListMenuSIGN()), SLOT(BootFcListMenuView()));
      listToPage(pFcBootList, page, SLOT(BootFcListMenuChange(QModelIndex)));
      linkToSlot(page, SIGNAL(IOBitListMenuSIGN()), SLOT(IOBitListMenuView()));
      listToPage(pConfigBitList, page, SLOT(IOBitListMenuChange(QModelIndex)));
    }
  } else if (key == QLatin1String("XT_GRAP_DASHBOARD")) {
    if (r7ktStat(94) <= 2) return nullptr;
    a.clickable = true;
    if (make("r7ktParamDash")) {
      linkToSlot(page, SIGNAL(TBaseListMenuSIGN()), SLOT(TBaseListMenuView()));
      listToPage(pTimeBaseList, page, SLOT(TBaseListMenuChange(QModelIndex)));
    }
  } else if (key == QLatin1String("XT_TEST_INPUT")) {
    make("r7ktTestBitIn");
  } else if (key == QLatin1String("XT_TEST_OUTPUT")) {
    a.flag = level == userLevelEnd;
    make("r7ktTestBitOut");
  } else if (key == QLatin1String("XT_CLIENTSETTINGS")) {
    a.clickable = true;
    a.editing = false;
    a.parent = mainStack;
    if (make("r7ktParamClient")) {
      linkToSlot(page, SIGNAL(RescaleListMenuSIGN()), SLOT(RescaleListMenuView()));
      listToPage(pResizeList, page, SLOT(RescaleListMenuChange(QModelIndex)));
    }
  } else if (key == QLatin1String("XT_LOGGING_BALANCING")) {
    if (level < userLevelService) return nullptr;
    a.flag = true;
    a.editing = false;
    a.parent = mainStack;
    make("r7ktParamLogBal");
  }
  return page;
}

void r7ktDirector::gainListRefill(ParamViewer* gainPage) {
  if (pGainList == nullptr) return;
  const int kind = pageValue(gainPage, "gainKind");
  const int value = pageValue(gainPage, "gainValue");
  pGainList->clear();
  if (kind == 0x10) {
    pGainList->addRow(QStringLiteral("XT_BAND_1"), value == 1);
    pGainList->addRow(QStringLiteral("XT_BAND_2"), value == 2);
  } else {
    pGainList->addRow(QStringLiteral("XT_LOW"), value == 0x10);
    pGainList->addRow(QStringLiteral("XT_MEDIUM"), value == 0x20);
    pGainList->addRow(QStringLiteral("XT_HIGH"), value == 0x30);
  }
}

void r7ktDirector::algSetupListShow() {
  guPlainPagesContainer* container = menuContainer(*this);
  if (container == nullptr) return;
  // A list still registered (it is normally deleted when left) goes now.
  if (pAlgSetupList != nullptr) menuDiscardPage(*this, pAlgSetupList);
  pAlgSetupList = new guModelDListA(mainStack, iHwProgMenu == 1, nullptr);
  qAlgSetupTitles.clear();
  pAlgSetupList->clear();
  fillAlgSetupMenu(pAlgSetupList, qAlgSetupTitles);
  container->addPage(pAlgSetupList, QStringLiteral("XT_ALG_SETUP"), QStringLiteral("XT_ALG_SETUP"));
  connect(pAlgSetupList->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)), this,
          SLOT(selWBAlgParamByIdx(QModelIndex)));
  showPage(pAlgSetupList, true);
  if (iHwProgMenu == 0) {
    if (guPlainBar* header = menuHeader(*this)) header->homeButton()->setClickEnabled(true);
  }
}

void r7ktDirector::selWBAlgParamByIdx(const QModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  if (row < 0 || row >= qAlgSetupTitles.size()) return;
  const QString titleId = QLatin1String(qAlgSetupTitles.at(row));
  menuOpenParamPage(*this, titleId, titleId, true);
}

void r7ktDirector::leavePageHook() {
  guPlainPagesContainer* container = menuContainer(*this);
  if (container == nullptr) return;
  QWidget* left = container->getPage();
  if (left == nullptr) return;
  auto* paramPage = qobject_cast<ParamViewer*>(tempParamPage);

  if (left == pAlgParamPage) {
    // The page stays for the next visit: its keyboard (if open) closes and
    // it stops watching the device.
    pAlgParamPage->leaveParam();
    // The edits made on the algorithm parameters belong to the page below.
    if (paramPage != nullptr) {
      paramPage->setEditableFlag(pAlgParamPage->isEditable());
      keepEditing(paramPage);
    }
  } else if (left == pUnbalUnitList || left == pAeUnitList || left == pHeadTypeList || left == pMotorTypeList ||
             left == pFcTypeList || left == pFcBootList || left == pConfigBitList) {
    keepEditing(paramPage);
  } else if (left == pGonioList) {
    // Only the hardware-programming goniometer page ends its edit with its
    // own OK/Cancel. A set's goniometer page has none: its edit ends in the
    // set's parameter menu, so locking its Back would leave the user no way
    // out.
    if (iGonioFromHead == 1) keepEditing(paramPage);
  } else if (left == tempDashboardPage) {
    static_cast<DashboardViewer*>(tempDashboardPage)->leaveDash();
  } else if (left == pSummaryList) {
    // The summary's cycle ends with the summary.
    if (tempDashboardPage != nullptr) static_cast<DashboardViewer*>(tempDashboardPage)->leaveDash();
  } else if (left == pAlgSetupList) {
    container->removePage(pAlgSetupList);
    pAlgSetupList->deleteLater();
    pAlgSetupList = nullptr;
    guPlainBar* header = container->header();
    if (iHwProgMenu == 0 && !header->backButton()->isClickEnabled()) header->homeButton()->setClickEnabled(false);
  }
}

bool r7ktDirector::updatePageAccess() {
  guPlainPagesContainer* container = menuContainer(*this);
  if (container == nullptr) return true;
  QWidget* shown = container->getPage();
  if (shown == nullptr) return true;
  auto* paramPage = qobject_cast<ParamViewer*>(tempParamPage);

  if (r7ktDevice().devStateGet(0) != r7ktDevStateManual) {
    // Outside manual mode the device's setup cannot be changed: its choice
    // lists close again at once.
    if (shown == pUnbalUnitList || shown == pAeUnitList || shown == pHeadTypeList || shown == pMotorTypeList ||
        shown == pFcTypeList || shown == pFcBootList || shown == pConfigBitList || shown == pGainList ||
        (shown == pGonioList && iGonioFromHead == 1)) {
      Back();
      return true;
    }
    if (shown == pAlgParamPage && paramPage != nullptr) paramPage->setEditableFlag(false);
  }

  // The container shows a replaced title as it is given: in words.
  if (pAlgParamPage != nullptr && shown == pAlgParamPage) {
    switch (pageValue(paramPage, "speedClass")) {
      case 0: container->titleTextUpdate(tr("XT_NORMAL")); break;
      case 1: container->titleTextUpdate(tr("XT_SLOW")); break;
      case 2: container->titleTextUpdate(tr("XT_FAST")); break;
      default: break;
    }
    pAlgParamPage->enterParam();
    return true;
  }
  if (tempDashboardPage != nullptr && shown == tempDashboardPage)
    return static_cast<DashboardViewer*>(tempDashboardPage)->enterDash();
  if (shown == pGainList) {
    container->titleTextUpdate(pageValue(paramPage, "gainKind") == 0x10 ? tr("XT_BAND") : tr("XT_GAIN"));
    return true;
  }
  if (shown == pSummaryList) {
    // The trial-weight page reads its summary from the device first; it
    // refuses while the device cannot give it.
    bool mayShow = false;
    if (tempDashboardPage == nullptr ||
        !QMetaObject::invokeMethod(tempDashboardPage, "balp_summary_refresh", Qt::DirectConnection,
                                   Q_RETURN_ARG(bool, mayShow)))
      mayShow = false;
    if (!mayShow) Back();
    return true;
  }
  if (shown == backupMenu && backupMenu != nullptr) {
    // The factory reset needs a connected device in manual mode and a user
    // above END USER.
    const bool allowed = connected && userLevelName != ::userLevelName(userLevelEnd) &&
                         r7ktDevice().devStateGet(0) == r7ktDevStateManual;
    backupMenu->setReadOnly(3, !allowed);
    return true;
  }
  return true;
}
