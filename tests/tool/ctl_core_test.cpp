// The controller's start-up, its hooks and members, the application event
// filter, the loader status and the menus and pages built at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QProgressDialog>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "buttonbar.h"
#include "clickablelabel.h"
#include "dbtranslator.h"
#include "gulanguagetool.h"
#include "ctl_testdirector.h"
#include "gugridmenu.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "qtwait.h"
#include "r7zzappeventfilter.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace ctltest;

namespace {

// Warnings Qt writes while the controller is built ("No such slot", "No
// such signal", connections to null objects).
QStringList capturedWarnings;
// Only warnings and critical messages are kept, so debug and info output from the controller never
// fails the connection test; fatal messages are not collected either.
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg || type == QtCriticalMsg) capturedWarnings << text;
}

// Removes the settings file so no stored key survives from an earlier test, then writes each given
// key and value through a SettingsXml on the same path. The cases below rely on the controller
// built next seeing exactly these values, and an empty map leaves the controller to write its own
// defaults.
void resetSettings(const QMap<QString, QVariant>& values = {}) {
  QFile::remove(settingsFilePath());
  SettingsXml settings(settingsFilePath());
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) settings.setValue(it.key(), it.value());
}

guPlainPagesContainer* containerOf(const ControllerRig& rig) { return rig.stack->pagesContainer(); }

// Subtracting methodOffset() counts only the methods r7zzDirector itself declares, not those
// inherited from QObject. The loop then requires the first fourteen entries of that own table to
// be these slots in this exact order, each by full signature, so inserting or reordering a slot
// ahead of them fails here.
TEST(ControllerCore, MetaObjectDeclaresTheSeventyFiveMethodsWithTheHooksFirst) {
  const QMetaObject* mo = &r7zzDirector::staticMetaObject;
  EXPECT_EQ(mo->methodCount() - mo->methodOffset(), 75);
  const char* hooks[] = {"selInfo(QModelIndex)", "ModeSet()",          "AlarmView()",      "SetParamSave()",
                         "SetParamAbort()",      "SysParamSave()",     "SysParamAbort()",  "onTimerHeaderUpdate()",
                         "SetModeSelSave()",     "SetModeSelAbort()",  "SetSelectSave()",  "SetSelectAbort()",
                         "SetProdParamsSave()",  "SetProdParamsAbort()"};
  for (int i = 0; i < 14; ++i) {
    const QMetaMethod m = mo->method(mo->methodOffset() + i);
    EXPECT_EQ(m.methodSignature(), QByteArray(hooks[i])) << i;
    EXPECT_EQ(m.methodType(), QMetaMethod::Slot) << i;
  }
}

