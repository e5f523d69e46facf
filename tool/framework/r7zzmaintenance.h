#pragma once
// The device maintenance services that the generic controller calls: the
// device console and its file-system commands, the firmware and file-system
// pages, the Ethernet discovery and configuration, and the two maintenance
// pages built at start-up (standard update, backup and restore).
//
// The controller reaches them only through this class. The controller's
// members of the same names (filesysConnect, filesysDirList, ethDevicesScan,
// ...) hand each call on to the services object held in
// r7zzDirector::maintenance, so that the maintenance code can be built on
// its own and a test can put a stub console in its place.
//
// This base class is the state of a tool without maintenance: it runs no
// console (every console operation fails with maintNotAvailable, and
// filesysConnect answers 0, "not ready"), makes no update page (null), finds no
// Ethernet devices and ignores the maintenance slots except the page
// choices of the Ethernet configuration menu (selEthConf). The backup and
// restore page (r7zzbackuprestore.h) needs no maintenance: it is built here.
// The maintenance code derives from it and installs
// its object with r7zzMaintenanceSet before the controller is made, since
// the controller builds the two maintenance pages during its construction.
#include <QModelIndex>
#include <QString>

#include "r7zzethdeviceinfo.h"

class PlainPage;
class QWidget;
class r7zzDirector;

// Mode of the backup and restore page.
enum BackupRestoreModeE { backup_mode = 0, load_mode = 1, restore_mode = 2 };

// Result of a console operation that the tool cannot carry out because no
// maintenance services are installed.
constexpr int maintNotAvailable = -1;

class r7zzMaintenanceI {
 public:
  virtual ~r7zzMaintenanceI();

  // --- pages built by the controller at start-up ---------------------------
  // The standard update page (a PlainPage that emits cancelClicked() when
  // the user cancels), parent the main window stack. Null: no such page.
  virtual PlainPage* stdUpdatePageCreate(r7zzDirector& director, QWidget* parent);
  // Stores the overwrite-all flag of the standard update page and sets the
  // check mark of its row "XT_OVERWRITE_ALL" to match.
  virtual void modelOptionsCheckedSet(r7zzDirector& director, bool overwriteAll);
  // The backup and restore page, parent the main window stack. Its layout is
  // a ProgLayout (page->layout()) that emits okcancOkClicked() and
  // okcancCancelClicked(). Null: no such page.
  virtual PlainPage* bckRstPageCreate(r7zzDirector& director, QWidget* parent);
  // Fills the page's single file row ("XT_FILE") for mode with the target
  // file (r7zzDirector::qTargetFileGet) or "--------".
  virtual void bckRstFileListFill(r7zzDirector& director, BackupRestoreModeE mode);

  // --- device console ------------------------------------------------------
  // Opens the console link (see r7zzDirector::filesysConnect): greater than
  // 0 when ready for a drive selection; -1 at once while connected through
  // the server; 0 or less on failure, after its own messages.
  virtual int filesysConnect(r7zzDirector& director, QString* mainVersion, bool showErrors, int param,
                             bool allowEthRecovery, int* extra);
  // Closes the console link when it is open; farewell sends "byebye" first.
  virtual void filesysDisconnect(r7zzDirector& director, bool farewell);
  // "drive" with "A:", "B:" or "C:" (either case); 0 on success.
  virtual int filesysDriveSet(r7zzDirector& director, const QString& drive);
  // Lists the device's current folder into the file-system page; reread
  // first re-reads the current folder and fails when that fails. 0 on success.
  virtual int filesysDirList(r7zzDirector& director, bool reread);
  // Reads the device's current folder into r7zzDirector::consolePath.
  virtual void filesysCwdGet(r7zzDirector& director);
  // One console command and its reply; 0 on success, else a console error
  // code. reportErrors shows the error itself (not for "keepalive").
  virtual int filesysCommand(r7zzDirector& director, const QString& command, QString* reply1, QString* reply2,
                             int p1, int p2, int p3, int p4, bool reportErrors);
  // Sends a local file into the device's current folder ("put" and XMODEM,
  // with a progress dialog); 0 on success.
  virtual int filesysFileDownload(r7zzDirector& director, const QString& localPath);
  // Asks its own confirmation, then formats the whole device file system.
  virtual void filesysForceFormatAll(r7zzDirector& director);
  // The keepalive tick of the console ("keepalive").
  virtual void filesysTimer(r7zzDirector& director);
  // The five buttons of the file-system page and its rows.
  virtual void filesysCheck(r7zzDirector& director);
  virtual void filesysDownload(r7zzDirector& director);
  virtual void filesysFormat(r7zzDirector& director);
  virtual void filesysFormatAll(r7zzDirector& director);
  virtual void filesysEraseFlash(r7zzDirector& director);
  virtual void selFileSys(r7zzDirector& director, const QModelIndex& index);
  // A row of the firmware update menu.
  virtual void selFWUpdate(r7zzDirector& director, const QModelIndex& index);

  // --- Ethernet discovery and device configuration -------------------------
  // Runs the discovery; refills r7zzDirector::ethDevices and the IP address
  // selection list and preselects the row of "link/communicationIpAddr".
  // force: scan even while the last scan's list is valid and the selection
  // names one of its rows (a scan shows the header's busy indicator).
  virtual void ethDevicesScan(r7zzDirector& director, bool force);
  // Sends the Ethernet device page's configuration to the device; 0 on
  // success, else non-zero after "ST_ETHERNET_CONFIGURATION_ERROR".
  virtual int ethConfSend(r7zzDirector& director);
  // Refills the Ethernet device page and the device edit record from device.
  virtual void updEthConfMenu(r7zzDirector& director, const ETHDeviceInfoT& device);
  // State icons of the Ethernet device page's editable rows; the page's
  // locked flag becomes !enable.
  virtual void ethConfMenuIconsSet(r7zzDirector& director, bool staticMode, bool enable);
  // A row of the Ethernet configuration menu. Base: row 0 scans (with
  // ethDevicesScan) and shows the IP address selection list, its touches
  // going to the list's mark and to selIPAddress; row 1 scans and shows the
  // detected devices; row 2 shows the manual address page, its row 0
  // ("XT_IP_ADDRESS") holding "link/communicationIpAddr".
  virtual void selEthConf(r7zzDirector& director, const QModelIndex& index);
  // A row of the detected-devices page.
  virtual void selEthConfMenu(r7zzDirector& director, const QModelIndex& index);

  // --- production page -------------------------------------------------------
  virtual void selProd(r7zzDirector& director, const QModelIndex& index);
};

// The services every controller made from now on uses; null puts back the
// built-in state without maintenance. The object is not owned and must
// outlive the controllers that use it.
void r7zzMaintenanceSet(r7zzMaintenanceI* services);
// The installed services, or the built-in ones without maintenance.
r7zzMaintenanceI* r7zzMaintenanceGet();
