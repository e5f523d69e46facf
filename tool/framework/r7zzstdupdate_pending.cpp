// A calibration kept by an earlier run that ended early (a failure, the
// program ended) goes back at the start of the next update of that device,
// before anything else. Who the device's file belongs to is decided once
// (r7zzcalibcustody.h): only the copy as it was ends the copy's custody; a
// file a put of the copy may have made gets the copy again without a
// question; a calibration the device got since makes the operator choose
// between the two (a question left without an answer keeps both and ends
// the run). Whatever is decided, a file of the device that is not the copy
// is kept on this PC first.
//
// A copy goes on a device only while its bytes match its record and the
// record names that device: one changed on the PC, one of another device,
// or one without a record is never sent; the run ends, says why, and leaves
// the copy where it is.
#include "r7zzcalibcustody.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

bool r7zzStdUpdatePage::calibrationPending(Run& run) {
  const bool console = run.iFileSystemAccess > 0;
  // The operator was told why: nothing else is done to the device.
  auto endRun = [&] {
    if (console) {
      run.cursor.wait();
      updOps.disconnect(*pDirector, true);
    }
    run.cursor.restore();
    return false;
  };
  if (!runDevice.read) {
    updLogWrite(QStringLiteral("Device identity not read"));
    if (console && bOvwAll) {
      // No copy could be tied to this device: the format must not run.
      run.cursor.restore();
      updBox(messageError, updErrorText("ST_DEVICE_IDENTITY_NOT_READ"), -1);
      return endRun();
    }
  }
  // A device without serial number gets nothing back across runs; the
  // run's last box names the copies that may be its own when it ends
  // without calibration.
  if (!runDevice.hasSerial()) return true;
  const QStringList pending = calibPendingCopies();
  if (pending.isEmpty()) return true;
  // An earlier run formatted this device, or was ended before it knew,
  // and kept its calibration: that comes before anything else.
  for (const QString& p : pending) updLogWrite(QStringLiteral("Calibration kept for this device: ") + updPathShown(p));
  if (!console) {
    // Without a console the device cannot be looked at: whether it holds a
    // calibration is not known, and the copy stays for the next update.
    updLogWrite(QStringLiteral("Calibration on the device not read eErr = %1").arg(updCodeNoConsole));
    run.cursor.restore();
    calibEndTell({updErrorText("ST_CALIBRATION_NOT_CHECKED", updFolderOf(pending.first())) + QLatin1Char('\n') +
                      tr("ST_CALIBRATION_NO_CONSOLE"),
                  updCodeNoConsole});
    return endRun();
  }
  // Each copy is checked before anything is sent: one that is not what
  // was fetched from this device stops the run where it stands.
  for (const QString& p : pending) {
    const CopyCheck check = calibCopyCheck(p, nullptr, nullptr);
    if (check == CopyCheck::Good) continue;
    // The device is only looked at: an earlier run may have left it
    // without its calibration, which the box says besides where the device
    // confirmed it.
    const CalibOnDevice held = calibrationLookConfirmed().on;
    run.cursor.restore();
    calibEndTell(calibCopyRefusedEnd(p, check, false, held));
    return endRun();
  }
  for (const QString& p : pending)
    if (!calibrationPendingResolve(run, p)) return endRun();
  return true;
}

