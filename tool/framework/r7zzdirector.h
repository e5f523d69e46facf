#pragma once
// The generic controller of t4kvrtool.
//
// One r7zzDirector lives in the GUI thread per process. Given the main
// window stack (guMainStack) as parent, its constructor runs the whole
// generic start-up: defaults, language, event filter, every generic menu and
// page with their connections, status bar, progress dialog, home page,
// header buttons, the queued onLoad and the header timer. With any other
// parent (null in the tests of single concerns) it only initialises its
// members.
//
// The product controller derives from it and overrides the 30 virtual
// hooks below (all but the spare one). Hooks 1-14 are slots, so that
// signals connected by name reach the product's overrides.
//
// Each concern lives in a file of its own:
//   r7zzdirector.cpp       construction, destruction, event filter, loader status
//   r7zzdirectorhooks.cpp  base bodies of the hooks
//   r7zzsetup.cpp          menus and pages built at start-up and their wiring
//   r7zznavigation.cpp     showing pages, Back, Home, page leave and change
//   r7zzconnect.cpp        connect and disconnect through the server
//   r7zzbatch.cpp          command-line batch mode
//   r7zzmaintseam.cpp      the maintenance members (handed on to r7zzMaintenanceI)
//   r7zzsettings.cpp, r7zzlanguage.cpp, r7zzoplog.cpp   settings, language, log
//   r7zzmenus_*.cpp, r7zzconnpages.cpp   menu slots and connection parameter pages
#include <QFile>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>

#include "r7zzethdeviceinfo.h"
#include "r7zzmaintenance.h"
#include "r7zzmenuentries.h"
#include "r7zzserveri.h"

class ButtonBar;
class DBTranslator;
class DashboardViewer;
class ParamViewer;
class PlainPage;
class QProgressDialog;
class QRegExpValidator;
class QTimer;
class QWidget;
class guGridMenu;
class guMainStack;
class guModelB;
class guModelDListA;
class guModelGListA;
class guModelMListA;
class guModelOptionsListA;
class guModellistListA;

class r7zzDirector : public QObject {
  Q_OBJECT

 public:
  // parent: the main window stack that holds the page container.
  // appTitle: application title (also the progress dialog's label).
  // productLogo: shown by the grid menus.
  // appName: lower-case application name; names the language database.
  r7zzDirector(QObject* parent, const QString& appTitle, const QPixmap& productLogo, const QString& appName);
  // Disconnects first when still connected (the server link is closed and
  // the server stopped before the members go).
  ~r7zzDirector() override;

  // ==========================================================================
  // Hooks 1-14 (slots). Base bodies do nothing.
  // ==========================================================================
 public slots:
  virtual void selInfo(const QModelIndex& index);  // 1: information menu row
  virtual void ModeSet();                          // 2: status bar ModeSetRequest()
  virtual void AlarmView();                        // 3: status bar AlarmViewRequest()
  virtual void SetParamSave();                     // 4: OK of a set-parameter page
  virtual void SetParamAbort();                    // 5
  virtual void SysParamSave();                     // 6: OK of a system-parameter page
  virtual void SysParamAbort();                    // 7
  virtual void onTimerHeaderUpdate();              // 8: every headerTimer tick
  virtual void SetModeSelSave();                   // 9: OK of the mode-selection page
  virtual void SetModeSelAbort();                  // 10
  virtual void SetSelectSave();                    // 11: OK of the set-selection page
  virtual void SetSelectAbort();                   // 12
  virtual void SetProdParamsSave();                // 13: OK of the production page
  virtual void SetProdParamsAbort();               // 14

