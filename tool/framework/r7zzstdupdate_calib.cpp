// The device's calibration across the overwrite-all download, which
// formats the device's whole file system, calibration included; the
// calibration cannot be made again in the field, so it is fetched and kept
// for its device before "format *" (r7zzstdupdate_fetch.cpp,
// r7zzstdupdate_keep.cpp) and put back after it (r7zzstdupdate_put.cpp).
// Here: the put back after the format, and the device the run talks to
// after every reconnect. A device other than the one the run started on
// (or one that cannot be identified) ends the run before anything more is
// fetched, formatted or put.
//
// A copy belongs to its device by the serial number. A device without one
// (not through production yet) gets its copy back within the run only:
// across runs it cannot be told apart from another, so its copy is never
// put back by itself, and a run that leaves a device without calibration
// says so and names the copies that may be its own instead of reporting
// plain success.
#include "r7zzdirector.h"
#include "r7zzfwtiming.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

r7zzDeviceIdentity r7zzStdUpdatePage::deviceIdentity() {
  return updOps.identity ? updOps.identity(*pDirector) : r7zzDeviceIdentity();
}

bool r7zzStdUpdatePage::sameDeviceAgain() {
  reachedDevice = deviceIdentity();
  // Whatever answers after a reconnect gets something only when it is
  // known to be the device the run started on: a run that could not
  // identify its device at the start, or a device that cannot be
  // identified now, cannot be compared.
  if (runDevice.sameDevice(reachedDevice)) return true;
  const QString answering = updCharsShown(reachedDevice.describe(), true);
  if (!runDevice.read)
    updLogWrite(QStringLiteral("Reconnect - the device of this run was not identified at its start, answering: ") +
                answering);
  else
    updLogWrite(QStringLiteral("Reconnect - not the device of this run: ") + answering);
  return false;
}

r7zzStdUpdatePage::Reached r7zzStdUpdatePage::linkRegain() {
  // The link is lost: its "byebye" fails unseen (the run says at its end
  // what came of it), and the console is opened anew.
  deviceCommand(QStringLiteral("byebye"));
  updOps.disconnect(*pDirector, false);
  for (int attempt = 0; attempt < r7zzfw::kUpdCalibReconnectAttempts; ++attempt) {
    // The device needs its time to come back (a link dropped, a device
    // restarting its console after the format).
    updOps.wait(r7zzfw::kUpdWaitAfterFormatMs);
    const int c = updOps.connect(*pDirector, nullptr, false, false, false, nullptr);
    updLogWrite(QStringLiteral("Calibration reconnect %1 eErr = %2").arg(attempt).arg(c));
    if (c < 0) continue;
    if (c == 0) {
      // Reached without a console: nothing can be put on it this time.
      updOps.disconnect(*pDirector, false);
      continue;
    }
    // Only the device the calibration came from gets it: one that cannot
    // be told apart from another gets nothing, and nothing more is sent.
    return sameDeviceAgain() ? Reached::Same : Reached::Other;
  }
  return Reached::None;
}

r7zzStdUpdatePage::Restored r7zzStdUpdatePage::calibrationRestore(bool bRemotePanel, bool formatDone) {
  const QString copy = calibKept;
  // Just formatted: nothing of the device's is there to keep.
  CalibHeld formatted;
  formatted.formatted = true;
  // The put-back's account spans a reconnect: the puts sent, what the
  // device held before the first, and C:\ and C:\CALIB as they were then.
  PutAccount account;
  PutResult put = calibrationPut(copy, bRemotePanel, formatted, account);
  Reached reached = Reached::Same;
  // A lost link is waited for (also one lost while the put was read back);
  // what the device holds then is seen anew.
  if (put.put == Put::LinkLost) {
    reached = linkRegain();
    if (reached == Reached::Same) put = calibrationPut(copy, bRemotePanel, CalibHeld(), account);
  }
  updLogWrite(QStringLiteral("Calibration restore eErr = %1").arg(put.code));
  // Unless a read-back showed it held, the run's last box says where the
  // calibration stands, whatever the download does after it.
  switch (put.put) {
    case Put::Held:
      // The device holds it again: the copy kept for it goes.
      calibKeptDrop(copy);
      calibKept.clear();
      return Restored::Done;
    case Put::NotConfirmed:
      // Put or not, what the device holds could not be read: the copy
      // stays until a later update finds it on the device.
      calibEnd = calibUnconfirmedEnd(copy, put, formatDone);
      return Restored::Refused;
    case Put::NotTaken:
      calibEnd = calibNotTakenEnd(copy, put, formatDone);
      return Restored::Refused;
    case Put::Differs:
      calibEnd = calibDiffersEnd(copy, put);
      return Restored::Refused;
    case Put::Absent:
      calibEnd = calibMissingEnd(copy, put.code);
      return Restored::Refused;
    case Put::NotSent:
      calibEnd = calibCopyRefusedEnd(copy, put.check, true);
      return Restored::Refused;
    case Put::NotKept:
      calibEnd = CalibEnd{updErrorText("ST_FAILED_TO_WRITE_FILE", calibNotKeptPath) + QLatin1Char('\n') +
                              tr("ST_DEVICE_HAS_NO_CALIBRATION") + QLatin1Char(' ') +
                              updPathShown(updFolderOf(copy)) + calibNextStep(NextRun::Looks, copy),
                          updCodeWriteFile};
      return Restored::Refused;
    case Put::LinkLost:
      break;
  }
  if (reached == Reached::Other)
    otherDeviceTell(copy);
  else
    calibEndTell(calibNotLookedAtEnd(copy, put.code));
  return Restored::Lost;
}
