/*
 * Each member forwards to the same-named free function of the console session or the file-system
 * page with the same director, adapting only where the override's signature differs.
 * filesysConnect turns the int param into the force flag and turns the raw version record into a
 * QString. filesysCommand sends a command without any file or progress.
 */
#include "filesysmaintenance.h"

#include "filesyspage.h"
#include "filesyssession.h"

int FilesysMaintenance::filesysConnect(r7zzDirector& director, QString* mainVersion, bool showErrors, int param,
                                       bool allowEthRecovery, int* extra) {
  // Zeroed, so a connect that returns before the device was asked leaves byte 6 at zero, and the
  // caller gets an empty string.
  char version[8] = {};
  const int r = ::filesysConnect(director, mainVersion != nullptr ? version : nullptr, showErrors, param != 0,
                                 allowEthRecovery, extra);
  // Filled once the device was asked (its "-" stands in every record).
  if (mainVersion != nullptr) *mainVersion = version[6] == '-' ? QString::fromLatin1(version, sizeof version) : QString();
  return r;
}

void FilesysMaintenance::filesysDisconnect(r7zzDirector& director, bool farewell) {
  ::filesysDisconnect(director, farewell);
}

int FilesysMaintenance::filesysDriveSet(r7zzDirector& director, const QString& drive) {
  return ::filesysDriveSet(director, drive);
}

int FilesysMaintenance::filesysDirList(r7zzDirector& director, bool reread) {
  return ::filesysDirList(director, reread);
}

// The session's 0 or -1 is dropped; a failure has already cleared consolePath and gone back a
// page.
void FilesysMaintenance::filesysCwdGet(r7zzDirector& director) { ::filesysCwdGet(director); }

int FilesysMaintenance::filesysCommand(r7zzDirector& director, const QString& command, QString* reply1,
                                       QString* reply2, int, int, int, int, bool reportErrors) {
  // With no local file, a "get" or "put" here moves no data, though the session still sends its
  // closing empty line.
  if (reply2 != nullptr) reply2->clear();
  return ::filesysCommand(director, command, reply1, QString(), 0, 0, nullptr, nullptr, reportErrors);
}

int FilesysMaintenance::filesysFileDownload(r7zzDirector& director, const QString& localPath) {
  return ::filesysFileDownload(director, localPath);
}

void FilesysMaintenance::filesysTimer(r7zzDirector& director) { ::filesysTimer(director); }
void FilesysMaintenance::filesysCheck(r7zzDirector& director) { ::filesysCheck(director); }
void FilesysMaintenance::filesysDownload(r7zzDirector& director) { ::filesysDownload(director); }
void FilesysMaintenance::filesysFormat(r7zzDirector& director) { ::filesysFormat(director); }
void FilesysMaintenance::filesysFormatAll(r7zzDirector& director) { ::filesysFormatAll(director); }
void FilesysMaintenance::filesysEraseFlash(r7zzDirector& director) { ::filesysEraseFlash(director); }
void FilesysMaintenance::selFileSys(r7zzDirector& director, const QModelIndex& index) {
  ::selFileSys(director, index);
}
