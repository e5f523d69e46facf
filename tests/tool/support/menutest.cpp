/*
 * Provides the menu-test fixture and its doubles. TestDirector and StubMaintenance record each
 * hook call as a string in their calls list and answer from fields the test sets.
 * MenuFixture::SetUp installs the maintenance stub and the responders for message boxes, the
 * keyboard and login back-off. It then builds a TestDirector on a new main stack and clears the
 * calls made during start-up. TearDown deletes the stack and runs deferred deletions before
 * uninstalling the hooks. The login helpers move the user level through the real login, first
 * writing a password configuration for the production level.
 */
#include "menutest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelmlista.h"
#include "gulistpage.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "r7zzaccesscode.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

namespace menutest {

const char* const kProdPassword = "7412589630";
const char* const kOemCode = "70924";
const char* const kServiceCode = "482915";

void writeProdConfig() {
  const QString path = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/QUORVEX/t4kzzprod.conf";
  const QByteArray salt = "00112233445566778899aabbccddeeff";
  const int iterations = 1000;
  // The file holds one key=value line each for salt, hash and iterations. The salt bytes are
  // hex-encoded, so the 32-character salt becomes 64 hex digits. The hash must be derived with the
  // same salt and iteration count that the file states.
  const QByteArray text = "salt=" + salt.toHex() + "\nhash=" +
                          accessCodeDerive(kProdPassword, salt, iterations).toHex() +
                          "\niterations=" + QByteArray::number(iterations) + "\n";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file is closed, and its data flushed, when f goes out of scope.
  f.write(text);
}

void loginAs(r7zzDirector& director, int level) {
  // Indexed by level, which loginLevel has already restricted to 0..3.
  static const char* const names[] = {"END USER", "OEM USER", "SERVICE USER", "PROD USER"};
  loginLevel(level);
  // A failed ASSERT in loginLevel returns only from that function. This check stops here before
  // the names lookup and the name change.
  if (::testing::Test::HasFatalFailure()) return;
  director.userLevelName = QLatin1String(names[level]);
}

void loginLevel(int level) {
  ASSERT_TRUE(level >= 0 && level <= 3);
  bool ok = false;
  switch (level) {
    // Level L logs in as userLevelLogin(L + 1, code); only the end-user level needs no code.
    case 0: ok = userLevelLogin(1, nullptr); break;
    case 1: ok = userLevelLogin(2, kOemCode); break;
    case 2: ok = userLevelLogin(3, kServiceCode); break;
    default:
      // The production login reads the configuration file, so the file is written first.
      writeProdConfig();
      ok = userLevelLogin(4, kProdPassword);
      break;
  }
  ASSERT_TRUE(ok) << "login to level " << level;
  // userLevelGet reports the 0-based level, so it must equal the requested one.
  ASSERT_EQ(userLevelGet(), level);
}

// --- TestDirector ------------------------------------------------------------

TestDirector::TestDirector(QObject* parent)
    : r7zzDirector(parent, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")) {}

void TestDirector::selInfo(const QModelIndex& index) { calls << QStringLiteral("selInfo(%1)").arg(index.row()); }

DashboardViewer* TestDirector::createDashboard(const QString& className) {
  calls << QStringLiteral("createDashboard(%1)").arg(className);
  // Unknown classes get no page. A known class gets a TestDashboard whose enterDash returns the
  // mapped bool.
  if (!dashClasses.contains(className)) return nullptr;
  auto* page = new TestDashboard(dashClasses.value(className));
  dashboardsMade << page;
  return page;
}

ParamViewer* TestDirector::createParamPage(const QString& key) {
  calls << QStringLiteral("createParamPage(%1)").arg(key);
  if (unknownParamKeys.contains(key)) return nullptr;
  auto* page = new TestParamPage(key);
  paramPagesMade << page;
  return page;
}

void TestDirector::fillDashboardMenu() {
  calls << QStringLiteral("fillDashboardMenu");
  // The list and the entries are both cleared first, so filling the menu again does not duplicate
  // rows.
  dashboardsList->clear();
  dashboardEntries.clear();
  for (const DashboardMenuEntry& e : dashEntries) {
    dashboardsList->addRow(QString::fromUtf8(e.titleId), QString(), e.disabled);
    dashboardEntries << e;
  }
}

int TestDirector::fillSetMenu(guModelMListA* page, QList<SetMenuEntry>& entries) {
  calls << QStringLiteral("fillSetMenu");
  for (int i = 0; i < sets.size(); ++i) {
    // Each row gets two 8x8 icons for both states, the deletable and copyable flags, and the label
    // i + 1; for example, the third set is labelled "3".
    const QList<QPixmap> icons{QPixmap(8, 8), QPixmap(8, 8)};
    page->addRow(icons, icons, {sets.at(i).deletable, sets.at(i).copyable}, QString::number(i + 1));
    entries << sets.at(i);
  }
  return fillSetAnswer;
}

int TestDirector::fillParamMenu(guModelDListA* page, int iSet, int reserved) {
  calls << QStringLiteral("fillParamMenu(%1,%2)").arg(iSet).arg(reserved);
  for (const QString& k : paramKeys) {
    page->addRow(k, QString(), false);
    // Returns 0 however many keys were added.
    paramEntries << ParamMenuEntry{k.toUtf8()};
  }
  return 0;
}

void TestDirector::fillHwProgMenu(guModelDListA* page, QList<ParamMenuEntry>& entries) {
  calls << QStringLiteral("fillHwProgMenu");
  for (const QString& k : paramKeys) {
    page->addRow(k, QString(), false);
    entries << ParamMenuEntry{k.toUtf8()};
  }
}

void TestDirector::deleteSet(int iSet) { calls << QStringLiteral("deleteSet(%1)").arg(iSet); }

void TestDirector::showSetSelection(int iSet) { calls << QStringLiteral("showSetSelection(%1)").arg(iSet); }

// --- StubMaintenance -----------------------------------------------------------

PlainPage* StubMaintenance::stdUpdatePageCreate(r7zzDirector&, QWidget* parent) {
  return new StubUpdatePage(parent);
}

void StubMaintenance::modelOptionsCheckedSet(r7zzDirector&, bool overwriteAll) {
  calls << QStringLiteral("modelOptionsCheckedSet(%1)").arg(overwriteAll);
}

PlainPage* StubMaintenance::bckRstPageCreate(r7zzDirector&, QWidget* parent) {
  // A bare page with a ProgLayout attached, enough for the backup/restore menu to show.
  auto* page = new PlainPage(0, parent);
  new ProgLayout(page, true, nullptr, 0);
  return page;
}

void StubMaintenance::bckRstFileListFill(r7zzDirector&, BackupRestoreModeE mode) { fills << mode; }

int StubMaintenance::filesysConnect(r7zzDirector&, QString*, bool showErrors, int param, bool allowEthRecovery,
                                    int*) {
  // The bools are printed as integers, so showErrors true, param 0 and allowEthRecovery true
  // record "filesysConnect(1,0,1)".
  calls << QStringLiteral("filesysConnect(%1,%2,%3)").arg(showErrors).arg(param).arg(allowEthRecovery);
  return connectAnswer;
}

void StubMaintenance::filesysDisconnect(r7zzDirector&, bool farewell) {
  calls << QStringLiteral("filesysDisconnect(%1)").arg(farewell);
}

int StubMaintenance::filesysDriveSet(r7zzDirector&, const QString& drive) {
  calls << QStringLiteral("filesysDriveSet(%1)").arg(drive);
  // Drives missing from the map answer 0.
  return driveAnswers.value(drive, 0);
}

int StubMaintenance::filesysDirList(r7zzDirector&, bool reread) {
  calls << QStringLiteral("filesysDirList(%1)").arg(reread);
  return dirListAnswer;
}

void StubMaintenance::filesysCwdGet(r7zzDirector&) { calls << QStringLiteral("filesysCwdGet"); }

void StubMaintenance::filesysForceFormatAll(r7zzDirector&) { calls << QStringLiteral("filesysForceFormatAll"); }

void StubMaintenance::ethDevicesScan(r7zzDirector&, bool busyIndication) {
  calls << QStringLiteral("ethDevicesScan(%1)").arg(busyIndication);
}

int StubMaintenance::ethConfSend(r7zzDirector&) {
  calls << QStringLiteral("ethConfSend");
  return confSendAnswer;
}

void StubMaintenance::updEthConfMenu(r7zzDirector& director, const ETHDeviceInfoT& device) {
  calls << QStringLiteral("updEthConfMenu(%1.%2.%3.%4)")
               .arg(device.ipAddr[0])
               .arg(device.ipAddr[1])
               .arg(device.ipAddr[2])
               .arg(device.ipAddr[3]);
  // The device is stored on the director, as the real service would do, so pages reading
  // editDevice see it.
  director.editDevice = device;
}

void StubMaintenance::ethConfMenuIconsSet(r7zzDirector& director, bool staticMode, bool enable) {
  calls << QStringLiteral("ethConfMenuIconsSet(%1,%2)").arg(staticMode).arg(enable);
  // The page is locked whenever the icons are disabled.
  director.ethDevicePageLocked = !enable;
}

void StubMaintenance::selProd(r7zzDirector&, const QModelIndex& index) {
  calls << QStringLiteral("selProd(%1,%2)").arg(index.row()).arg(index.column());
}

// --- MenuFixture ---------------------------------------------------------------

void MenuFixture::SetUp() {
  QFile::remove(settingsFilePath());
  userLevelReset();
  loginPauses.clear();
  // Login back-off pauses are recorded rather than waited out.
  userLevelBackoffHookSet([this](int ms) { loginPauses << ms; });
  QvxMessageBox::clearRequests();
  QvxMessageBox::setResponder([this](const QvxMessageBoxRequest&) { return boxAnswer; });
  QvxKeyboard::clearRequests();
  // The default answer returns the initial text with ok false.
  keyAnswer = [](const QvxKeyboardRequest& r) { return QvxKeyboardAnswer{r.initialText, false}; };
  // Goes through keyAnswer on each call, so keyboardAnswers can replace the answer at any point in
  // a test.
  QvxKeyboard::setResponder([this](const QvxKeyboardRequest& r) { return keyAnswer(r); });
  // Installed before the director is built and left in place until TearDown.
  r7zzMaintenanceSet(&maint);
  stack = new guMainStack;
  d = new TestDirector(stack);
  // The batch mode queued by the start-up runs now, before any test step.
  QCoreApplication::processEvents();
  // Clears the calls made during start-up, so tests see only their own.
  maint.calls.clear();
  d->calls.clear();
}

void MenuFixture::TearDown() {
  // The tests set the connection flag by hand: there is no link to close.
  d->connected = false;
  // The director was created with the stack as its parent, so deleting the stack deletes the
  // director too.
  delete stack;
  // Objects queued with deleteLater are destroyed here, while the hooks they may call are still
  // installed.
  flushDeletes();
  r7zzMaintenanceSet(nullptr);
  QvxKeyboard::setResponder(nullptr);
  QvxMessageBox::setResponder(nullptr);
  userLevelBackoffHookSet(nullptr);
  // Resets the user level so the next test starts logged out.
  userLevelReset();
}

guPlainPagesContainer* MenuFixture::container() const { return stack->pagesContainer(); }

guPlainBar* MenuFixture::header() const { return container()->header(); }

QWidget* MenuFixture::shown() const { return container()->getPage(); }

bool MenuFixture::touch(QWidget* listPage, int row, int column) {
  // qobject_cast yields null for any other widget type. ADD_FAILURE records the failure without
  // ending the test.
  auto* page = qobject_cast<guListPage*>(listPage);
  if (!page) {
    ADD_FAILURE() << "not a list page";
    return false;
  }
  return page->progLayout()->clickCell(row, column);
}

void MenuFixture::flushDeletes() {
  // Delivers the pending DeferredDelete events, then handles whatever events those deletions post.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

ETHDeviceInfoT MenuFixture::device(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                                   std::uint8_t ipMode) {
  ETHDeviceInfoT dev;
  dev.ipAddr[0] = a;
  dev.ipAddr[1] = b;
  dev.ipAddr[2] = c;
  dev.ipAddr[3] = d;
  dev.ipMode = ipMode;
  dev.subnetMask[0] = 255;
  dev.subnetMask[1] = 255;
  dev.subnetMask[2] = 255;
  return dev;
}

}  // namespace menutest