  // ==========================================================================
  // Hooks 15-30.
  // ==========================================================================
 public:
  // 15: a new dashboard of that class (no parent), or null (base).
  virtual DashboardViewer* createDashboard(const QString& className);
  // 16: a new parameter page for the key (a title id, "GrapDashboardViewsParam",
  // "XT_TEST_INPUT", ...), or null (base).
  virtual ParamViewer* createParamPage(const QString& key);
  // 17: first step of every page leave.
  virtual void leavePageHook();
  // 18: false when the shown page may not be shown now; the controller then
  // goes back (base: true).
  virtual bool updatePageAccess();
  // 19: refills dashboardsList and dashboardEntries in the same row order.
  virtual void fillDashboardMenu();
  // 20: resets the product's device state.
  virtual void resetDeviceState();
  // 21: writes the device's parameters into the file; wasConnected: the
  // link was up before the upload.
  virtual void exportParamsXml(const QString& file, bool wasConnected);
  // 22: loads the file into the server's client copy of the data image.
  virtual void importParamsXml(const QString& file);
  // 23: the file's hardware type equals the device's (base: true).
  virtual bool checkParamsFileHwType(const QString& file);
  // 24: spare; nobody calls it.
  virtual void spareHook();
  // 25: fills the set list and its entries; answers status item 88, whose
  // low byte 1 means: skip the set list and open the parameter menu (base: 0).
  virtual int fillSetMenu(guModelMListA* page, QList<SetMenuEntry>& entries);
  // 26: fills the parameter menu page of set iSet and paramEntries in the
  // same row order; reserved is 0 (base: 0).
  virtual int fillParamMenu(guModelDListA* page, int iSet, int reserved);
  // 27: fills the hardware-programming menu and its entries.
  virtual void fillHwProgMenu(guModelDListA* page, QList<ParamMenuEntry>& entries);
  // 28: deletes the set (from 0) on the device and waits for it.
  virtual void deleteSet(int iSet);
  // 29: shows the set picker for making a set from iSet (-1: none).
  virtual void showSetSelection(int iSet);
  // 30: a new parameter set may be made (base: false).
  virtual bool isNewSetAllowed();

  // ==========================================================================
  // Slots.
  // ==========================================================================
 public slots:
  // --- language (r7zzlanguage.cpp) ---
  // Row click of the language list: column 1 only; row i is the i-th code
  // of `languages` in ascending order, a row past the end selects "eng".
  void LangUpdate(const QModelIndex& index);

  // --- connection control (r7zzconnect.cpp) ---
  // Reads "link/connMode" into *pConnMode and the link settings into the
  // descriptor. False when the Ethernet address does not convert, and for a
  // connection mode other than 0 and 1 (the descriptor is then left as it
  // was and must not be used).
  bool ConnectModeGet(unsigned char* pConnMode, R7ZZProt_LnkDescrT* pLinkDescr);
  // Connects when not connected, disconnects otherwise.
  void ConnectDevice(R7ZZProt_LnkModeT eMode);
  void ConnectDeviceOperative();  // status bar ConnectRequest(); the product's lost-link poll
  void ConnectDeviceLoad();       // load targetFile without a device
  void ConnectDeviceDownload();   // write targetFile into the device
  void ConnectDeviceUpload();     // save the device's parameters into targetFile

  // --- core (r7zzdirector.cpp) ---
  void qTargetFileSet(const QString& file);
  QString qTargetFileGet();
  // Runs the command-line batch mode once, on the first pass of the event loop.
  void onLoad();

  // --- navigation (r7zznavigation.cpp) ---
  QWidget* Back();
  QWidget* Home();
  void NewSet();

  // --- dashboard, programming and parameter menus (r7zzmenus_dash.cpp) ---
  void Dashboards();
  void selDashByIdx(const QModelIndex& index);
  void Programming();
  void selSetByIdx(const QModelIndex& index);
  void HwProg();

  // --- options and settings menus (r7zzmenus_options.cpp) ---
  void Settings();
  void Options();
  void selOption(const QModelIndex& index);
  void selOptViews(const QModelIndex& index);
  void connParams(const QModelIndex& index);

  // --- maintenance slots (r7zzmaintseam.cpp) ---
  void InfoUpdate();
  void Users();
  void selConnConf(const QModelIndex& index);
  void selEthConf(const QModelIndex& index);
  void selEthConfMenu(const QModelIndex& index);

  // --- connection parameter pages (r7zzconnpages.cpp) ---
  void selComConf(const QModelIndex& index);
  void connIPManualEdit(const QModelIndex& index);
  void connEthParams(const QModelIndex& index);
  void SetEthParamSave();
  void SetEthParamAbort();
  void connIPMode(const QModelIndex& index);