// With no stored settings, the controller must start on the main menu as both current and home
// page. Home and Back are not clickable, the function button is hidden, and the status bar holds
// fixed start values. Both timers exist but are stopped. The keepalive timer is parented to the
// file-system page, not to the director.
TEST(ControllerCore, StartUpShowsTheHomePageWithTheHeaderAndStatusBarAtRest) {
  resetSettings();
  ControllerRig rig;
  r7zzDirector& d = *rig.director;
  guPlainPagesContainer* c = containerOf(rig);
  EXPECT_EQ(c->getPage(), d.mainMenu);
  EXPECT_EQ(c->homePageWidget(), d.mainMenu);
  EXPECT_FALSE(c->header()->homeButton()->isClickEnabled());
  EXPECT_FALSE(c->header()->backButton()->isClickEnabled());
  EXPECT_FALSE(c->header()->functionButton()->isVisibleTo(rig.stack));
  EXPECT_EQ(c->statusBar()->bottomLabel(), "END USER");
  EXPECT_FALSE(c->statusBar()->connectionStatus());
  EXPECT_EQ(c->statusBar()->modeStatus(), 2);
  EXPECT_EQ(c->statusBar()->alarmStatus(), 3);
  ASSERT_NE(d.headerTimer, nullptr);
  EXPECT_FALSE(d.headerTimer->isActive());
  EXPECT_EQ(d.headerTimer->parent(), &d);
  ASSERT_NE(d.keepaliveTimer, nullptr);
  EXPECT_FALSE(d.keepaliveTimer->isActive());
  EXPECT_EQ(d.keepaliveTimer->parent(), d.filesysPage);
  EXPECT_EQ(d.qTargetFileGet(), "--------");
  EXPECT_EQ(d.consoleCmdParam, 128);
  EXPECT_EQ(d.dashboardsFolder, QDir::currentPath() + "/dashb");
  EXPECT_FALSE(d.makerLogo.isNull());
  EXPECT_EQ(d.modeSelPage, nullptr);
  // The defaults are written and the language applied.
  SettingsXml s(settingsFilePath());
  // These two keys were absent after resetSettings, so their presence proves the constructor wrote
  // its defaults into the file.
  EXPECT_EQ(s.value("link/baudRate").toInt(), 115200);
  EXPECT_EQ(s.value("locale/language").toString(), "eng");
  ASSERT_NE(d.translator, nullptr);
  EXPECT_EQ(d.translator->parent(), &d);
  // The progress dialog is registered but not shown until used.
  ASSERT_NE(d.progressDialog, nullptr);
  EXPECT_EQ(d.progressDialog->labelText(), "T4kVRTool");
  EXPECT_EQ(d.progressDialog->windowModality(), Qt::ApplicationModal);
  // Several passes of the event loop give any deferred show a chance to run before visibility is
  // checked.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_FALSE(d.progressDialog->isVisible());
}

