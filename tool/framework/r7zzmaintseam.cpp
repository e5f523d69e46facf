// The controller's device-maintenance members. The console, discovery and
// maintenance pages are handed on to the maintenance services
// (r7zzmaintenance.h); the list fills and the page choices that need
// nothing but the controller's own pages are done here.
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"
#include "r7zzserveri.h"
#include "r7zzuserlevel.h"

namespace {

// Whether the production library can be loaded from the program's folder.
bool prodLibraryLoads() { return prodLibraryOpen() != nullptr; }

}  // namespace

// --- handed on to the maintenance services ----------------------------------

int r7zzDirector::filesysConnect(QString* mainVersion, bool showErrors, int param, bool allowEthRecovery,
                                 int* extra) {
  // Every member in this group passes *this to the services, so they can reach the controller's
  // pages and state. With the built-in services, console calls return maintNotAvailable, or 0 for
  // filesysConnect.
  return maintenance->filesysConnect(*this, mainVersion, showErrors, param, allowEthRecovery, extra);
}

void r7zzDirector::filesysDisconnect(bool farewell) { maintenance->filesysDisconnect(*this, farewell); }

int r7zzDirector::filesysDriveSet(const QString& drive) { return maintenance->filesysDriveSet(*this, drive); }

int r7zzDirector::filesysDirList(bool reread) { return maintenance->filesysDirList(*this, reread); }

void r7zzDirector::filesysCwdGet() { maintenance->filesysCwdGet(*this); }

int r7zzDirector::filesysCommand(const QString& command, QString* reply1, QString* reply2, int p1, int p2, int p3,
                                 int p4, bool reportErrors) {
  return maintenance->filesysCommand(*this, command, reply1, reply2, p1, p2, p3, p4, reportErrors);
}

int r7zzDirector::filesysFileDownload(const QString& localPath) {
  return maintenance->filesysFileDownload(*this, localPath);
}

void r7zzDirector::ethDevicesScan(bool force) { maintenance->ethDevicesScan(*this, force); }

int r7zzDirector::ethConfSend() { return maintenance->ethConfSend(*this); }

void r7zzDirector::ethConfMenuIconsSet(bool staticMode, bool enable) {
  maintenance->ethConfMenuIconsSet(*this, staticMode, enable);
}

void r7zzDirector::modelOptionsCheckedSet(bool overwriteAll) {
  maintenance->modelOptionsCheckedSet(*this, overwriteAll);
}

void r7zzDirector::bckRstFileListFill(BackupRestoreModeE mode) { maintenance->bckRstFileListFill(*this, mode); }

void r7zzDirector::selFWUpdate(const QModelIndex& index) { maintenance->selFWUpdate(*this, index); }
void r7zzDirector::selFileSys(const QModelIndex& index) { maintenance->selFileSys(*this, index); }
void r7zzDirector::filesysCheck() { maintenance->filesysCheck(*this); }
void r7zzDirector::filesysDownload() { maintenance->filesysDownload(*this); }
void r7zzDirector::filesysFormat() { maintenance->filesysFormat(*this); }
void r7zzDirector::filesysFormatAll() { maintenance->filesysFormatAll(*this); }
void r7zzDirector::filesysEraseFlash() { maintenance->filesysEraseFlash(*this); }
void r7zzDirector::filesysTimer() { maintenance->filesysTimer(*this); }
void r7zzDirector::filesysForceFormatAll() { maintenance->filesysForceFormatAll(*this); }
void r7zzDirector::selEthConf(const QModelIndex& index) { maintenance->selEthConf(*this, index); }
void r7zzDirector::selEthConfMenu(const QModelIndex& index) { maintenance->selEthConfMenu(*this, index); }
// The device arrives by value and is handed on as a const reference.
void r7zzDirector::updEthConfMenu(ETHDeviceInfoT device) { maintenance->updEthConfMenu(*this, device); }
void r7zzDirector::selProd(const QModelIndex& index) { maintenance->selProd(*this, index); }

// --- done by the controller itself --------------------------------------------

void r7zzDirector::InfoUpdate() {
  if (infoUpdateMenu == nullptr) return;
  // The menu is cleared and rebuilt on each call, so its rows follow the current connection state
  // and user level.
  infoUpdateMenu->clear();
  infoUpdateMenu->addRow(QStringLiteral("XT_INFORMATION"), QString(), false);
  // Row 1 is the update while disconnected and the production while
  // connected.
  if (!connected) {
    infoUpdateMenu->addRow(QStringLiteral("XT_UPDATE"), QString(), false);
    // At userLevelEnd the update row is read-only.
    infoUpdateMenu->setReadOnly(1, userLevelGet() == userLevelEnd);
  } else if (prodLibraryLoads()) {
    std::uint32_t version = 0;
    // version starts at 0, so if the call leaves it unwritten, the production row stays hidden.
    r7zzServerI_StatGet(94, &version);
    // The data version is a signed item: an unset -1 is no version at all.
    if (static_cast<std::int32_t>(version) > 9) {
      infoUpdateMenu->addRow(QStringLiteral("XT_PRODUCTION"), QString(), false);
      // The production row can be edited only at userLevelProd.
      infoUpdateMenu->setReadOnly(1, userLevelGet() != userLevelProd);
    }
  }
  showPage(infoUpdateMenu, true);
}

void r7zzDirector::Users() {
  if (userList == nullptr) return;
  userList->clear();
  const int level = userLevelGet();
  // The last level is listed only when the production library loads. If the current level is that
  // last one but the library does not load, no row is marked.
  const int levels = prodLibraryLoads() ? 4 : 3;
  for (int i = 0; i < levels; ++i) userList->addRow(::userLevelName(i), i == level);
  showPage(userList, true);
}

void r7zzDirector::selConnConf(const QModelIndex& index) {
  // Only column 3 reacts. Row 0 opens the connection type list, row 1 the time-out list, and other
  // rows nothing.
  if (index.column() != 3) return;
  if (index.row() == 0)
    showPage(connTypeList, true);
  else if (index.row() == 1)
    showPage(connTimeOutList, true);
}

void r7zzDirector::FnButtonClick() {
  QWidget* shown = currentPage();
  // On the detected-devices and IP address selection pages, the function button forces a new scan
  // and shows its outcome. On any other page, or with no page shown, it opens the set selection
  // with -1 rather than a set number.
  if (shown != nullptr && (shown == ethDevicesList || shown == ipAddrSelList)) {
    ethDevicesScan(true);
    menuDeviceScanOutcomeShow(*this);
  } else
    showSetSelection(-1);
}
