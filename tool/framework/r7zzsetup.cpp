// The menus and pages of the generic tool, built once during the
// controller's construction, and their connections.
#include <QAbstractItemView>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "buttonbar.h"
#include "dbtranslator.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodelb.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "gumodelmlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "plainpage.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzprogress.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// A grid icon: the menu picture tinted in the primary colour, at its design
// size scaled by the user-interface scale.
QPixmap gridIcon(const char* file, int width, int height, int fill) {
  // Width and height both go through the same percent. The one scaled size is passed to
  // getPixmapFromSVG for both of its size arguments.
  const int percent = WidgetStyles::getRescalePercent();
  const QSize size(WidgetStyles::calculateRescaledValue(width, percent),
                   WidgetStyles::calculateRescaledValue(height, percent));
  // The name is appended to the menu-image resource prefix, so file must be a bare name such as
  // "maindash.svg" that lies in that resource folder.
  return WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/menu/") + QLatin1String(file), size,
                                       WidgetStyles::getPrimaryColor(), true, size, fill);
}

// List pages give access to their item view through their layout. The clicked connections below
// attach to this view, not to the page widget.
QAbstractItemView* viewOf(guListPage* page) { return page->progLayout()->viewPtr(); }

}  // namespace

// Each page is created with mainStack as parent and registered with the container under two text
// keys. Where the page has a view, its clicked signal is wired to a slot of this controller, which
// receives the clicked row as a QModelIndex.
void r7zzDirector::setupMenusAndPages(DBTranslator& localTranslator) {
  // The header is kept so that the Ethernet device page can enable and disable its home and back
  // buttons.
  guPlainPagesContainer* container = mainStack->pagesContainer();
  guPlainBar* header = container->header();
  // This one empty string is the second text of every addRow below that has none.
  const QString empty;

  // Link settings shown by the connection pages, as they stand at start-up.
  const QString settingsPath = settingsFilePath();
  // These zeros also hold when a key is missing, because toInt on a missing value gives 0. That
  // means connection mode 0 (serial port) and the normal time-out.
  int connMode = 0;
  int connTimeOut = 0;
  QString portText;
  QString baudText;
  QString currentLanguage;
  {
    SettingsXml settings(settingsPath);
    // Masking keeps only the low byte, so a stored 257 reads as mode 1. Both values therefore lie
    // in 0..255.
    connMode = settings.value(QStringLiteral("link/connMode")).toInt() & 0xFF;
    connTimeOut = settings.value(QStringLiteral("link/connTimeOut")).toInt() & 0xFF;
    portText = settings.value(QStringLiteral("link/communicationPort")).toString();
    // An empty port or rate falls back to the same values that settingsDefaults writes, so the
    // serial page never shows a blank field.
    if (portText.isEmpty()) portText = QStringLiteral("1");
    baudText = settings.value(QStringLiteral("link/baudRate")).toString();
    if (baudText.isEmpty()) baudText = QStringLiteral("115200");
    currentLanguage = settings.value(QStringLiteral("locale/language")).toString();
  }

  // 1. Main menu, the home page.
  mainMenu = new guGridMenu(makerLogo, productLogo, mainStack);
  // Grid cells are addressed by row and column. addContent returns the clickable cell, whose
  // clicked signal opens the section.
  container->addPage(mainMenu, QStringLiteral("XT_HOME"), QStringLiteral("XT_HOME"));
  connect(mainMenu->addContent(0, 0, QStringLiteral("XT_DASHBOARDS"), gridIcon("maindash.svg", 104, 96, 100)),
          SIGNAL(clicked()), this, SLOT(Dashboards()));
  connect(mainMenu->addContent(0, 1, QStringLiteral("XT_PROGRAMMING"), gridIcon("mainprog.svg", 94, 94, 100)),
          SIGNAL(clicked()), this, SLOT(Programming()));
  connect(mainMenu->addContent(0, 2, QStringLiteral("XT_SETTOPT"), gridIcon("mainsett.svg", 104, 88, 100)),
          SIGNAL(clicked()), this, SLOT(Settings()));

  // 2. Dashboards list (rows from the hook fillDashboardMenu).
  dashboardsList = new guModelDListA(mainStack, false, nullptr);
  container->addPage(dashboardsList, QStringLiteral("XT_DASHBOARDS"), QStringLiteral("XT_DASHBLIST"));
  connect(viewOf(dashboardsList), SIGNAL(clicked(QModelIndex)), this, SLOT(selDashByIdx(QModelIndex)));

  // 3. Parameter-set list.
  setList = new guModelMListA(mainStack);
  container->addPage(setList, QStringLiteral("XT_PROGRAMMING"), QStringLiteral("XT_SETPAGE"));
  connect(setList->view(), SIGNAL(clicked(QModelIndex)), this, SLOT(selSetByIdx(QModelIndex)));

  // 4. Settings grid.
  settingsGrid = new guGridMenu(makerLogo, productLogo, mainStack);
  container->addPage(settingsGrid, QStringLiteral("XT_SETTOPT"), QStringLiteral("XT_OPTANDUTILITY"));
  connect(settingsGrid->addContent(0, 0, QStringLiteral("XT_OPTIONS"), gridIcon("generaloptions.svg", 90, 85, 95)),
          SIGNAL(clicked()), this, SLOT(Options()));
  connect(settingsGrid->addContent(0, 1, QStringLiteral("XT_HWPROG"), gridIcon("hwprogramming.svg", 88, 94, 95)),
          SIGNAL(clicked()), this, SLOT(HwProg()));
  connect(settingsGrid->addContent(0, 2, QStringLiteral("XT_INFOUPDATE"), gridIcon("update.svg", 62, 58, 100)),
          SIGNAL(clicked()), this, SLOT(InfoUpdate()));
  connect(settingsGrid->addContent(1, 0, QStringLiteral("XT_USER"), gridIcon("accounts.svg", 92, 88, 95)),
          SIGNAL(clicked()), this, SLOT(Users()));
  connect(settingsGrid->addContent(1, 1, QStringLiteral("XT_TESTBIT"), gridIcon("testbit.svg", 91, 45, 100)),
          SIGNAL(clicked()), this, SLOT(TestBit()));
  connect(settingsGrid->addContent(1, 2, QStringLiteral("XT_BPKRES"), gridIcon("backupandrestore.svg", 102, 92, 75)),
          SIGNAL(clicked()), this, SLOT(BackupRestore()));

  // 5. Options menu (rows from Options).
  optionsMenu = new guModelDListA(mainStack, false, nullptr);
  container->addPage(optionsMenu, QStringLiteral("XT_OPTIONS"), QStringLiteral("XT_OPTIONS"));
  connect(viewOf(optionsMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selOption(QModelIndex)));

  // 6. View-options menu.
  viewOptionsMenu = new guModelDListA(mainStack, false, nullptr);
  // This menu is registered under the same XT_DASHBOARDS keys as the dashboards list.
  container->addPage(viewOptionsMenu, QStringLiteral("XT_DASHBOARDS"), QStringLiteral("XT_DASHBOARDS"));
  connect(viewOf(viewOptionsMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selOptViews(QModelIndex)));

  // 7. Language list: one row per language, named in its own language.
  languageList = new guModellistListA(mainStack);
  // Each language file is loaded in turn into the shared localTranslator. Before each load,
  // empty() is called and the path is set again, and after the loop the translator holds the last
  // file loaded, not the current language.
  for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
    localTranslator.empty();
    // The language folder is looked up under the current working directory, so the names found
    // depend on where the program was started.
    localTranslator.setDbLanguagesPath(QDir::currentPath() + QStringLiteral("/") + QStringLiteral("language"));
    localTranslator.loadDBFile(appName, QStringLiteral("hi"), it.value());
    QString name = localTranslator.translate("", "ST_LANGNAME");
    if (name.isEmpty()) name = it.key();  // a file without its own name
    // Only the row whose map key equals the saved locale/language is marked. For example, a saved
    // "eng" marks the row keyed "eng", and a saved value matching no key marks none.
    languageList->addRow(name, it.key() == currentLanguage);
  }
  container->addPage(languageList, QStringLiteral("XT_LANGUAGE"), QStringLiteral("XT_LANGUAGE"));
  connect(viewOf(languageList), SIGNAL(clicked(QModelIndex)), this, SLOT(LangUpdate(QModelIndex)));

  // 8. Connection parameters menu: only the page of the chosen link type opens.
  connParamsMenu = new guModelDListA(mainStack, false, nullptr);
  // These rows are indexes 0, 1 and 2. connParams receives these indexes and setReadOnly below
  // refers to them.
  connParamsMenu->addRow(QStringLiteral("XT_CONNECTION_CONFIGURATION"), empty, false);
  connParamsMenu->addRow(QStringLiteral("XT_COM_CONFIGURATION"), empty, false);
  connParamsMenu->addRow(QStringLiteral("XT_ETHERNET_CONFIGURATION"), empty, false);
  container->addPage(connParamsMenu, QStringLiteral("XT_CONNECTION_PARAMETERS"),
                     QStringLiteral("XT_CONNECTION_PARAMETERS"));
  connect(viewOf(connParamsMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(connParams(QModelIndex)));
  // Row 1 (serial) is usable only in mode 0 and row 2 (Ethernet) only in mode 1. Any other mode,
  // for example 2, locks both rows while row 0 stays open to change the type.
  connParamsMenu->setReadOnly(1, connMode != 0);
  connParamsMenu->setReadOnly(2, connMode != 1);

  // 9. Connection configuration page.
  connConfPage = new guModelOptionsListA(mainStack);
  // Any mode other than 0 shows the Ethernet text here, even one that connTypeList below does not
  // mark.
  connConfPage->addRow(QStringLiteral("ST_CONNECTION_TYPE"), empty,
                       connMode == 0 ? QStringLiteral("ST_COM_PORT") : QStringLiteral("ST_ETHERNET_PORT"), 1);
  // A time-out of 2 or more shows the slow text here but marks no row of connTimeOutList, which
  // only marks values 0 and 1.
  connConfPage->addRow(QStringLiteral("ST_CONNECTION_TIMEOUT"), empty,
                       connTimeOut == 0 ? QStringLiteral("ST_TIMEOUT_NORMAL") : QStringLiteral("ST_TIMEOUT_SLOW"), 1);
  container->addPage(connConfPage, QStringLiteral("XT_CONNECTION_CONFIGURATION"),
                     QStringLiteral("XT_CONNECTION_CONFIGURATION"));
  connect(viewOf(connConfPage), SIGNAL(clicked(QModelIndex)), this, SLOT(selConnConf(QModelIndex)));

  // 10. Serial configuration page.
  comConfPage = new guModelOptionsListA(mainStack);
  // Port and rate are shown as text: either as read from settings or as the fallbacks chosen
  // above.
  comConfPage->addRow(QStringLiteral("XT_COMMUNICATION_PORT"), empty, portText, 0);
  comConfPage->addRow(QStringLiteral("XT_BAUD_RATE"), empty, baudText, 1);
  container->addPage(comConfPage, QStringLiteral("XT_COM_CONFIGURATION"), QStringLiteral("XT_COM_CONFIGURATION"));
  connect(viewOf(comConfPage), SIGNAL(clicked(QModelIndex)), this, SLOT(selComConf(QModelIndex)));

  // 11. Ethernet configuration menu.
  ethConfMenu = new guModelDListA(mainStack, false, nullptr);
  ethConfMenu->addRow(QStringLiteral("XT_IP_ADDRESS_SELECTION"), empty, false);
  // Unlike its neighbours, the devices row takes the controller's connected flag as it stands
  // during construction, not a fixed false.
  ethConfMenu->addRow(QStringLiteral("XT_ETHERNET_DEVICES"), empty, connected);
  ethConfMenu->addRow(QStringLiteral("XT_IP_ADDRESS_MANUAL_EDITING"), empty, false);
  container->addPage(ethConfMenu, QStringLiteral("XT_ETHERNET_CONFIGURATION"),
                     QStringLiteral("XT_ETHERNET_CONFIGURATION"));
  connect(viewOf(ethConfMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selEthConf(QModelIndex)));

  // 12. IP address manual editing page.
  ipManualEditPage = new guModelOptionsListA(mainStack);
  container->addPage(ipManualEditPage, QStringLiteral("XT_IP_ADDRESS_MANUAL_EDITING"),
                     QStringLiteral("XT_IP_ADDRESS_MANUAL_EDITING"));
  connect(viewOf(ipManualEditPage), SIGNAL(clicked(QModelIndex)), this, SLOT(connIPManualEdit(QModelIndex)));

  // 13. IP address selection list (filled and connected by the discovery).
  ipAddrSelList = new guModellistListA(mainStack);
  container->addPage(ipAddrSelList, QStringLiteral("XT_IP_ADDRESS_SELECTION"),
                     QStringLiteral("XT_IP_ADDRESS_SELECTION"));

  // 14. Detected Ethernet devices.
  ethDevicesList = new guModelDListA(mainStack, false, nullptr);
  container->addPage(ethDevicesList, QStringLiteral("XT_ETHERNET_DEVICES"),
                     QStringLiteral("XT_DETECTED_QUORVEX_ETHERNET_DEVICES"));
  connect(viewOf(ethDevicesList), SIGNAL(clicked(QModelIndex)), this, SLOT(selEthConfMenu(QModelIndex)));

  // 15. Ethernet device page, with its OK/Cancel bar.
  ethDevicePage = new guModelOptionsListA(mainStack);
  container->addPage(ethDevicePage, QStringLiteral("XT_ETHERNET_DEVICE"),
                     QStringLiteral("XT_DETECTED_QUORVEX_ETHERNET_DEVICE"));
  connect(viewOf(ethDevicePage), SIGNAL(clicked(QModelIndex)), this, SLOT(connEthParams(QModelIndex)));
  // The OK/Cancel signals come from the page's layout. The enabling signals come from the page
  // itself and drive the header's home and back buttons, so the page decides when the header lets
  // the user leave it.
  connect(ethDevicePage->progLayout(), SIGNAL(okcancOkClicked()), this, SLOT(SetEthParamSave()));
  connect(ethDevicePage->progLayout(), SIGNAL(okcancCancelClicked()), this, SLOT(SetEthParamAbort()));
  connect(ethDevicePage, SIGNAL(enablingHomeSIGN(bool)), header, SLOT(setHomeButtonEnabled(bool)));
  connect(ethDevicePage, SIGNAL(enablingBackSIGN(bool)), header, SLOT(setBackButtonEnabled(bool)));

  // 16. IP mode list.
  ipModeList = new guModellistListA(mainStack);
  ipModeList->addRow(QStringLiteral("XT_STATIC_IP"), false);
  ipModeList->addRow(QStringLiteral("XT_AUTO_IP"), false);
  container->addPage(ipModeList, QStringLiteral("XT_IP_MODE"), QStringLiteral("XT_IP_MODE"));
  connect(viewOf(ipModeList), SIGNAL(clicked(QModelIndex)), this, SLOT(connIPMode(QModelIndex)));

  // 17. Status bar: disconnected, no mode, offline.
  guStatusBar* statusBar = container->statusBar();
  statusBar->updateBottomLabel(userLevelName);
  statusBar->updateModeStatus(2);
  statusBar->updateAlarmStatus(3);
  connect(statusBar, SIGNAL(ConnectRequest()), this, SLOT(ConnectDeviceOperative()));
  connect(statusBar, SIGNAL(ModeSetRequest()), this, SLOT(ModeSet()));
  connect(statusBar, SIGNAL(AlarmViewRequest()), this, SLOT(AlarmView()));

  // 18. User list (rows from Users).
  userList = new guModellistListA(mainStack);
  container->addPage(userList, QStringLiteral("XT_USER"), QStringLiteral("XT_USER"));
  connect(viewOf(userList), SIGNAL(clicked(QModelIndex)), this, SLOT(userListMenu(QModelIndex)));

  // 19. Information and update menu (rows from InfoUpdate).
  infoUpdateMenu = new guModelDListA(mainStack, false, nullptr);
  container->addPage(infoUpdateMenu, QStringLiteral("XT_INFOUPDATE"), QStringLiteral("XT_INFOUPDATE"));
  connect(viewOf(infoUpdateMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selInfoUpdate(QModelIndex)));

  // 20. Update menu.
  updateMenu = new guModelDListA(mainStack, false, nullptr);
  updateMenu->addRow(QStringLiteral("XT_STANDARD_UPDATE"), empty, false);
  updateMenu->addRow(QStringLiteral("XT_ADVANCED_UPDATE"), empty, false);
  container->addPage(updateMenu, QStringLiteral("XT_UPDATE"), QStringLiteral("XT_UPDATE"));
  connect(viewOf(updateMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selUpdate(QModelIndex)));

  // 21. Standard update page (device maintenance).
  stdUpdatePage = maintenance->stdUpdatePageCreate(*this, mainStack);
  // The maintenance object may return no page. In that case nothing is registered or connected,
  // and code that reaches stdUpdatePage must allow for null.
  if (stdUpdatePage != nullptr) {
    container->addPage(stdUpdatePage, QStringLiteral("XT_STANDARD_UPDATE"), QStringLiteral("XT_STANDARD_UPDATE"));
    // Cancel on the standard update page goes to the Back slot.
    connect(stdUpdatePage, SIGNAL(cancelClicked()), this, SLOT(Back()));
  }

  // 22. Advanced update menu.
  advUpdateMenu = new guModelDListA(mainStack, false, nullptr);
  advUpdateMenu->addRow(QStringLiteral("XT_FIRMWARE_UPDATE"), empty, false);
  advUpdateMenu->addRow(QStringLiteral("XT_PANEL_FILESYSTEM_UPDATE"), empty, false);
  advUpdateMenu->addRow(QStringLiteral("XT_PANEL_FILESYSTEM_FORCE_FORMAT_ALL"), empty, false);
  container->addPage(advUpdateMenu, QStringLiteral("XT_ADVANCED_UPDATE"), QStringLiteral("XT_ADVANCED_UPDATE"));
  connect(viewOf(advUpdateMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selAdvUpdate(QModelIndex)));

  // 23. Information menu.
  infoMenu = new guModelDListA(mainStack, false, nullptr);
  infoMenu->addRow(QStringLiteral("XT_EQUIPMENTINFO"), empty, false);
  infoMenu->addRow(QStringLiteral("XT_LEGALINFO"), empty, false);
  container->addPage(infoMenu, QStringLiteral("XT_INFORMATION"), QStringLiteral("XT_INFORMATION"));
  connect(viewOf(infoMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selInfo(QModelIndex)));

  // 24. Equipment information page (filled by the product's selInfo).
  equipmentInfoPage = new guModelB(mainStack, false, nullptr);
  container->addPage(equipmentInfoPage, QStringLiteral("XT_EQUIPMENTINFO"), QStringLiteral("XT_EQUIPMENTINFO"));

  // 25. Drives of the device file system.
  drivesMenu = new guModelDListA(mainStack, false, nullptr);
  // The drive rows are fixed letters: selDrive receives row 0, 1 or 2 for A:, B: or C:.
  drivesMenu->addRow(QStringLiteral("A:"), empty, false);
  drivesMenu->addRow(QStringLiteral("B:"), empty, false);
  drivesMenu->addRow(QStringLiteral("C:"), empty, false);
  container->addPage(drivesMenu, QStringLiteral("XT_DRIVES"), QStringLiteral("XT_DRIVES"));
  connect(viewOf(drivesMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selDrive(QModelIndex)));

  // 26. Firmware update menu.
  fwUpdateMenu = new guModelDListA(mainStack, false, nullptr);
  fwUpdateMenu->addRow(QStringLiteral("XT_MAIN_UNIT_UPDATE"), empty, false);
  fwUpdateMenu->addRow(QStringLiteral("XT_PANEL_UPDATE"), empty, false);
  container->addPage(fwUpdateMenu, QStringLiteral("XT_FIRMWARE_UPDATE"), QStringLiteral("XT_FIRMWARE_UPDATE"));
  connect(viewOf(fwUpdateMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selFWUpdate(QModelIndex)));

  // 27. Baud rates.
  baudList = new guModellistListA(mainStack);
  // Only these four rates are offered. A saved rate outside them, such as 57600, leaves every row
  // unmarked while the serial page still shows its text.
  for (const char* rate : {"115200", "230400", "460800", "921600"})
    baudList->addRow(QLatin1String(rate), baudText == QLatin1String(rate));
  container->addPage(baudList, QStringLiteral("XT_BAUD_RATE"), QStringLiteral("XT_BAUD_RATE"));
  connect(viewOf(baudList), SIGNAL(clicked(QModelIndex)), this, SLOT(baudListMenu(QModelIndex)));

  // 28. Connection types.
  connTypeList = new guModellistListA(mainStack);
  // A mode other than 0 or 1 marks neither type row.
  connTypeList->addRow(QStringLiteral("XT_COM_PORT"), connMode == 0);
  connTypeList->addRow(QStringLiteral("XT_ETHERNET_PORT"), connMode == 1);
  container->addPage(connTypeList, QStringLiteral("XT_CONNECTION_TYPE"), QStringLiteral("XT_CONNECTION_TYPE"));
  connect(viewOf(connTypeList), SIGNAL(clicked(QModelIndex)), this, SLOT(connModeListMenu(QModelIndex)));

  // 29. Connection time-outs.
  connTimeOutList = new guModellistListA(mainStack);
  connTimeOutList->addRow(QStringLiteral("XT_TIMEOUT_NORMAL"), connTimeOut == 0);
  connTimeOutList->addRow(QStringLiteral("XT_TIMEOUT_SLOW"), connTimeOut == 1);
  container->addPage(connTimeOutList, QStringLiteral("XT_CONNECTION_TIMEOUT"), QStringLiteral("XT_CONNECTION_TIMEOUT"));
  connect(viewOf(connTimeOutList), SIGNAL(clicked(QModelIndex)), this, SLOT(connTimeOutListMenu(QModelIndex)));

  // 30. Buttons of the file-system page.
  filesysButtonBar = new ButtonBar(nullptr, 81);
  const char* const filesysButtons[] = {"XT_CHECK", "XT_DOWNLOAD", "XT_FORMAT", "XT_FORMAT_ALL", "XT_ERASE_FLASH"};
  const int filesysButtonCount = static_cast<int>(sizeof(filesysButtons) / sizeof(filesysButtons[0]));
  // The buttons are added in array order, which the button(0) to button(4) connections below rely
  // on. Between each pair of buttons the loop adds a separator, a stretch and a second separator;
  // nothing follows the last button, so five buttons get four such groups.
  for (int i = 0; i < filesysButtonCount; ++i) {
    filesysButtonBar->addButton(QLatin1String(filesysButtons[i]), 250, 0, QColor(), QColor());
    if (i + 1 < filesysButtonCount) {
      filesysButtonBar->addSeparator();
      filesysButtonBar->addStretch(1);
      filesysButtonBar->addSeparator();
    }
  }

  // 31. File-system page.
  filesysPage = new guModelGListA(mainStack, filesysButtonBar);
  container->addPage(filesysPage, QStringLiteral("XT_PANEL_FILESYSTEM"), QStringLiteral("XT_PANEL_FILESYSTEM"));
  // Clicks on the file-system view never start editing, but they still reach selFileSys.
  viewOf(filesysPage)->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(viewOf(filesysPage), SIGNAL(clicked(QModelIndex)), this, SLOT(selFileSys(QModelIndex)));
  connect(filesysButtonBar->button(0), SIGNAL(clicked()), this, SLOT(filesysCheck()));
  connect(filesysButtonBar->button(1), SIGNAL(clicked()), this, SLOT(filesysDownload()));
  connect(filesysButtonBar->button(2), SIGNAL(clicked()), this, SLOT(filesysFormat()));
  connect(filesysButtonBar->button(3), SIGNAL(clicked()), this, SLOT(filesysFormatAll()));
  connect(filesysButtonBar->button(4), SIGNAL(clicked()), this, SLOT(filesysEraseFlash()));

  // 32. Keepalive of the device console (started by the console).
  keepaliveTimer = new QTimer(filesysPage);
  connect(keepaliveTimer, SIGNAL(timeout()), this, SLOT(filesysTimer()));

  // 33.
  modeSelPage = nullptr;

  // 34. The application's progress dialog.
  progressDialog = new QProgressDialog(appTitle, tr("ST_ABORT"), 0, 100, mainStack, Qt::FramelessWindowHint);
  // While shown, the dialog blocks input to every window of the application. It is frameless, and
  // its range starts at 0..100 as progressSet expects.
  progressDialog->setWindowModality(Qt::ApplicationModal);
  // A minimum duration of 0 lets the dialog appear on the first value set, with no delay.
  progressDialog->setMinimumDuration(0);
  // A progress dialog shows itself once its minimum duration has passed
  // after construction; this one is shown by the operations that use it.
  progressDialog->reset();
  // From here on, progressSet, progressBusy and progressCanceled act on this dialog.
  progressDialogRegister(progressDialog);

  // 35. Test-bit menu.
  testBitMenu = new guModelDListA(mainStack, false, nullptr);
  testBitMenu->addRow(QStringLiteral("XT_TEST_INPUT"), empty, false);
  testBitMenu->addRow(QStringLiteral("XT_TEST_OUTPUT"), empty, false);
  container->addPage(testBitMenu, QStringLiteral("XT_TESTBIT"), QStringLiteral("XT_TESTBIT"));
  connect(viewOf(testBitMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selTestBit(QModelIndex)));

  // 36. Backup and restore page (device maintenance).
  bckRstPage = maintenance->bckRstPageCreate(*this, mainStack);
  if (bckRstPage != nullptr) {
    // This page is registered under XT_LOAD and XT_BPKRES, while the backup menu below uses
    // XT_BPKRES for both keys.
    container->addPage(bckRstPage, QStringLiteral("XT_LOAD"), QStringLiteral("XT_BPKRES"));
    // The page's layout is cast to ProgLayout. A page with another layout is still registered, but
    // its cancel leads nowhere.
    if (auto* layout = qobject_cast<ProgLayout*>(bckRstPage->layout()))
      connect(layout, SIGNAL(okcancCancelClicked()), this, SLOT(Back()));
  }

  // 37. Backup and restore menu (rows from BackupRestore).
  backupMenu = new guModelDListA(mainStack, false, nullptr);
  container->addPage(backupMenu, QStringLiteral("XT_BPKRES"), QStringLiteral("XT_BPKRES"));
  // Rows come from BackupRestore, and each click passes the row index to selBackupRestore.
  connect(viewOf(backupMenu), SIGNAL(clicked(QModelIndex)), this, SLOT(selBackupRestore(QModelIndex)));
}
