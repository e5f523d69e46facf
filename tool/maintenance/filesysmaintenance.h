#pragma once
// The device maintenance the tool installs behind the controller's
// maintenance seam (r7zzmaintenance.h): the console session
// (filesyssession.h) and the file-system page (filesyspage.h) on top of the
// Ethernet discovery and device configuration (EthMaintenance).
//
//   static FilesysMaintenance maintenance;
//   r7zzMaintenanceSet(&maintenance);   // before the controller is made
//
// Maintenance services with further members (firmware loader, forced
// format, update) derive from this class.
#include "ethmaintenance.h"

class FilesysMaintenance : public EthMaintenance {
 public:
  // param: non-zero forces the console open (filesysConnect's force flag);
  // mainVersion receives the 8 bytes of the main frame's version as Latin-1
  // text; extra receives the device state (status item 113).
  int filesysConnect(r7zzDirector& director, QString* mainVersion, bool showErrors, int param, bool allowEthRecovery,
                     int* extra) override;
  void filesysDisconnect(r7zzDirector& director, bool farewell) override;
  int filesysDriveSet(r7zzDirector& director, const QString& drive) override;
  int filesysDirList(r7zzDirector& director, bool reread) override;
  void filesysCwdGet(r7zzDirector& director) override;
  // A command without file transfer: reply1 receives the reply, reply2 is
  // cleared; the four integers are not used (transfers go through
  // filesysFileDownload, or filesysCommand of filesyssession.h).
  int filesysCommand(r7zzDirector& director, const QString& command, QString* reply1, QString* reply2, int p1, int p2,
                     int p3, int p4, bool reportErrors) override;
  int filesysFileDownload(r7zzDirector& director, const QString& localPath) override;
  void filesysTimer(r7zzDirector& director) override;
  void filesysCheck(r7zzDirector& director) override;
  void filesysDownload(r7zzDirector& director) override;
  void filesysFormat(r7zzDirector& director) override;
  void filesysFormatAll(r7zzDirector& director) override;
  void filesysEraseFlash(r7zzDirector& director) override;
  void selFileSys(r7zzDirector& director, const QModelIndex& index) override;
};
