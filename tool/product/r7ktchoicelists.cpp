// The choice lists of the product controller: the rows of each list and the
// list slots the pages' ...ListMenuSIGN() signals reach.
#include "r7ktchoicelists.h"

#include <QMetaObject>

#include "gumainstack.h"
#include "gumodellistlista.h"
#include "guplainpagescontainer.h"
#include "paramviewer.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktparamdashbalp.h"
#include "r7ktparampage.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

namespace {

// Wraps the literal without translating it, so a row's text is the text id or literal exactly as
// written here.
r7ktChoiceRow row(const char* text, bool marked) { return r7ktChoiceRow{QLatin1String(text), marked}; }

// The hardware type with one head type and without the "no motor" choice.
constexpr int kHwTypeReduced = static_cast<int>(r7ktHwTypeReduced);

// How a list slot shows its list.
enum ShowE {
  Plain,     // the list only
  BackFirst  // the requesting page first frees Back, so that the user can leave the list
};

// Shows a choice list. A null list does nothing at all: Back is not freed and no title changes.
// Otherwise the rows replace the list's contents and the list is shown with history. The title is
// changed only when an id is given, through the controller's translation.
void showList(r7ktDirector& d, guModellistListA* list, const r7ktChoiceRows& rows, ShowE how,
              const char* titleId = nullptr) {
  if (list == nullptr) return;
  if (how == BackFirst) {
    // BackFirst only acts when the current parameter page is a ParamViewer; any other page leaves
    // Back as it is.
    if (auto* page = qobject_cast<ParamViewer*>(d.tempParamPage)) page->backEnable(true);
  }
  r7ktChoiceListFill(list, rows);
  d.showPage(list, true);
  if (titleId != nullptr) {
    if (guPlainPagesContainer* container = menuContainer(d))
      container->titleTextUpdate(r7ktDirector::tr(titleId));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

r7ktChoiceRows r7ktRpmModeRows(std::uint32_t headFlags, std::uint32_t defaultSpeed) {
  // The second row is marked exactly when the page's default speed equals r7ktNoValue. Its text
  // depends on the head flags' low nibble: 0x21 has nibble 1 and gives "XT_RPM_LIMITS"; 0x22 gives
  // "XT_RPM_EXT".
  const bool window = defaultSpeed == r7ktNoValue;
  return {row("XT_RPM_DEFAULT", !window), row((headFlags & 0x0Fu) == 1 ? "XT_RPM_LIMITS" : "XT_RPM_EXT", window)};
}

// For example, filterType 0 or 2 marks the high row, and only 1 marks medium.
r7ktChoiceRows r7ktFilterTypeRows(int filterType) {
  // As the vibration page shows it: 1 medium, any other value high.
  return {row("XT_HIGH_Q_FACTOR", filterType != 1), row("XT_MEDIUM_Q_FACTOR", filterType == 1)};
}

// A value outside 0..2 matches no row, so the list shows with nothing marked.
r7ktChoiceRows r7ktAlgTypeRows(int algType) {
  return {row("XT_NORMAL", algType == 0), row("XT_SLOW", algType == 1), row("XT_FAST", algType == 2)};
}

// Only 4 marks "mm/s", a literal that is not an id; every other unit marks the um row.
r7ktChoiceRows r7ktUnbalUnitRows(int vibUnit) { return {row("XT_UM", vibUnit != 4), row("mm/s", vibUnit == 4)}; }

r7ktChoiceRows r7ktAeUnitRows(int aeUnit) { return {row("XT_LINEAR", aeUnit != 9), row("XT_DECIBEL", aeUnit == 9)}; }

// The band row is added only while the low three bits of flowControl are 0. With flowControl 0x9
// (low bits 1) and headType 0x10 the list has three rows and none is marked.
r7ktChoiceRows r7ktHeadTypeRows(int headType, std::uint32_t flowControl) {
  r7ktChoiceRows rows{row("XT_MINI_CT", headType == 0x20), row("XT_MINI_CT_AE", headType == 0x30),
                      row("XT_MINI_CT_LF", headType == 0x40)};
  if ((flowControl & 0x7u) == 0) rows << row("XT_EXX", headType == 0x10);
  return rows;
}

// With the reduced hardware and motorType 0 there is no "no motor" row, so no row is marked.
r7ktChoiceRows r7ktMotorTypeRows(int motorType, int hwType) {
  r7ktChoiceRows rows{row("XT_ESCAP", motorType == 0x1000), row("XT_FAUL1506", motorType == 0x3000),
                      row("XT_FAUL1016", motorType == 0x2000), row("XT_FAUL1024", motorType == 0x4000)};
  if (hwType != kHwTypeReduced) rows << row("XT_MOTOR_TYPE_NONE", motorType == 0);
  return rows;
}

// Rows follow direction codes 0..3 in order; any other code leaves every row unmarked.
r7ktChoiceRows r7ktGonioRows(int direction) {
  return {row("XT_RPM_CW_GONIO_CW", direction == 0), row("XT_RPM_CCW_GONIO_CW", direction == 1),
          row("XT_RPM_CW_GONIO_CCW", direction == 2), row("XT_RPM_CCW_GONIO_CCW", direction == 3)};
}

// Only the low three bits decide: 0x8 has low bits 0 and marks legacy, 0x9 marks enhanced.
r7ktChoiceRows r7ktFcTypeRows(int fcType) {
  const bool legacy = (fcType & 0x7) == 0;
  return {row("XT_LEGACY", legacy), row("XT_ENHANCED", !legacy)};
}

r7ktChoiceRows r7ktFcBootRows(int fcBoot) { return {row("XT_AUTO", fcBoot != 0x20), row("XT_MANUAL", fcBoot == 0x20)}; }

r7ktChoiceRows r7ktConfigBitRows(int configBit) {
  return {row("XT_LOW_COMM", configBit != 0x990000), row("XT_ACC_CNT", configBit == 0x990000)};
}

// A value that does not convert to unsigned reads as index 0, the first row. The stored value "3"
// marks "1.000 s/div". An index of 5 or more marks no row.
r7ktChoiceRows r7ktTimeBaseRows(const QVariant& stored) {
  bool ok = false;
  unsigned index = stored.toUInt(&ok);
  if (!ok) index = 0;
  static const char* const texts[] = {"0.100 s/div", "0.200 s/div", "0.500 s/div", "1.000 s/div", "2.000 s/div"};
  r7ktChoiceRows rows;
  for (unsigned i = 0; i < 5; ++i) rows << row(texts[i], index == i);
  return rows;
}

// The string decision is left to the dashboard page's own test, so the mark and the page always
// agree.
r7ktChoiceRows r7ktScaleZeroRows(const QVariant& stored) {
  // As the balancing dashboard options page shows it.
  const bool right = r7ktParamDashBalp::zeroAtRight(stored.toString());
  return {row("ST_UP", !right), row("ST_RIGHT", right)};
}

// The percent must match exactly: 110 marks nothing, and the rows are plain numbers, not ids.
r7ktChoiceRows r7ktRescaleRows(int percent) {
  r7ktChoiceRows rows;
  for (int p : {75, 100, 125, 150, 200}) rows << r7ktChoiceRow{QString::number(p), percent == p};
  return rows;
}

// Clearing first keeps rows from an earlier showing of the same list page from piling up.
void r7ktChoiceListFill(guModellistListA* list, const r7ktChoiceRows& rows) {
  if (list == nullptr) return;
  list->clear();
  for (const r7ktChoiceRow& r : rows) list->addRow(r.text, r.marked);
}

// An invalid or non-numeric property converts to 0, the same as a missing page.
int r7ktPageValue(const QObject* page, const char* name) {
  return page != nullptr ? page->property(name).toInt() : 0;
}

// An engine page is rebuilt by a direct call. Any other page gets a synchronous call by name with
// no arguments, and that call returns false when the page has no such slot or invokable method.
bool r7ktPageRebuild(QObject* page) {
  if (page == nullptr) return false;
  if (auto* enginePage = qobject_cast<DeviceParamPage*>(page)) {
    enginePage->r7ktParamSetPage();
    return true;
  }
  return QMetaObject::invokeMethod(page, "r7ktParamSetPage", Qt::DirectConnection);
}

// ---------------------------------------------------------------------------
// List slots
// ---------------------------------------------------------------------------

void r7ktDirector::RPMListMenuView() {
  // The head flags are data item 61 of channel 0.
  const std::uint32_t headFlags = r7ktData(61, r7ktIndex(0));
  const auto defaultSpeed = static_cast<std::uint32_t>(r7ktPageValue(tempParamPage, "defaultSpeed"));
  showList(*this, pRpmModeList, r7ktRpmModeRows(headFlags, defaultSpeed), Plain);
}

void r7ktDirector::VIBListMenuView() {
  showList(*this, pFilterTypeList, r7ktFilterTypeRows(r7ktPageValue(tempParamPage, "filterType")), Plain);
}

void r7ktDirector::ALGListMenuView() {
  showList(*this, pAlgTypeList, r7ktAlgTypeRows(r7ktPageValue(tempParamPage, "algType")), Plain);
}

// When the page has no "gainKind" property the gain list is shown with whatever rows it held
// before.
void r7ktDirector::HW_ListMenuView() {
  // Filled afresh from the page: after a change on it the mark follows.
  if (tempParamPage != nullptr && tempParamPage->property("gainKind").isValid())
    gainListRefill(qobject_cast<ParamViewer*>(tempParamPage));
  if (pGainList != nullptr) showPage(pGainList, true);
}

void r7ktDirector::UnitVibListMenuView() {
  showList(*this, pUnbalUnitList, r7ktUnbalUnitRows(r7ktPageValue(tempParamPage, "vibUnit")), BackFirst);
}

void r7ktDirector::UnitAeListMenuView() {
  showList(*this, pAeUnitList, r7ktAeUnitRows(r7ktPageValue(tempParamPage, "aeUnit")), BackFirst);
}

void r7ktDirector::HeadTypeListMenuView() {
  const r7ktChoiceRows rows = r7ktHeadTypeRows(r7ktPageValue(tempParamPage, "headType"), r7ktStat(72));
  showList(*this, pHeadTypeList, rows, BackFirst);
}

void r7ktDirector::HeadMotorListMenuView() {
  showList(*this, pMotorTypeList, r7ktMotorTypeRows(r7ktPageValue(tempParamPage, "motorType"), iHwType), BackFirst);
}

void r7ktDirector::HeadGonioListMenuView() {
  // The hardware-programming goniometer page: outside manual mode the list
  // closes again (updatePageAccess).
  iGonioFromHead = 1;
  showList(*this, pGonioList, r7ktGonioRows(r7ktPageValue(tempParamPage, "gonioDir")), BackFirst);
}

void r7ktDirector::ALGGonioListMenuView() {
  iGonioFromHead = 0;
  showList(*this, pGonioList, r7ktGonioRows(r7ktPageValue(tempParamPage, "gonioDir")), BackFirst);
}

void r7ktDirector::AlgoParamListMenuView() {
  auto* selector = qobject_cast<ParamViewer*>(tempParamPage);
  // Back is freed before the algorithm page is checked, so it stays freed even when that page is
  // missing.
  if (selector != nullptr) selector->backEnable(true);
  if (pAlgParamPage == nullptr) return;
  // The parameters of the chosen speed class, editable from SERVICE USER
  // on; edits made there belong to the selector's pending edit.
  pAlgParamPage->setEditableFlag(selector != nullptr && selector->isEditable());
  // Runs synchronously, so the page holds the chosen speed class's parameters before showPage
  // makes it visible.
  QMetaObject::invokeMethod(pAlgParamPage, "r7ktParamSetPage", Qt::DirectConnection,
                            Q_ARG(bool, userLevelGet() > userLevelOem),
                            Q_ARG(int, r7ktPageValue(selector, "speedClass")));
  showPage(pAlgParamPage, true);
}

void r7ktDirector::IOFcListMenuView() {
  showList(*this, pFcTypeList, r7ktFcTypeRows(r7ktPageValue(tempParamPage, "fcType")), BackFirst);
}

void r7ktDirector::BootFcListMenuView() {
  showList(*this, pFcBootList, r7ktFcBootRows(r7ktPageValue(tempParamPage, "fcBoot")), BackFirst);
}

void r7ktDirector::IOBitListMenuView() {
  showList(*this, pConfigBitList, r7ktConfigBitRows(r7ktPageValue(tempParamPage, "configBit")), BackFirst);
}

void r7ktDirector::TBaseListMenuView() {
  // The time base comes from the settings file, not from a page, so Back is left alone here.
  showList(*this, pTimeBaseList, r7ktTimeBaseRows(menuSettingRead(QStringLiteral("grap/tbaseAE1"))), Plain,
           "ST_TIMEBASE");
}

void r7ktDirector::GonioZeroPosListMenuView() {
  showList(*this, pScaleZeroList, r7ktScaleZeroRows(menuSettingRead(QStringLiteral("balp/goniozero"))), Plain,
           "ST_SCALE_ZERO_POSITION");
}

void r7ktDirector::RescaleListMenuView() {
  // The mark follows the rescale percent in force as rescalePercentGet reports it.
  showList(*this, pResizeList, r7ktRescaleRows(rescalePercentGet()), Plain, "ST_RESIZE");
}