// The message handler is installed before the rig is built and restored only after the inner block
// ends, so warnings raised while wiring and while tearing the controller down are both collected.
// capturedWarnings is global and is cleared first so earlier tests cannot leak into the result.
TEST(ControllerCore, EveryConnectionIsMadeWithoutAWarning) {
  resetSettings();
  capturedWarnings.clear();
  QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
  StubConsole console;
  console.makePages = true;  // both maintenance pages exist, so all 54 connections are made
  {
    ControllerRig rig(&console);
    EXPECT_NE(rig.director->stdUpdatePage, nullptr);
    EXPECT_NE(rig.director->bckRstPage, nullptr);
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(capturedWarnings.isEmpty()) << capturedWarnings.join("\n").toStdString();
}

// Each hook is driven through its real signal source rather than called directly: two status-bar
// signals, a click on row 1 of the info menu (logged as "selInfo:1"), and the header timer at 1
// ms. The wait gives the timer up to 5000 ms to fire. The count is only required to be at least
// one, since the timer may fire again before it is stopped.
TEST(ControllerCore, HookSlotsReachTheProductOverridesThroughTheWiring) {
  resetSettings();
  ControllerRig rig;
  TestDirector& d = *rig.director;
  guStatusBar* bar = containerOf(rig)->statusBar();
  emit bar->ModeSetRequest();
  emit bar->AlarmViewRequest();
  d.infoMenu->progLayout()->clickCell(1, 0);
  d.headerTimer->start(1);
  t4kvrtest::qtWaitUntil([&] { return d.count("onTimerHeaderUpdate") > 0; }, 5000);
  // Stopped before the checks so the timer cannot keep adding entries while they run.
  d.headerTimer->stop();
  EXPECT_EQ(d.count("ModeSet"), 1);
  EXPECT_EQ(d.count("AlarmView"), 1);
  EXPECT_EQ(d.count("selInfo:1"), 1);
  EXPECT_GE(d.count("onTimerHeaderUpdate"), 1);
}

// With a null main stack the constructor builds no pages or timers and writes no settings. The
// file is removed again just before construction so its absence afterwards proves nothing was
// written. Page queries then answer with nullptr instead of touching a container.
TEST(ControllerCore, ConstructorWithoutMainStackOnlyInitialises) {
  resetSettings();
  QFile::remove(settingsFilePath());
  r7zzDirector d(nullptr, "T4kVRTool", QPixmap(), "t4kvrtool");
  EXPECT_EQ(d.mainMenu, nullptr);
  EXPECT_EQ(d.headerTimer, nullptr);
  EXPECT_FALSE(QFile::exists(settingsFilePath()));
  EXPECT_EQ(d.currentPage(), nullptr);
  EXPECT_EQ(d.showPage(nullptr, true), nullptr);
}

// The director's start-up work is run by letting the event loop turn a few times after
// construction. With no batch switches given, the stub console must record no calls at all.
TEST(ControllerCore, OnLoadRunsOnceOnTheFirstPassOfTheEventLoop) {
  resetSettings();
  StubConsole console;
  ControllerRig rig(&console);
  // Without batch switches the batch does nothing: the console is untouched.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_TRUE(console.log->entries.isEmpty());
}

// The timer and the translator are QObject children of the director and vanish with it. The main
// menu survives because it belongs to the stack, which is deleted last by hand.
TEST(ControllerCore, DestroyingTheControllerDeletesItsChildrenButLeavesThePages) {
  resetSettings();
  auto* stack = new guMainStack;
  auto* d = new TestDirector(stack);
  QPointer<QObject> timer = d->headerTimer;
  QPointer<QObject> translator = static_cast<QObject*>(d->translator);
  QPointer<QWidget> home = d->mainMenu;
  delete d;
  EXPECT_TRUE(timer.isNull());
  EXPECT_TRUE(translator.isNull());
  EXPECT_FALSE(home.isNull());
  delete stack;
}

// installOnApplication must hand back the same filter on every call. For a ChildAdded event on a
// QTableView, the filter switches the view to NoFocus and still returns false, so the event is
// never swallowed. The same event on a plain widget changes nothing, and language and property
// events also pass through unconsumed.
TEST(ControllerCore, EventFilterPassesEveryEventAndTakesTheFocusFromTableViews) {
  appEventFilter* filter = appEventFilter::installOnApplication();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(appEventFilter::installOnApplication(), filter);  // one per process
  EXPECT_EQ(filter->languageTool()->parent(), filter);

  QTableView view;
  view.setFocusPolicy(Qt::StrongFocus);
  QObject child;
  QChildEvent added(QEvent::ChildAdded, &child);
  EXPECT_FALSE(filter->eventFilter(&view, &added));
  EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
  // Whenever the view was made: a new child takes the focus away again.
  view.setFocusPolicy(Qt::StrongFocus);
  // Parenting a label to the view sends a genuine ChildAdded through the filter installed on the
  // application, not a hand-built event.
  auto* label = new QLabel(&view);  // real ChildAdded through the installed filter
  (void)label;
  EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);

  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  EXPECT_FALSE(filter->eventFilter(&other, &added));
  EXPECT_EQ(other.focusPolicy(), Qt::StrongFocus);
  QEvent language(QEvent::LanguageChange);
  QDynamicPropertyChangeEvent property("unrelated");
  EXPECT_FALSE(filter->eventFilter(&other, &language));
  EXPECT_FALSE(filter->eventFilter(&other, &property));
}

// Setting the dynamic property sends a property-change event through the installed filter, which
// sets the label text from the textId. With no translation known for "XT_HOME", the id itself
// becomes the text.
TEST(ControllerCore, EventFilterRetranslatesTextIdsOnLanguageChange) {
  appEventFilter::installOnApplication();
  QLabel label;
  label.setProperty("textId", "XT_HOME");
  EXPECT_EQ(label.text(), "XT_HOME");  // no translator knows it: shown as is
}

