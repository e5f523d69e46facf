// The rows of the product's menus: which dashboards and parameter pages the
// connected device has, and which of them may be chosen in its present
// state. The generic controller owns the menu pages and asks for the rows
// through the hooks; a row's title id is the key the page factories get.
#include <QColor>
#include <QSize>

#include "gumodeldlista.h"
#include "gumodelmlista.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktheadflags.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

bool manualMode() { return r7ktDevice().devStateGet(0) == r7ktDevStateManual; }

// One menu row and its key, kept in step: row n of the page is entry n.
void addKeyRow(guModelDListA* page, QList<ParamMenuEntry>& entries, const char* titleId, bool disabled) {
  if (page != nullptr) page->addRow(QLatin1String(titleId), QString(), disabled);
  entries << ParamMenuEntry{QByteArray(titleId)};
}

// An icon of the set list, tinted like the text beside it.
QPixmap setIcon(const char* file, int width, int height, bool enabled) {
  const int p = WidgetStyles::getRescalePercent();
  const QSize size(WidgetStyles::calculateRescaledValue(width, p), WidgetStyles::calculateRescaledValue(height, p));
  const QSize frame(WidgetStyles::calculateRescaledValue(66, p), WidgetStyles::calculateRescaledValue(62, p));
  return WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/controls/") + QLatin1String(file), size,
                                       WidgetStyles::getOnBackgroundColor(), enabled, frame, 100);
}

}  // namespace

void r7ktDirector::fillDashboardMenu() {
  const bool notManual = !manualMode();
  r7ktDevice().request(19);
  const r7ktHeadFlags flags = r7ktHeadFlags::read();
  const std::uint32_t dataVersion = r7ktStat(94);

  dashboardEntries.clear();
  if (dashboardsList != nullptr) dashboardsList->clear();
  auto add = [this](const char* titleId, const char* form, const char* className, bool disabled) {
    DashboardMenuEntry e;
    e.className = QLatin1String(className);
    e.titleId = titleId;
    e.formFile = form;
    e.disabled = disabled;
    dashboardEntries << e;
  };

  const bool full = iHwType != static_cast<int>(r7ktHwTypeReduced);
  // Acoustic emission needs the head and its sensor; the cycle dashboards
  // need the head and the device in manual mode.
  const bool aeOff = flags.lo != 1 || !flags.acousticEmission();
  const bool cycleOff = flags.lo != 1 || notManual;
  const std::uint32_t setIndex = r7ktIndex(0, 0, r7ktStat(59));

  add("XT_SURV_DASHBOARD", "wb_surv.ui", "r7ktDashSurv", false);
  add("XT_SPEC_DASHBOARD", "wb_spec.ui", "r7ktDashSpec", false);
  std::uint32_t defaultSpeed = r7ktNoValue;
  if (full) {
    add("XT_AE_DASHBOARD", "wb_ae.ui", "r7ktDashAe", aeOff);
    const std::uint32_t gain = r7ktData(62, setIndex);
    if (dataVersion > 2) add("XT_ZEROING", "wb_zero.ui", "r7ktDashZero", (gain & 0xF00u) == 0 || aeOff);
    add("XT_GRAP_DASHBOARD", "wb_grap.ui", "r7ktDashGrap", aeOff);
    defaultSpeed = r7ktData(68, setIndex);
  }
  add("XT_BALA_DASHBOARD", "wb_bala.ui", "r7ktDashBala", cycleOff);
  add("XT_BALM_DASHBOARD", "wb_balm.ui", "r7ktDashBalm", cycleOff);
  if (full) {
    // The trial-weight procedure runs in the limits mode only (no default speed).
    add("XT_BALP_DASHBOARD", "wb_balp.ui", "r7ktDashBalp",
        defaultSpeed != r7ktNoValue || notManual || (flags.hi == 1 && flags.lo == 1));
    add("XT_HOME_DASHBOARD", "wb_home.ui", "r7ktDashHome", cycleOff || !flags.homing());
  }
  add("XT_CURR_DASHBOARD", "wb_curr.ui", "r7ktDashCurr", cycleOff);
  if (full) {
    add("XT_VOLT_DASHBOARD", "wb_volt.ui", "r7ktDashVolt", cycleOff);
    if (flags.hi != 1) add("XT_TEMP_DASHBOARD", "wb_temp.ui", "r7ktDashTemp", cycleOff);
  }

  if (dashboardsList == nullptr) return;
  for (const DashboardMenuEntry& e : dashboardEntries)
    dashboardsList->addRow(QString::fromUtf8(e.titleId), QString(), e.disabled);
}