  // --- user list (r7zzmenus_users.cpp) ---
  void userListMenu(const QModelIndex& index);

  // --- information, update and production menus (r7zzmenus_info.cpp) ---
  void selInfoUpdate(const QModelIndex& index);
  void selUpdate(const QModelIndex& index);
  void selAdvUpdate(const QModelIndex& index);
  void selDrive(const QModelIndex& index);

  // --- maintenance slots (r7zzmaintseam.cpp) ---
  void selFWUpdate(const QModelIndex& index);

  // --- connection parameter pages (r7zzconnpages.cpp) ---
  void baudListMenu(const QModelIndex& index);
  void connModeListMenu(const QModelIndex& index);
  void connTimeOutListMenu(const QModelIndex& index);

  // --- maintenance slots (r7zzmaintseam.cpp) ---
  void selFileSys(const QModelIndex& index);
  void filesysCheck();
  void filesysDownload();
  void filesysFormat();
  void filesysFormatAll();
  void filesysEraseFlash();
  void filesysTimer();

  // --- test-bit and backup-restore menus (r7zzmenus_testbit.cpp) ---
  void TestBit();
  void selTestBit(const QModelIndex& index);
  void BackupRestore();
  void selBackupRestore(const QModelIndex& index);

  // --- parameter menus (r7zzmenus_dash.cpp) ---
  // Makes and shows the parameter menu of set iSet (from 0; negative: no
  // number in the title, set 0 asked).
  void ParamsMenu(int iSet);
  void selParamByIdx(const QModelIndex& index);

  // --- connection parameter pages (r7zzconnpages.cpp) ---
  void selIPAddress(const QModelIndex& index);

  // --- maintenance slots (r7zzmaintseam.cpp) ---
  void selProd(const QModelIndex& index);
  void filesysForceFormatAll();
  // Header function button: a discovery scan while the Ethernet devices
  // list or the IP address selection list is shown, else the hook
  // showSetSelection(-1).
  void FnButtonClick();
  void updEthConfMenu(ETHDeviceInfoT device);

 public:
  // ==========================================================================
  // Plain operations.
  // ==========================================================================

  // --- core (r7zzdirector.cpp) ---
  // The millisecond tick of the time-stamp service.
  static std::uint32_t msTickGet();
  // Loader status, written by the firmware loader and file-system format
  // threads while the GUI thread reads it; safe from any thread.
  bool loaderBusyGet() const;
  void loaderBusySet(bool busy);
  int loaderArchGet() const;
  void loaderArchSet(int arch);
  void loaderErrSet(int err);
  int loaderErrGet() const;  // for the format's caller and tests
  void loaderTextSet(const QString& text);
  QString loaderTextGet() const;
  // The step of a flashing run as one view, so that the flashing dialog
  // shows a step only with a percent of that step. serial changes with
  // every publication. A step whose call reports progress is published
  // twice: while the call runs (callRunning) with the library's percent as
  // the call found it (the previous call's, until this one moves it), and
  // once it has returned with the percent it ended with. loaderTextSet
  // publishes a step without such a call, at 0.
  struct LoaderStep {
    QString text;
    quint64 serial = 0;
    bool callRunning = false;
    int percent = 0;
  };
  void loaderStepSet(const QString& text, bool callRunning, int percent);
  LoaderStep loaderStepGet() const;

  // --- settings file and defaults (r7zzsettings.cpp) ---
  // Writes value under key only when the key's current text is empty.
  void settingDefault(const QString& key, const QVariant& value);
  // Writes the sixteen start-up defaults, one key after the other.
  void settingsDefaults();
  // The per-application data folder (QStandardPaths::DataLocation).
  QString dataFolderGet();

  // --- language and fonts (r7zzlanguage.cpp) ---
  // Switches the user-interface language (font, default font, translator)
  // and stores the code in "locale/language". Does nothing when code is the
  // current language and force is false.
  void languageApply(const QString& code, bool force);

  // --- operation log (r7zzoplog.cpp) ---
  // Appends "dd.MM.yyyy hh:mm:ss - <text>" to the current log file, choosing
  // and opening one of the ten files when none is open.
  void logWrite(const QString& text);
  // Closes the log file when it is open; the next line starts a new file.
  void logCloseIfOpen();