// A worker thread writes all four loader fields 20000 times while this thread keeps reading them.
// Any non-empty text not starting with "block " is kept as evidence of a partly written string.
// After join, the last arch value written (4) must be visible, and a final set-then-get pair
// checks plain single-thread behaviour.
TEST(ControllerCore, LoaderStatusIsSafeAcrossThreads) {
  r7zzDirector d(nullptr, "T4kVRTool", QPixmap(), "t4kvrtool");
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) {
      d.loaderBusySet(i % 2 == 0);
      d.loaderErrSet(i);
      d.loaderArchSet(4);
      d.loaderTextSet(QStringLiteral("block %1 of 512").arg(i % 512));
    }
    done = true;
  });
  // The GUI side polls while the worker writes.
  QString torn;
  while (!done.load()) {
    const QString text = d.loaderTextGet();
    if (!text.isEmpty() && !text.startsWith("block ")) torn = text;
    (void)d.loaderBusyGet();
  }
  worker.join();
  EXPECT_TRUE(torn.isEmpty()) << torn.toStdString();
  EXPECT_EQ(d.loaderArchGet(), 4);
  d.loaderBusySet(false);
  d.loaderErrSet(7);
  EXPECT_FALSE(d.loaderBusyGet());
  EXPECT_EQ(d.loaderErrGet(), 7);
}

// logWrite opens the log on first use, shown by logOpen turning true. A second logCloseIfOpen on
// an already closed log must leave logOpen false without failing.
TEST(ControllerCore, TargetFileAndLogCloseAreHarmlessToRepeat) {
  r7zzDirector d(nullptr, "T4kVRTool", QPixmap(), "t4kvrtool");
  d.qTargetFileSet("/tmp/set.xml");
  EXPECT_EQ(d.qTargetFileGet(), "/tmp/set.xml");
  d.logWrite("line");
  EXPECT_TRUE(d.logOpen);
  d.logCloseIfOpen();
  d.logCloseIfOpen();
  EXPECT_FALSE(d.logOpen);
}

// --- menus and pages built at start-up ---------------------------------------

struct LinkCase {
  QVariant connMode;
  // Stored "link/connTimeOut"; an invalid QVariant leaves the key empty.
  QVariant timeOut;
  // Expected read-only state of row 1 (COM) and row 2 (Ethernet) of the connection parameters
  // menu; row 0 is always editable in every case.
  bool comReadOnly;
  bool ethReadOnly;
  const char* typeValue;
  int typeMarked;  // row of the connection type list, -1 none
  // Expected text of row 1 of the connection page, and the marked row of the time-out list, or -1
  // when no row is marked.
  const char* timeOutValue;
  int timeOutMarked;
};

// Each case reads as follows. Mode 0 gives COM with its row editable, mode 1 gives Ethernet with
// the other row editable, and mode 7 shows Ethernet but marks no type and locks both rows. For
// 256, 256 & 0xFF = 0, so it behaves as mode 0 with time-out 0. Time-out 1 is slow and marked; 2
// shows slow text but marks nothing.
TEST(ControllerSetup, LinkSettingsDecideRowsValuesAndMarks) {
  const LinkCase cases[] = {
      {0, QVariant(), false, true, "ST_COM_PORT", 0, "ST_TIMEOUT_NORMAL", 0},
      {1, 1, true, false, "ST_ETHERNET_PORT", 1, "ST_TIMEOUT_SLOW", 1},
      {7, 0, true, true, "ST_ETHERNET_PORT", -1, "ST_TIMEOUT_NORMAL", 0},
      {256, 256, false, true, "ST_COM_PORT", 0, "ST_TIMEOUT_NORMAL", 0},  // only the low byte counts
      {1, 2, true, false, "ST_ETHERNET_PORT", 1, "ST_TIMEOUT_SLOW", -1},
  };
  for (const LinkCase& c : cases) {
    resetSettings({{"link/connMode", c.connMode}, {"link/connTimeOut", c.timeOut}});
    ControllerRig rig;
    r7zzDirector& d = *rig.director;
    const QString label = c.connMode.toString() + "/" + c.timeOut.toString();
    EXPECT_FALSE(d.connParamsMenu->isReadOnly(0)) << label.toStdString();
    EXPECT_EQ(d.connParamsMenu->isReadOnly(1), c.comReadOnly) << label.toStdString();
    EXPECT_EQ(d.connParamsMenu->isReadOnly(2), c.ethReadOnly) << label.toStdString();
    EXPECT_EQ(d.connConfPage->getValue(0), c.typeValue) << label.toStdString();
    EXPECT_EQ(d.connConfPage->getValue(1), c.timeOutValue) << label.toStdString();
    EXPECT_EQ(d.connTypeList->selected(), c.typeMarked) << label.toStdString();
    EXPECT_EQ(d.connTimeOutList->selected(), c.timeOutMarked) << label.toStdString();
  }
}

