// Construction of the product controller, its device state, and the set
// hooks that act on the device directly (delete, may a new set be made).
#include "r7ktdirector.h"

#include <QMetaObject>
#include <QTableView>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "paramviewer.h"
#include "proglayout.h"
#include "r7ktdevice.h"
#include "r7ktpagemakers.h"
#include "r7kttiming.h"
#include "r7zzmenuutils.h"
#include "r7zzwiring.h"

r7ktDirector::r7ktDirector(QObject* stack, const QString& appTitle, const QPixmap& productLogo,
                           const QString& appName)
    : r7zzDirector(stack, appTitle, productLogo, appName) {
  qAlgSetupTitles.clear();
  resetDeviceState();
  if (mainStack != nullptr) buildDirectorModels();
}

r7ktDirector::~r7ktDirector() { qAlgSetupTitles.clear(); }

bool r7ktDirector::linkToSlot(const QObject* sender, const char* signal, const char* slot,
                              Qt::ConnectionType type) {
  return r7zzConnectByName(sender, signal, this, slot, type);
}

guModellistListA* r7ktDirector::choiceList(const char* titleId) {
  auto* list = new guModellistListA(mainStack);
  const QString title = QLatin1String(titleId);
  mainStack->pagesContainer()->addPage(list, title, title);
  return list;
}

void r7ktDirector::buildDirectorModels() {
  guPlainPagesContainer* container = mainStack->pagesContainer();

  pRpmModeList = choiceList("XT_RPM_MODE");
  pFilterTypeList = choiceList("XT_FILTER_TYPE");
  pAlgTypeList = choiceList("XT_ALG_TYPE");
  pGainList = choiceList("XT_GAIN");
  pHeadTypeList = choiceList("XT_RXTX_GROUP");
  pMotorTypeList = choiceList("XT_MOTOR_TYPE");
  pGonioList = choiceList("XT_WEIGHTS_WHEEL_GONIOMETER");

  // The algorithm-parameter page starts editing when it is made while a
  // page is being edited (on the home page Back is not clickable).
  r7ktParamArgs args;
  args.editing = !container->header()->backButton()->isClickEnabled();
  pAlgParamPage = r7ktParamPageMake(QStringLiteral("r7ktParamAlgParam"), args);
  if (pAlgParamPage != nullptr) container->addPage(pAlgParamPage, QString(), QStringLiteral("XT_ALG_SETUP"));

  pUnbalUnitList = choiceList("XT_UNBAL");
  pAeUnitList = choiceList("XT_AE");
  pFcTypeList = choiceList("XT_FC_TYPE");
  pFcBootList = choiceList("XT_FC_BOOT");
  pConfigBitList = choiceList("XT_CONFIG_BIT");
  pTimeBaseList = choiceList("XT_TIMEBASE");
  pScaleZeroList = choiceList("XT_SCALE_ZERO_POSITION");
  pResizeList = choiceList("XT_RESIZE");

  pSummaryList = new guModelDListA(mainStack, false, nullptr);
  container->addPage(pSummaryList, QStringLiteral("XT_SUMMARY_PAGE_BALANCING"),
                     QStringLiteral("XT_SUMMARY_PAGE_BALANCING"));
  linkToSlot(pSummaryList->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)),
             SLOT(BalPSummaryViewMenuView(QModelIndex)));

  pSummaryView = new guModelOptionsListA(mainStack);
  container->addPage(pSummaryView, QStringLiteral("XT_SUMMARY_PAGE_BALANCING"),
                     QStringLiteral("XT_SUMMARY_PAGE_BALANCING"));
}

void r7ktDirector::resetDeviceState() {
  iLastCurrentSet = 0;
  iHwType = 0;
  iActFrame = 0;
  uActTick = 0;
  iGonioFromHead = 0;
  iHwProgMenu = 0;
  for (AlarmTableEntry& e : sAlarm) e = AlarmTableEntry{};
  for (int& angle : iWeightAng) angle = -1;
  resetHeaderState();
}

bool r7ktDirector::isNewSetAllowed() {
  int count = 0;
  for (std::uint32_t s = 0; s < 8; ++s)
    if (r7ktData(87, r7ktIndex(0, 0, s)) != 0) ++count;
  return r7ktDevice().devStateGet(0) == r7ktDevStateManual && count != 8;
}

void r7ktDirector::deleteSet(int iSet) {
  r7ktDeviceI& device = r7ktDevice();
  const std::uint32_t set = static_cast<std::uint32_t>(iSet) & 0xFFu;
  // A command that never reached the server changes nothing on the device.
  if (device.command(14, r7ktIndex(set), 0, 0, 0) == R7ZZSRVI_NOT_QUEUED) return;
  // The set list is read again afterwards: wait until the device's data
  // show the set gone (or the limit has passed). The data-available flag
  // alone does not tell it: it still stands from the data read before the
  // delete, and the device reports its set flags again only a few
  // exchanges later.
  const std::uint32_t start = device.msTick();
  while (r7ktElapsedMs(start) < r7kt::kDeleteSetWaitMs) {
    if (r7ktStat(109) != 0) {
      device.request(19);
      if (r7ktData(87, r7ktIndex(0, 0, set)) == 0) return;
    }
    device.sleepMs(r7kt::kStatusPollMs);
  }
}

bool r7ktDirector::editing() const {
  guPlainBar* header = menuHeader(*this);
  return header != nullptr && !header->backButton()->isClickEnabled();
}