  // --- connection control (r7zzconnect.cpp) ---
  // The connect sequence: 0 on success, else the code of the failed step.
  std::uint32_t ConnectOn(R7ZZProt_LnkModeT eMode, R7ZZProt_LnkDescrT sLinkDescr, bool bShowErrorMsg);
  // The disconnect sequence: link close, then server stop.
  std::uint32_t ConnectOff(R7ZZProt_LnkDescrT sLinkDescr);

  // --- navigation (r7zznavigation.cpp) ---
  // The parent as guMainStack; null when there is none.
  guMainStack* mainStackGet() const;
  // The page the container shows now (null when none).
  QWidget* currentPage() const;
  // Shows page (history: Back returns to the page shown before), then runs
  // the page-change steps. Does not run the page-leave steps.
  QWidget* showPage(QWidget* page, bool history);
  // Leaves the shown page (home flag set) and returns to page as home page.
  QWidget* homePageShow(QWidget* page);
  // Goes back unless page is the shown page (or no page is shown).
  QWidget* backUnlessCurrent(QWidget* page);
  // The page-leave steps. They may delete the page that was shown, so they
  // hand back nothing a caller could use after.
  void pageLeave(guMainStack* stack, bool home);
  // The page-change steps; returns the page now shown.
  QWidget* pageChanged(guMainStack* stack);

  // --- command-line batch mode (r7zzbatch.cpp) ---
  void cmdLineBatch(bool bRun);

  // --- production page (r7zzmenus_info.cpp) ---
  // Shows the device's product code, serial number and MAC address, as the
  // server's client copy of the device data holds them, in rows 0 to 2 of
  // the production page (none: nothing). The page is built with them, and
  // its Cancel shows them again once the latch has put the device's values
  // back into that copy.
  void productionValuesShow();

  // --- maintenance (r7zzmaintseam.cpp): handed on to `maintenance` ---
  int filesysConnect(QString* mainVersion, bool showErrors, int param, bool allowEthRecovery, int* extra);
  void filesysDisconnect(bool farewell);
  int filesysDriveSet(const QString& drive);
  int filesysDirList(bool reread);
  void filesysCwdGet();
  int filesysCommand(const QString& command, QString* reply1, QString* reply2, int p1, int p2, int p3, int p4,
                     bool reportErrors);
  int filesysFileDownload(const QString& localPath);
  void ethDevicesScan(bool force);
  int ethConfSend();
  void ethConfMenuIconsSet(bool staticMode, bool enable);
  // The standard update page's overwrite-all flag and check mark.
  void modelOptionsCheckedSet(bool overwriteAll);
  // The backup page's file row for mode.
  void bckRstFileListFill(BackupRestoreModeE mode);

  // ==========================================================================
  // Members, in declaration order.
  // ==========================================================================
  QProgressDialog* progressDialog = nullptr;
  QString appTitle;
  QPixmap productLogo;
  QPixmap makerLogo;
  bool connected = false;
  bool ethernetLink = false;
  bool consoleState = false;
  guMainStack* mainStack = nullptr;
  QWidget* tempParamPage = nullptr;      // a ParamViewer made on demand; deleted when left
  QWidget* tempDashboardPage = nullptr;  // a DashboardViewer made on demand; deleted when left
  guGridMenu* mainMenu = nullptr;        // the home page
  QWidget* modeSelPage = nullptr;        // a ModeSelViewer made by the product controller
  QWidget* setNoPage = nullptr;          // set-number list over the mode-selection page
  QList<DashboardMenuEntry> dashboardEntries;
  guModelDListA* dashboardsList = nullptr;
  guModelB* equipmentInfoPage = nullptr;
  QList<SetMenuEntry> setEntries;
  guModelMListA* setList = nullptr;
  QList<ParamMenuEntry> paramEntries;
  guModelDListA* paramMenuPage = nullptr;  // the newest parameter menu page (ParamsMenu, HwProg)
  guModelDListA* backupMenu = nullptr;
  bool loadMode = false;  // a parameter file was loaded without a device ("offline data")
  QString userLevelName;
  DBTranslator* translator = nullptr;
  QMap<QString, QString> languages;
  QString appName;
  QString dashboardsFolder;