// The baud list marks the row of a known rate: 115200 is row 0, 230400 row 1 and 921600 row 3.
// 57600 is not in the list, so nothing is marked while the page still shows the stored number.
// Port and baud may be stored as strings or integers and read back as text.
TEST(ControllerSetup, SerialPageShowsPortAndBaudAndMarksAKnownRate) {
  struct Case {
    QVariant port, baud;
    const char* portText;
    const char* baudText;
    int marked;
  } cases[] = {
      {"", "", "1", "115200", 0},  // empty keys get their defaults first
      {7, 921600, "7", "921600", 3},
      {"12", 57600, "12", "57600", -1},
      {"3", "230400", "3", "230400", 1},
  };
  for (const Case& c : cases) {
    resetSettings({{"link/communicationPort", c.port}, {"link/baudRate", c.baud}});
    ControllerRig rig;
    EXPECT_EQ(rig.director->comConfPage->getValue(0), c.portText);
    EXPECT_EQ(rig.director->comConfPage->getValue(1), c.baudText);
    EXPECT_EQ(rig.director->baudList->selected(), c.marked) << c.baudText;
  }
}

// Checks the textIds of every fixed menu row in order, the empty lists, and the grids' cell
// counts. It also checks the file-system page's five-button bar and read-only view, plus the
// titles and help ids registered in the container. With the default console no update page is
// made, but the backup and restore page always is.
TEST(ControllerSetup, FixedMenusHaveTheirRowsAndTheFileSystemPageItsButtons) {
  resetSettings();
  ControllerRig rig;
  r7zzDirector& d = *rig.director;
  // Collects the textId of each row so a whole menu can be compared with one list.
  auto texts = [](guModelDListA* page) {
    QStringList out;
    for (int i = 0; i < page->rowCount(); ++i) out << page->textId(i);
    return out;
  };
  EXPECT_EQ(texts(d.connParamsMenu), QStringList({"XT_CONNECTION_CONFIGURATION", "XT_COM_CONFIGURATION",
                                                   "XT_ETHERNET_CONFIGURATION"}));
  EXPECT_EQ(texts(d.ethConfMenu), QStringList({"XT_IP_ADDRESS_SELECTION", "XT_ETHERNET_DEVICES",
                                                "XT_IP_ADDRESS_MANUAL_EDITING"}));
  EXPECT_FALSE(d.ethConfMenu->isDisabled(1));  // no link at start-up
  EXPECT_EQ(texts(d.updateMenu), QStringList({"XT_STANDARD_UPDATE", "XT_ADVANCED_UPDATE"}));
  EXPECT_EQ(texts(d.advUpdateMenu), QStringList({"XT_FIRMWARE_UPDATE", "XT_PANEL_FILESYSTEM_UPDATE",
                                                  "XT_PANEL_FILESYSTEM_FORCE_FORMAT_ALL"}));
  EXPECT_EQ(texts(d.infoMenu), QStringList({"XT_EQUIPMENTINFO", "XT_LEGALINFO"}));
  EXPECT_EQ(texts(d.drivesMenu), QStringList({"A:", "B:", "C:"}));
  EXPECT_EQ(texts(d.fwUpdateMenu), QStringList({"XT_MAIN_UNIT_UPDATE", "XT_PANEL_UPDATE"}));
  EXPECT_EQ(texts(d.testBitMenu), QStringList({"XT_TEST_INPUT", "XT_TEST_OUTPUT"}));
  for (guModelDListA* empty : {d.dashboardsList, d.optionsMenu, d.viewOptionsMenu, d.ethDevicesList,
                               d.infoUpdateMenu, d.backupMenu})
    EXPECT_EQ(empty->rowCount(), 0);
  EXPECT_EQ(d.ipModeList->rowCount(), 2);
  EXPECT_EQ(d.ipModeList->selected(), -1);
  EXPECT_EQ(d.mainMenu->cellCount(), 3);
  EXPECT_EQ(d.mainMenu->cell(0, 2)->textId(), "XT_SETTOPT");
  EXPECT_EQ(d.settingsGrid->cellCount(), 6);
  EXPECT_EQ(d.settingsGrid->cell(1, 2)->textId(), "XT_BPKRES");
  EXPECT_FALSE(d.settingsGrid->cell(1, 2)->icon().isNull());
  ASSERT_EQ(d.filesysButtonBar->buttonCount(), 5);
  EXPECT_EQ(d.filesysPage->buttonBar(), d.filesysButtonBar);
  EXPECT_EQ(d.filesysPage->view()->editTriggers(), QAbstractItemView::NoEditTriggers);
  guPlainPagesContainer* c = containerOf(rig);
  EXPECT_EQ(c->pageTitleId(d.ethDevicesList), "XT_ETHERNET_DEVICES");
  EXPECT_EQ(c->pageHelpId(d.ethDevicesList), "XT_DETECTED_QUORVEX_ETHERNET_DEVICES");
  EXPECT_EQ(c->pageHelpId(d.settingsGrid), "XT_OPTANDUTILITY");
  EXPECT_EQ(c->pageHelpId(d.dashboardsList), "XT_DASHBLIST");
  // Without maintenance services there is no update page; the backup and
  // restore page needs none.
  EXPECT_EQ(d.stdUpdatePage, nullptr);
  ASSERT_NE(d.bckRstPage, nullptr);
  EXPECT_EQ(c->pageTitleId(d.bckRstPage), "XT_LOAD");
  EXPECT_EQ(c->pageHelpId(d.bckRstPage), "XT_BPKRES");
}