bool r7zzStdUpdatePage::calibrationPendingResolve(Run& run, const QString& pending) {
  const QString folder = updFolderOf(pending);
  // The run ends with a box; the device is left as it is.
  auto fail = [&](const QString& log, const char* text, int code, const QString& path, const QString& more) {
    updLogWrite(log.arg(code));
    run.cursor.restore();
    calibEndTell({updErrorText(text, path) + more, code});
    return false;
  };
  r7zzCalibRecord record;
  r7zzCalibCopy kept;
  calibCopyCheck(pending, &record, &kept);

  // What the device holds now, seen whole: two readings alike, and a file
  // fetched whole, or refused where the listing shows none.
  int r = 0;
  CalibLook::Why why = CalibLook::Why::Seen;
  const CalibHeld held = calibrationHeldRead(&r, &why);
  // A file the device sent that its listing misdescribes is kept first, and
  // nothing goes over it on that listing's word.
  calibSentKeep(folder, held, why);
  if (!held.whole())
    return fail(QStringLiteral("Calibration on the device not read eErr = %1"), "ST_CALIBRATION_NOT_CHECKED",
                r != 0 ? r : updCodeOther, folder, calibLookWhyText(why));

  const r7zzCalibSeen seen = held.seen();
  const r7zzCustodyDecision decision = r7zzCustodyDecide(record, kept, seen);
  updLogWrite(QStringLiteral("Calibration on the device: %1").arg(QLatin1String(r7zzCalibShapeText(decision.shape))));
  // What the device holds stays on this PC whatever follows, unless it is
  // the copy byte for byte, named for what it was found to be.
  if (!calibHeldFileKeep(pending, record, kept, seen))
    return fail(QStringLiteral("Calibration of the device could not be kept eErr = %1"), "ST_FAILED_TO_WRITE_FILE",
                updCodeWriteFile, calibNotKeptPath, QString());

  switch (decision.custody) {
    case r7zzCustody::Ends:
      updLogWrite(QStringLiteral("Calibration on the device equals the kept copy - copy dropped"));
      calibKeptDrop(pending);
      return true;
    case r7zzCustody::PutUnasked:
      updLogWrite(QStringLiteral("Kept copy put back without a question"));
      break;
    case r7zzCustody::Ask: {
      run.cursor.restore();
      const QuestionAnswerE answer = calibChoose(seen, kept);
      if (answer == answerNone) {
        // Not answered: both stay as they are, and the run ends.
        updLogWrite(QStringLiteral("Calibration question not answered - both kept"));
        calibEndTell({tr("ST_CALIBRATION_QUESTION_NOT_ANSWERED") + QLatin1Char(' ') + updPathShown(folder), -1},
                     messageWarning);
        return false;
      }
      run.cursor.wait();
      if (answer == answerYes) {
        if (!calibCopySetAside(pending))
          return fail(QStringLiteral("Kept copy could not be set aside eErr = %1"), "ST_FAILED_TO_WRITE_FILE",
                      updCodeWriteFile, calibNotKeptPath, QString());
        updLogWrite(QStringLiteral("Calibration on the device kept - copy set aside"));
        return true;
      }
      updLogWrite(QStringLiteral("Calibration of the device set aside - kept copy put back"));
      break;
    }
  }

  PutAccount account;
  const PutResult put = calibrationPut(pending, run.remotePanel(), held, account);
  if (put.put == Put::Held) {
    updLogWrite(QStringLiteral("Calibration put back, read back as it was"));
    // The device held another calibration, or none, when the run began.
    calibKeptDrop(pending, true);
    return true;
  }
  run.cursor.restore();
  calibPendingPutTell(put, pending, held.look.on);
  return false;
}

void r7zzStdUpdatePage::calibPendingPutTell(const PutResult& put, const QString& pending, CalibOnDevice held) {
  switch (put.put) {
    case Put::Held:
      return;
    case Put::NotKept:
      updLogWrite(QStringLiteral("Calibration of the device could not be kept eErr = %1").arg(updCodeWriteFile));
      calibEndTell({updErrorText("ST_FAILED_TO_WRITE_FILE", calibNotKeptPath), updCodeWriteFile});
      return;
    case Put::NotConfirmed:
      // Put or not, what the device holds could not be read back: the
      // copy stays until a later update confirms it.
      calibEndTell(calibUnconfirmedEnd(pending, put, false));
      return;
    case Put::NotTaken:
      calibEndTell(calibNotTakenEnd(pending, put, false));
      return;
    case Put::Differs:
      calibEndTell(calibDiffersEnd(pending, put));
      return;
    case Put::NotSent:
      calibEndTell(calibCopyRefusedEnd(pending, put.check, false, held));
      return;
    case Put::Absent:
      calibEndTell(calibMissingEnd(pending, put.code));
      return;
    case Put::LinkLost:
      break;
  }
  calibEndTell(calibNotLookedAtEnd(pending, put.code));
}

QuestionAnswerE r7zzStdUpdatePage::calibChoose(const r7zzCalibSeen& seen, const r7zzCalibCopy& kept) {
  // Two calibrations: the operator chooses the one the device keeps; the
  // other one stays on the PC in the device's folder. Each is told by its
  // size and its time on the device: the device's from its listing, the
  // copy's from its record (the time it goes back with).
  updLogWrite(QStringLiteral("Calibration question: on the device %1 bytes dated %2, on this computer %3 bytes dated %4")
                  .arg(seen.bytes.size())
                  .arg(updTimeShown(seen.time))
                  .arg(kept.bytes.size())
                  .arg(updTimeShown(kept.putTime)));
  return updQuestion(tr("ST_CALIBRATION_DIFFERS_KEEP_DEVICE") + QLatin1Char('\n') +
                     tr("ST_CALIBRATION_ON_DEVICE").arg(seen.bytes.size()).arg(updTimeShown(seen.time)) +
                     QLatin1Char('\n') +
                     tr("ST_CALIBRATION_ON_PC").arg(kept.bytes.size()).arg(updTimeShown(kept.putTime)));
}
