// Settings grid, options list, dashboard options and the connection
// parameters menu of the controller. Which rows may be used follows the
// connection state, the offline data and the user level; every slot checks
// the same condition again when a row is chosen and ignores it silently
// when it does not hold.
#include "gugridmenu.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"
#include "r7zzuserlevel.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Rows of the options list.
enum OptionRowE {
  optLanguage = 0,
  optConnParams = 1,
  optClientSettings = 2,
  optUnits = 3,
  optIoProg = 4,
  optDashboards = 5,
  optLogging = 6,
};

// Grid cell picture shown while the cell cannot be used.
QPixmap gridCellPixmap(const char* file, int width, int height) {
  const QSize size(WidgetStyles::rescaled(width), WidgetStyles::rescaled(height));
  return WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/menu/") + QLatin1String(file), size,
                                       WidgetStyles::getPrimaryColor(), false, size, 100);
}

// Low byte of "link/connMode": 0 serial COM port, 1 Ethernet; missing reads 0.
int connModeSetting() { return menuSettingRead(QStringLiteral("link/connMode")).toInt() & 0xFF; }

}  // namespace

// Settings rebuilds two cells each time it is shown. The cell with hwprogramming.svg can be used
// with a device connected or with offline data loaded (loadMode). The test-bit cell needs a
// connection, and TestBit checks that condition again. The pixmap is the picture a cell shows
// while it cannot be used.
void r7zzDirector::Settings() {
  if (!settingsGrid) return;
  settingsGrid->enableContent(0, 1, gridCellPixmap("hwprogramming.svg", 62, 61), connected || loadMode);
  settingsGrid->enableContent(1, 1, gridCellPixmap("testbit.svg", 91, 61), connected);
  // pageChanged disables Home and Back on the main menu, so they are made clickable here before
  // the grid is shown.
  headerHomeBackClickable(true);
  showPage(settingsGrid, true);
}

void r7zzDirector::Options() {
  if (!optionsMenu) return;
  // The list is cleared and refilled on every opening, so the logging row follows the current user
  // level and the read-only marks follow the current connection state.
  optionsMenu->clear();
  const QString none;
  optionsMenu->addRow(QStringLiteral("XT_LANGUAGE"), none, false);
  optionsMenu->addRow(QStringLiteral("XT_CONNECTION_PARAMETERS"), none, false);
  optionsMenu->addRow(QStringLiteral("XT_CLIENTSETTINGS"), none, false);
  optionsMenu->addRow(QStringLiteral("XT_UNITS"), none, false);
  optionsMenu->addRow(QStringLiteral("XT_IO_PROG"), none, false);
  optionsMenu->addRow(QStringLiteral("XT_DASHBOARDS"), none, false);
  // The logging row is added last and only above OEM level, so rows 0 to 5 keep the same numbers
  // as OptionRowE for every level.
  if (userLevelGet() > userLevelOem) optionsMenu->addRow(QStringLiteral("XT_LOGGING_BALANCING"), none, false);
  const bool deviceData = connected || loadMode;
  // While connected, the connection parameters cannot be changed. Units and I/O programming need
  // device data, from a connection or from loadMode. For example, with connected false and
  // loadMode true, all three rows are usable.
  optionsMenu->setReadOnly(optConnParams, connected);
  optionsMenu->setReadOnly(optUnits, !deviceData);
  optionsMenu->setReadOnly(optIoProg, !deviceData);
  showPage(optionsMenu, true);
}

void r7zzDirector::selOption(const QModelIndex& index) {
  if (!index.isValid()) return;
  // Each case checks again the condition that Options used for the row's read-only mark, because
  // the state may have changed since the list was built. A row chosen while its condition fails
  // does nothing.
  const bool deviceData = connected || loadMode;
  switch (index.row()) {
    case optLanguage:
      if (languageList) showPage(languageList, true);
      return;
    case optConnParams:
      if (!connected && connParamsMenu) showPage(connParamsMenu, true);
      return;
    case optClientSettings:
      menuOpenParamPage(*this, QStringLiteral("XT_CLIENTSETTINGS"), QStringLiteral("XT_CLIENTSETTINGS"), true);
      return;
    case optUnits:
      if (deviceData) menuOpenParamPage(*this, QStringLiteral("XT_UNITS"), QStringLiteral("XT_UNITS"), true);
      return;
    case optIoProg:
      if (deviceData) menuOpenParamPage(*this, QStringLiteral("XT_IO_PROG"), QStringLiteral("XT_IO_PROG"), true);
      return;
    case optDashboards:
      if (!viewOptionsMenu) return;
      // The dashboards submenu is rebuilt on every opening. Row 0 is read-only without a
      // connection, and selOptViews checks that again.
      viewOptionsMenu->clear();
      viewOptionsMenu->addRow(QStringLiteral("XT_GRAP_DASHBOARD"), QString(), false);
      viewOptionsMenu->addRow(QStringLiteral("XT_BALP_DASHBOARD"), QString(), false);
      viewOptionsMenu->setReadOnly(0, !connected);
      showPage(viewOptionsMenu, true);
      return;
    case optLogging:
      // The level is checked again because this row exists only for levels above OEM.
      if (userLevelGet() > userLevelOem)
        menuOpenParamPage(*this, QStringLiteral("XT_LOGGING_BALANCING"), QStringLiteral("XT_LOGGING_BALANCING"),
                          true);
      return;
    default:
      return;
  }
}

void r7zzDirector::selOptViews(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (index.row() == 0) {
    if (connected)
      menuOpenParamPage(*this, QStringLiteral("XT_GRAP_DASHBOARD"), QStringLiteral("XT_GRAP_DASHBOARD"), true);
  } else if (index.row() == 1) {
    // Row 1 has no connection check. It asks for the page under the key GrapDashboardViewsParam
    // but registers it under the XT_BALP_DASHBOARD title.
    menuOpenParamPage(*this, QStringLiteral("GrapDashboardViewsParam"), QStringLiteral("XT_BALP_DASHBOARD"), true);
  }
}

void r7zzDirector::connParams(const QModelIndex& index) {
  if (!index.isValid()) return;
  // The mode is read from the settings file each time a row is chosen, and only its low byte
  // counts. A stored 0x101 gives 1, which opens only the Ethernet menu. Values other than 0 and 1
  // open neither the serial nor the Ethernet page.
  const int mode = connModeSetting();
  switch (index.row()) {
    case 0:
      if (connConfPage) showPage(connConfPage, true);
      return;
    case 1:
      if (mode == 0 && comConfPage) showPage(comConfPage, true);
      return;
    case 2:
      if (mode == 1 && ethConfMenu) showPage(ethConfMenu, true);
      return;
    default:
      return;
  }
}