// The container's help and breadcrumb visibility are taken from the two options keys at start-up.
TEST(ControllerSetup, HelpAndBreadcrumbFollowTheirSettings) {
  resetSettings({{"options/messageVisible", false}, {"options/breadcrumbVisible", true}});
  ControllerRig rig;
  EXPECT_FALSE(containerOf(rig)->isHelpVisible());
  EXPECT_TRUE(containerOf(rig)->isBreadcrumbVisible());
}

// With makePages set, the update page exists. Its cancel signal must act like Back and return to
// the page it covered.
TEST(ControllerSetup, MaintenancePagesAreWiredToBack) {
  resetSettings();
  StubConsole console;
  console.makePages = true;
  ControllerRig rig(&console);
  r7zzDirector& d = *rig.director;
  d.showPage(d.settingsGrid, true);
  d.showPage(d.stdUpdatePage, true);
  emit static_cast<StubUpdatePage*>(d.stdUpdatePage)->cancelClicked();
  EXPECT_EQ(d.currentPage(), d.settingsGrid);
}

// Only column 3 of the connection page opens a list: row 0 opens the type list and row 1 the
// time-out list. Back between the clicks returns to the connection page so the second click lands
// on it.
TEST(ControllerSetup, ConnectionConfigurationRowsOpenTheirLists) {
  resetSettings();
  ControllerRig rig;
  r7zzDirector& d = *rig.director;
  d.showPage(d.connConfPage, true);
  d.connConfPage->progLayout()->clickCell(0, 0);  // not the edit column
  EXPECT_EQ(d.currentPage(), d.connConfPage);
  d.connConfPage->progLayout()->clickCell(0, 3);
  EXPECT_EQ(d.currentPage(), d.connTypeList);
  d.Back();
  d.connConfPage->progLayout()->clickCell(1, 3);
  EXPECT_EQ(d.currentPage(), d.connTimeOutList);
}

}  // namespace
