/*
 * Sets up and tears down the director an update test drives. make clears what an earlier run may
 * have left (maintenance modules, file-system session, settings file, box requests, update log,
 * kept calibration) before building. drop undoes it and can follow a make that returned false.
 */
#include "upd_tool.h"

#include <QDir>
#include <QFile>
#include <QPixmap>

#include "filesyssession.h"
#include "loaderutil.h"
#include "maint_console.h"
#include "qvxmessagebox.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"

namespace updtest {

bool UpdateTool::make() {
  mainttest::resetMaintenanceModules();
  filesysSessionReset();
  QFile::remove(settingsFilePath());
  QvxMessageBox::clearRequests();
  // The update maintenance is in place only while the director is constructed, and is cleared
  // right after.
  r7zzMaintenanceSet(&maintenance);
  stack = new guMainStack;
  d = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  r7zzMaintenanceSet(nullptr);
  page = qobject_cast<r7zzStdUpdatePage*>(d->stdUpdatePage);
  if (page == nullptr) return false;
  QDir(page->updFolderGet() + QStringLiteral("/log")).removeRecursively();
  QDir(page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
  // Waits are recorded, not slept, so a run goes at once and a test can check each bound.
  page->ops().wait = [this](std::uint32_t ms) { waits << ms; };
  // The boot loader's own pauses (a second before leaving it).
  loaderSleepFnSet([](std::uint32_t) {});
  return true;
}

void UpdateTool::drop() {
  if (d != nullptr && d->consoleState) filesysDisconnect(*d, true);
  delete d;
  d = nullptr;
  page = nullptr;
  delete stack;
  stack = nullptr;
  while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  loaderSleepFnSet(nullptr);
}

}  // namespace updtest