int r7ktDirector::fillSetMenu(guModelMListA* page, QList<SetMenuEntry>& entries) {
  r7ktDevice().request(19);
  int count = 0;
  for (std::uint32_t s = 0; s < 8; ++s) {
    const std::uint32_t exists = r7ktData(87, r7ktIndex(0, 0, s));
    bSetExists[s] = static_cast<std::uint8_t>(exists & 0xFFu);
    if (exists != 0) ++count;
  }
  // The last set cannot be deleted, and a ninth cannot be made; neither
  // outside manual mode.
  const bool deleteBlocked = !manualMode() || count <= 1;
  const bool copyAllowed = manualMode() && count != 8;
  const int currentSet = r7ktStatusByte0() & 0x0F;

  const QList<QPixmap> iconsOn{setIcon("delete.svg", 29, 36, true), setIcon("copy.svg", 30, 40, true)};
  const QList<QPixmap> iconsOff{setIcon("delete.svg", 29, 36, false), setIcon("copy.svg", 30, 40, false)};
  for (int s = 0; s < 8; ++s) {
    if (bSetExists[s] == 0) continue;
    // The set in use is never deleted.
    const bool deleteAllowed = !deleteBlocked && s != currentSet;
    SetMenuEntry e;
    e.flag = static_cast<std::uint8_t>(s);
    e.deletable = deleteAllowed;
    e.copyable = copyAllowed;
    entries << e;
    if (page != nullptr) page->addRow(iconsOn, iconsOff, {deleteAllowed, copyAllowed}, QString::number(s + 1));
  }
  return static_cast<int>(r7ktStat(88));
}

int r7ktDirector::fillParamMenu(guModelDListA* page, int iSet, int /*reserved*/) {
  iParamSet = iSet;
  // The server programs the set whose menu is open.
  r7ktDevice().command(16, r7ktIndex(static_cast<std::uint32_t>(iSet)), 0, 0, 0);
  r7ktDevice().request(19);
  const r7ktHeadFlags flags = r7ktHeadFlags::read();
  for (const char* id : {"XT_RPM", "XT_ACCEL", "XT_WB_BALANCING", "XT_ALG_SETUP"})
    addKeyRow(page, paramEntries, id, false);
  if (iHwType != static_cast<int>(r7ktHwTypeReduced) && flags.acousticEmission()) {
    for (const char* id : {"XT_GAP", "XT_CRASH", "XT_GAIN"}) addKeyRow(page, paramEntries, id, flags.lo != 1);
  }
  iHwProgMenu = 0;
  return 0;
}

void r7ktDirector::fillHwProgMenu(guModelDListA* page, QList<ParamMenuEntry>& entries) {
  for (const char* id : {"XT_HEAD_SETUP", "XT_ALG_SETUP", "XT_ACC_SENS_SETUP", "XT_RPM_SENS_SETUP"})
    addKeyRow(page, entries, id, false);
  iHwProgMenu = 1;
}

void r7ktDirector::fillAlgSetupMenu(guModelDListA* page, QList<const char*>& titles) {
  if (iHwProgMenu != 0) r7ktDevice().request(19);
  const r7ktHeadFlags flags = r7ktHeadFlags::read();
  auto add = [&](const char* id, bool disabled) {
    if (page != nullptr) page->addRow(QLatin1String(id), QString(), disabled);
    titles << id;
  };
  add("XT_BALA_DASHBOARD", flags.lo != 1);
  if (iHwType != static_cast<int>(r7ktHwTypeReduced)) add("XT_BALP_DASHBOARD", flags.hi == 1 && flags.lo == 1);
}