  // Menus and pages built at start-up, in the order they are built.
  guGridMenu* settingsGrid = nullptr;
  guModelDListA* optionsMenu = nullptr;
  guModelDListA* viewOptionsMenu = nullptr;
  guModellistListA* languageList = nullptr;
  guModelDListA* connParamsMenu = nullptr;
  guModelOptionsListA* connConfPage = nullptr;
  guModelOptionsListA* comConfPage = nullptr;
  guModelDListA* ethConfMenu = nullptr;
  guModelOptionsListA* ipManualEditPage = nullptr;
  guModellistListA* ipAddrSelList = nullptr;
  guModelDListA* ethDevicesList = nullptr;
  guModelOptionsListA* ethDevicePage = nullptr;
  guModellistListA* ipModeList = nullptr;
  guModellistListA* userList = nullptr;
  guModelDListA* infoUpdateMenu = nullptr;
  guModelDListA* updateMenu = nullptr;
  PlainPage* stdUpdatePage = nullptr;  // from the maintenance services; null without them
  guModelDListA* advUpdateMenu = nullptr;
  guModelDListA* infoMenu = nullptr;
  guModelDListA* drivesMenu = nullptr;
  guModelDListA* fwUpdateMenu = nullptr;
  guModellistListA* baudList = nullptr;
  guModellistListA* connTypeList = nullptr;
  guModellistListA* connTimeOutList = nullptr;
  ButtonBar* filesysButtonBar = nullptr;
  guModelGListA* filesysPage = nullptr;
  guModelDListA* testBitMenu = nullptr;
  PlainPage* bckRstPage = nullptr;  // from the maintenance services; null without them

  // Pages made by the menu slots.
  guModelOptionsListA* productionPage = nullptr;  // the newest production page

  // Ethernet configuration data (connection parameter pages).
  QList<ETHDeviceInfoT> ethDevices;  // the devices the last discovery found
  int selectedConnDevice = -1;       // index into ethDevices of the connection target; -1 none
  int shownDevice = -1;              // index into ethDevices of the device page's device
  ETHDeviceInfoT selectedDevice;     // copy of the device last picked on the IP address list
  ETHDeviceInfoT editDevice;         // the device being edited on the Ethernet device page
  bool ethDevicePageLocked = false;  // the Ethernet device page ignores clicks
  // Set once a discovery listed at least one device; while it is set and
  // selectedConnDevice names a row of ethDevices, a scan that is not forced
  // keeps the lists. Cleared by the Ethernet configuration menu.
  bool ethDeviceListValid = false;

  // Device maintenance services (console, discovery, maintenance pages).
  r7zzMaintenanceI* maintenance = nullptr;

  int consoleCmdParam = 0;
  QTimer* keepaliveTimer = nullptr;  // child of the file-system page; started by the console

 private:
  // Loader status (see loaderBusyGet).
  std::atomic<bool> loaderBusy{false};
  std::atomic<int> loaderErr{0};
  std::atomic<int> loaderArch{0};
  mutable QMutex loaderTextLock;
  LoaderStep loaderStep;  // under loaderTextLock

 public:
  QString workingFolder;
  QTimer* headerTimer = nullptr;
  QString targetFile;
  // Set by the product's exportParamsXml and importParamsXml when the file
  // could not be written or loaded (they have told the user why): the
  // connection slots then neither go on with the file nor report success.
  bool paramsFileFailed = false;
  QString consolePath;
  bool logOpen = false;
  QFile logFile;

 private:
  // Connection toggle behind ConnectDevice: the result of the connect or
  // disconnect, 1 when the settings name no usable link (r7zzconnect.cpp).
  std::uint32_t connectToggle(R7ZZProt_LnkModeT eMode);
  bool connectErrorShown = false;  // the last connect step showed its error box
  // Start-up (r7zzdirector.cpp, r7zzsetup.cpp).
  void startUp();
  void setupMenusAndPages(DBTranslator& localTranslator);
  // Navigation helpers (r7zznavigation.cpp).
  void headerHomeBackClickable(bool clickable);
  QWidget* lastShownPage = nullptr;
  int accessRefusals = 0;
};
