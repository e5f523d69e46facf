// Test-bit menu and backup-restore menu of the controller: the product's
// input and output test pages, and the four parameter-file operations
// (load without a device, restore into the device, back the device up,
// factory reset).
#include <QApplication>

#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "plainpage.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"
#include "r7zzserveri.h"
#include "r7zzuserlevel.h"
#include "widgetutils.h"

namespace {

// Rows of the backup list.
enum BackupRowE { bckLoad = 0, bckRestore = 1, bckBackup = 2, bckFactory = 3 };

// The device state of its manual mode, the only one that allows a factory reset.
constexpr std::uint32_t devStateManual = 12;

QString endUserName() { return QStringLiteral("END USER"); }

}  // namespace

void r7zzDirector::TestBit() {
  // The settings grid offers the cell only while connected; the state may
  // have changed since the grid was shown.
  if (!connected || !testBitMenu) return;
  showPage(testBitMenu, true);
}

void r7zzDirector::selTestBit(const QModelIndex& index) {
  if (!index.isValid()) return;
  QString key;
  if (index.row() == 0) key = QStringLiteral("XT_TEST_INPUT");
  else if (index.row() == 1) key = QStringLiteral("XT_TEST_OUTPUT");
  else return;
  // The test pages ask nothing of the header's Home and Back.
  menuOpenParamPage(*this, key, key, false);
}

void r7zzDirector::BackupRestore() {
  if (!backupMenu) return;
  backupMenu->clear();
  const bool endUser = userLevelGet() == userLevelEnd;
  const bool manual = connected && r7zzServerI_DevStateGet(0) == devStateManual;
  const QString none;
  backupMenu->addRow(QStringLiteral("XT_LOAD"), none, false);
  backupMenu->addRow(QStringLiteral("XT_RESTORE"), none, false);
  backupMenu->addRow(QStringLiteral("XT_BACKUP"), none, false);
  backupMenu->addRow(QStringLiteral("XT_FACTORY"), none, false);
  backupMenu->setReadOnly(bckLoad, connected);
  backupMenu->setReadOnly(bckRestore, connected || endUser);
  backupMenu->setReadOnly(bckBackup, false);
  backupMenu->setReadOnly(bckFactory, !connected || endUser || !manual);
  showPage(backupMenu, true);
}

void r7zzDirector::selBackupRestore(const QModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  const bool endUser = userLevelName == endUserName();
  switch (row) {
    case bckLoad:
      if (connected) return;
      break;
    case bckRestore:
      if (connected || endUser) return;
      break;
    case bckBackup:
      break;
    case bckFactory:
      if (!connected || endUser || r7zzServerI_DevStateGet(0) != devStateManual) return;
      break;
    default:
      return;
  }

  if (row != bckFactory) {
    guPlainPagesContainer* container = menuContainer(*this);
    auto* layout = bckRstPage ? qobject_cast<ProgLayout*>(bckRstPage->layout()) : nullptr;
    if (!container || !layout) return;
    showPage(bckRstPage, true);
    // Exactly one operation answers the page's OK: the one chosen now.
    disconnect(layout, SIGNAL(okcancOkClicked()), this, nullptr);
    struct ModeS {
      BackupRestoreModeE mode;
      const char* title;
      const char* slot;
    };
    const ModeS modes[] = {
        {load_mode, "XT_LOAD", SLOT(ConnectDeviceLoad())},
        {restore_mode, "XT_RESTORE", SLOT(ConnectDeviceDownload())},
        {backup_mode, "XT_BACKUP", SLOT(ConnectDeviceUpload())},
    };
    const ModeS& m = modes[row];
    bckRstFileListFill(m.mode);
    container->titleTextUpdate(WidgetUtils::trId(QLatin1String(m.title)));
    connect(layout, SIGNAL(okcancOkClicked()), this, m.slot);
    return;
  }

  // Factory reset.
  if (!showMessageBox(messageQuestion, tr("ST_FACTORY_REQUEST"), currentPage(), -1)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents();
  // A command that never reached the server fails the reset at once. A slow
  // answer does not: restoring its factory data may take the device longer
  // than a command's own wait, and the reset is done once the device's data
  // are available again.
  std::uint32_t result = r7zzServerI_Command(15, 0, 0, 0, 0);  // select set 0
  if (result != R7ZZSRVI_NOT_QUEUED) result = r7zzServerI_Request(27);  // restore the factory data
  if (result != R7ZZSRVI_NOT_QUEUED) result = r7zzServerI_WaitDataAvail(r7zzfw::kFactoryResetWaitMs);
  QApplication::restoreOverrideCursor();
  if (result == R7ZZSRVI_OK)
    showMessageBox(messageInformation, tr("ST_OPERATION_SUCCESS"), currentPage(), -1);
  else
    showMessageBox(messageError, tr("ST_CONNECTION_ERROR"), currentPage(), static_cast<int>(result));
}
