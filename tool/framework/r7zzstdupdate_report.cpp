// What the run's last box says of the device's calibration: plain success
// only while the device holds its calibration and the listings show what
// was sent. A calibration that is not on the device as it was, a put-back
// that could not be confirmed, files a put made besides it and a record
// that could not be written are carried by the run's last box, whatever
// came after them; a download that stopped says where in that box too.
#include <QDir>

#include "r7zzdirector.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

QString r7zzStdUpdatePage::calibNextStep(NextRun next, const QString& kept) {
  // Only a device known by its serial number gets its copy from a later
  // update (r7zzstdupdate_pending.cpp); another one gets it by hand, from
  // an archive of it the file-system page sends and unpacks.
  if (!runDevice.hasSerial())
    return QLatin1Char('\n') +
           tr(calibHandArchiveWrite(kept) ? "ST_CALIBRATION_PUT_BACK_BY_HAND" : "ST_CALIBRATION_NO_LATER_PUT_BACK");
  switch (next) {
    case NextRun::PutsBack:
      return QLatin1Char('\n') + tr("ST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK");
    case NextRun::Asks:
      return QLatin1Char('\n') + tr("ST_CALIBRATION_NEXT_UPDATE_ASKS");
    case NextRun::Looks:
      break;
  }
  return QLatin1Char('\n') + tr("ST_CALIBRATION_NEXT_UPDATE_LOOKS");
}

r7zzStdUpdatePage::CalibEnd r7zzStdUpdatePage::calibMissingEnd(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration copy kept in ") + updPathShown(kept));
  // A device without the file gets the copy from its next update.
  return {updErrorText("ST_DEVICE_HAS_NO_CALIBRATION", updFolderOf(kept)) + calibNextStep(NextRun::PutsBack, kept), code};
}

r7zzStdUpdatePage::CalibEnd r7zzStdUpdatePage::calibUnconfirmedEnd(const QString& kept, const PutResult& put,
                                                                    bool formatDone) {
  // What is known: whether the device took the last put, and why what it
  // holds could not be read back. Never "put back" without a read-back.
  const char* text = put.notStored ? "ST_CALIBRATION_READBACK_NOT_STORED"
                     : put.lastTaken ? "ST_CALIBRATION_PUT_NOT_CONFIRMED"
                                     : "ST_CALIBRATION_PUT_NOT_TAKEN";
  updLogWrite(QStringLiteral("Calibration not confirmed on the device (%1 puts, the last %2%3) eErr = %4 - copy kept in ")
                  .arg(put.puts)
                  .arg(put.lastTaken ? QStringLiteral("taken") : QStringLiteral("not taken"))
                  .arg(put.notStored ? QStringLiteral(", read-back not stored here") : QString())
                  .arg(put.code) +
              updPathShown(kept));
  QString shown = updErrorText(text, updFolderOf(kept));
  // A put the device did not take left it most likely as the last whole
  // reading showed it: what a put left there, the file it held before the
  // puts, none; without calibration after this run's format where nothing
  // was read since.
  if (!put.notStored && !put.lastTaken) {
    const char* likely = nullptr;
    if (put.putLeft)
      likely = "ST_CALIBRATION_MOST_LIKELY_PUT_LEFT";
    else if (put.held == CalibOnDevice::Found || put.held == CalibOnDevice::Empty)
      likely = "ST_CALIBRATION_MOST_LIKELY_AS_IT_WAS";
    else if (put.held == CalibOnDevice::Absent)
      likely = "ST_CALIBRATION_MOST_LIKELY_NONE_READ";
    else if (formatDone)
      likely = "ST_CALIBRATION_MOST_LIKELY_NONE";
    if (likely != nullptr) shown += QLatin1Char('\n') + tr(likely);
  }
  return {shown + calibRefusedWhyText(put.why) + calibNextStep(NextRun::Looks, kept), put.code};
}

r7zzStdUpdatePage::CalibEnd r7zzStdUpdatePage::calibNotLookedAtEnd(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration on the device not looked at, the link was lost - copy kept in ") +
              updPathShown(kept));
  return {updErrorText("ST_CALIBRATION_NOT_LOOKED_AT", updFolderOf(kept)) + calibNextStep(NextRun::Looks, kept), code};
}

r7zzStdUpdatePage::CalibEnd r7zzStdUpdatePage::calibDiffersEnd(const QString& kept, const PutResult& put) {
  updLogWrite(QStringLiteral("Calibration not held as it was after %1 puts%2 - copy kept in ")
                  .arg(put.puts)
                  .arg(put.putLeft ? QStringLiteral(", what the device holds noted") : QString()) +
              updPathShown(kept));
  return {updErrorText("ST_CALIBRATION_PUT_DIFFERS", updFolderOf(kept)) + calibNextStep(put.next, kept), updCodeCorrupt};
}

r7zzStdUpdatePage::CalibEnd r7zzStdUpdatePage::calibNotTakenEnd(const QString& kept, const PutResult& put,
                                                                 bool formatDone) {
  // Why no put reached the device, then what it holds as the last whole
  // reading showed it (kept on this PC, where that is not the copy's
  // bytes): none after this run's format where it was not read since.
  const bool sent = put.puts > 0;
  const char* held = "ST_CALIBRATION_DEVICE_KEEPS_ITS_FILE";
  QString heldLogged = QStringLiteral("the device keeps its file");
  NextRun next = put.next;
  if (put.held == CalibOnDevice::Unknown || (put.held == CalibOnDevice::Absent && formatDone)) {
    if (formatDone) {
      held = "ST_CALIBRATION_NONE_AFTER_FORMAT";
      heldLogged = QStringLiteral("the device has no calibration after the format");
    } else {
      // A format whose answer did not say it was carried out, and no
      // reading since: what the device holds is not known.
      held = "ST_CALIBRATION_ON_DEVICE_NOT_READ";
      heldLogged = QStringLiteral("what the device holds not read");
      next = NextRun::Looks;
    }
  } else if (put.held == CalibOnDevice::Absent) {
    held = "ST_DEVICE_HOLDS_NO_CALIBRATION";
    heldLogged = QStringLiteral("the device holds no calibration");
  } else if (put.held == CalibOnDevice::Empty) {
    held = "ST_CALIBRATION_FILE_EMPTY";
    heldLogged = QStringLiteral("the device holds an empty calibration file");
  } else if (!put.sameBytes) {
    held = "ST_CALIBRATION_DEVICE_KEEPS_ITS_FILE_KEPT";
    heldLogged += QStringLiteral(", kept on this computer");
  }
  updLogWrite((sent ? QStringLiteral("Calibration not put back, the device took none of %1 puts").arg(put.puts)
                    : QStringLiteral("Calibration not put back, no put sent: block size not taken")) +
              QStringLiteral(" eErr = %1 - %2 - copy kept in ").arg(put.code).arg(heldLogged) + updPathShown(kept));
  const QString text = updErrorText(sent ? "ST_CALIBRATION_PUT_NONE_TAKEN" : "ST_CALIBRATION_PUT_BLOCKS_NOT_TAKEN",
                                    updFolderOf(kept)) +
                       QLatin1Char('\n') + tr(held) + calibNextStep(next, kept);
  return {text, put.code};
}

r7zzStdUpdatePage::CalibEnd r7zzStdUpdatePage::calibCopyRefusedEnd(const QString& copy, CopyCheck why, bool formatted,
                                                                    CalibOnDevice held) {
  const char* reason = "ST_CALIBRATION_COPY_CHANGED";
  const char* logged = "changed";
  if (why == CopyCheck::NoRecord) {
    reason = "ST_CALIBRATION_COPY_WITHOUT_RECORD";
    logged = "without record";
  } else if (why == CopyCheck::OtherDevice) {
    reason = "ST_CALIBRATION_COPY_OF_ANOTHER_DEVICE";
    logged = "of another device";
  }
  const QString folder = updFolderOf(copy);
  updLogWrite(QStringLiteral("Calibration copy not sent (%1): ").arg(QLatin1String(logged)) + updPathShown(folder));
  // Once formatted, the device lacks its calibration: that comes first.
  const char* lead = formatted ? "ST_DEVICE_HAS_NO_CALIBRATION" : "ST_CALIBRATION_COPY_NOT_SENT";
  QString text = updErrorText(lead, folder) + QLatin1Char('\n') + tr(reason);
  if (!formatted && held == CalibOnDevice::Absent) {
    updLogWrite(QStringLiteral("Device without calibration"));
    text += QLatin1Char('\n') + tr("ST_DEVICE_HOLDS_NO_CALIBRATION");
  } else if (!formatted && held == CalibOnDevice::Empty) {
    updLogWrite(QStringLiteral("Calibration file on the device is empty"));
    text += QLatin1Char('\n') + tr("ST_CALIBRATION_FILE_EMPTY");
  } else if (!formatted && held == CalibOnDevice::Unknown) {
    updLogWrite(QStringLiteral("Calibration on the device not read"));
    text += QLatin1Char('\n') + tr("ST_CALIBRATION_ON_DEVICE_NOT_READ");
  }
  return {text, -1};
}

void r7zzStdUpdatePage::calibRunReset() {
  calibKept.clear();
  calibFolderBefore = updListing();
  calibStrays.clear();
  calibRecordTrouble.clear();
  calibNotKeptPath.clear();
  calibSetAside.clear();
  calibCopyNotRemoved.clear();
  calibFolderNotRemoved.clear();
  calibHeldAgain = false;
  calibSentKept.clear();
  calibSentNotKept.clear();
  calibUnidentifiedFolder.clear();
  calibEnd.reset();
  calibCarried = false;
}

QString r7zzStdUpdatePage::calibNotices() const {
  QString lines;
  if (!calibSentKept.isEmpty())
    lines += QLatin1Char('\n') + tr("ST_CALIBRATION_SENT_KEPT") + QLatin1Char(' ') + updPathShown(calibSentKept);
  if (!calibSentNotKept.isEmpty())
    lines += QLatin1Char('\n') + tr("ST_CALIBRATION_SENT_NOT_KEPT") + QLatin1Char(' ') + updPathShown(calibSentNotKept);
  if (!calibSetAside.isEmpty())
    lines += QLatin1Char('\n') + tr("ST_CALIBRATION_COPY_SET_ASIDE") + QLatin1Char(' ') + updPathShown(calibSetAside);
  if (!calibCopyNotRemoved.isEmpty() || !calibFolderNotRemoved.isEmpty()) {
    lines += QLatin1Char('\n') + tr(calibHeldAgain ? "ST_CALIBRATION_HELD_AGAIN" : "ST_CALIBRATION_HELD") + QLatin1Char(' ');
    if (!calibCopyNotRemoved.isEmpty()) {
      // Only the copy and its record: the folder may hold the device's
      // former calibration or a copy set aside, which stay.
      lines += tr("ST_CALIBRATION_COPY_NOT_REMOVED") + QLatin1Char(' ') + updPathShown(calibCopyNotRemoved) +
               QStringLiteral(", ") +
               updPathShown(updFolderOf(calibCopyNotRemoved) + QLatin1Char('/') + QLatin1String(r7zzCalibRecord::kFileName));
      const QStringList others = QDir(updFolderOf(calibCopyNotRemoved))
                                     .entryList({QStringLiteral("tcalib_*")}, QDir::Files);
      if (!others.isEmpty()) lines += QLatin1Char('\n') + tr("ST_CALIBRATION_OTHER_FILES_STAY");
    } else {
      lines += tr("ST_CALIBRATION_FOLDER_NOT_REMOVED") + QLatin1Char(' ') + updPathShown(calibFolderNotRemoved);
    }
  }
  if (!calibStrays.isEmpty())
    lines += QLatin1Char('\n') + tr("ST_CALIBRATION_PUT_LEFT_FILES") + QLatin1Char(' ') +
             calibStrays.join(QStringLiteral(", "));
  if (!calibRecordTrouble.isEmpty())
    lines += QLatin1Char('\n') + tr("ST_CALIBRATION_RECORD_NOT_WRITTEN") + QLatin1Char(' ') + calibRecordTrouble;
  return lines;
}

bool r7zzStdUpdatePage::calibNoticesWarn() const {
  // A copy set aside at the operator's choice is no trouble.
  return !calibSentKept.isEmpty() || !calibSentNotKept.isEmpty() || !calibCopyNotRemoved.isEmpty() ||
         !calibFolderNotRemoved.isEmpty() ||
         !calibStrays.isEmpty() || !calibRecordTrouble.isEmpty();
}

void r7zzStdUpdatePage::lastBox(int kind, const QString& text, int code) {
  calibCarried = true;
  updBox(kind, text, code);
}

void r7zzStdUpdatePage::calibNoticesLog() {
  if (!calibStrays.isEmpty())
    updLogWrite(QStringLiteral("Files the calibration's put left on the device: ") +
                calibStrays.join(QStringLiteral(", ")));
}

void r7zzStdUpdatePage::calibEndTell(const CalibEnd& end, int kind) {
  lastBox(kind, end.text + calibNotices(), end.code);
}

void r7zzStdUpdatePage::calibStateUntoldBox() {
  if (calibCarried) return;
  if (downloadStop) {
    // The download stopped: one last box says where, after the
    // calibration's state when the calibration is not on the device as it
    // was (that text says what to do), with the stop's code.
    const DownloadStop& stop = *downloadStop;
    const QString where = tr(stop.kind->text) + (stop.named.isEmpty() ? QString() : QLatin1Char(' ') + stop.named) +
                          firmwareUpdatedLine();
    QString text = tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + where + QLatin1Char('\n') + tr(stop.advice);
    if (calibEnd) {
      updLogWrite(QStringLiteral("Update end - calibration not restored"));
      text = calibEnd->text + QLatin1Char('\n') + where;
    }
    calibNoticesLog();
    updLogWrite(QStringLiteral("Download stopped - %1%2 eErr = %3")
                    .arg(QLatin1String(stop.kind->logged),
                         stop.named.isEmpty() ? QString() : QStringLiteral(": ") + stop.named)
                    .arg(stop.code));
    lastBox(messageError, text + calibNotices(), stop.code);
    return;
  }
  if (calibEnd) {
    // The run ended on another failure after the calibration was left off
    // the device: its box comes last.
    updLogWrite(QStringLiteral("Update end - calibration not restored"));
    calibEndTell(*calibEnd);
    return;
  }
  const QString notices = calibNotices();
  if (notices.isEmpty()) return;
  calibNoticesLog();
  lastBox(messageWarning, notices.mid(1), -1);
}

QString r7zzStdUpdatePage::firmwareUpdatedLine() const {
  // The texts of a stop say what the download had not changed yet; the
  // firmware this run flashed before is changed all the same.
  return downloadAfterFirmware ? QLatin1Char('\n') + tr("ST_FIRMWARE_UPDATED_BEFORE_STOP") : QString();
}

void r7zzStdUpdatePage::otherDeviceTell(const QString& kept) {
  // Another device, or one of the two not identified: then it is not known
  // which device answered.
  const bool compared = runDevice.read && reachedDevice.read;
  QString text = updErrorText(compared ? "ST_ANOTHER_DEVICE_ANSWERED" : "ST_DEVICE_NOT_COMPARED") +
                 QLatin1Char('\n') + tr("ST_DEVICE_OF_THIS_UPDATE") + QLatin1Char(' ') +
                 updCharsShown(runDevice.describe(), true) + QLatin1Char('\n') + tr("ST_DEVICE_ANSWERING") +
                 QLatin1Char(' ') + updCharsShown(reachedDevice.describe(), true);
  if (!kept.isEmpty()) {
    updLogWrite(QStringLiteral("Calibration copy kept in ") + updPathShown(kept));
    text += QLatin1Char('\n') + tr("ST_DEVICE_HAS_NO_CALIBRATION") + QLatin1Char(' ') +
            updPathShown(updFolderOf(kept)) + calibNextStep(NextRun::Looks, kept);
  }
  // What the run left of the calibration stays with it (a failure of the
  // put back before the reconnect says so in its place).
  calibEnd.reset();
  lastBox(messageError, text + calibNotices(), -1);
}

void r7zzStdUpdatePage::successReport(bool downloaded, const SentCheck& sent) {
  const QString completed = downloaded ? tr("ST_DOWNLOAD_COMPLETED") : tr("ST_DEVICE_IS_ALREADY_UP_TO_DATE");
  const QString success = tr("ST_UPDATE_SUCCESS") + QStringLiteral(" - ") + completed;
  const QString logged = downloaded ? QStringLiteral("Update success - Download completed")
                                    : QStringLiteral("Update success - Device is already up to date");
  calibNoticesLog();
  const QString notices = calibNotices();

  // What the device's listings show otherwise than it was sent: the box
  // names it, and nothing says the update succeeded.
  QString files;
  auto named = [&](const char* text, const QStringList& paths) {
    if (paths.isEmpty()) return;
    constexpr int kNamedMax = 12;
    QString list = paths.mid(0, kNamedMax).join(QStringLiteral(", "));
    if (paths.size() > kNamedMax) list += QStringLiteral(" (+%1)").arg(paths.size() - kNamedMax);
    files += QLatin1Char('\n') + tr(text) + QLatin1Char(' ') + list;
    updLogWrite(QString::fromLatin1(text) + QStringLiteral(": ") + paths.join(QStringLiteral(", ")));
  };
  named("ST_DEVICE_FILES_MISSING", sent.missing);
  named("ST_DEVICE_FILES_OTHER_SIZE", sent.otherSize);
  named("ST_DEVICE_FILES_OTHER_TIME", sent.otherTime);
  named("ST_DEVICE_FILES_NOT_IN_PACKAGE", sent.extra);
  named("ST_DEVICE_FOLDERS_NOT_READ", sent.notRead);
  const bool differs = sent.differs();
  if (!sent.clean())
    updLogWrite(QStringLiteral("Update end - files on the device %1 eErr = %2")
                    .arg(differs ? QStringLiteral("differ") : QStringLiteral("not checked"))
                    .arg(sent.linkCode));

  if (calibEnd) {
    // The device does not hold its calibration as it was: that comes first.
    updLogWrite(QStringLiteral("Update end - calibration not restored"));
    lastBox(messageError, calibEnd->text + files + notices, calibEnd->code);
    return;
  }
  if (!sent.clean()) {
    const char* lead = differs ? "ST_DEVICE_FILES_DIFFER" : "ST_DEVICE_FILES_NOT_CHECKED";
    lastBox(differs ? messageError : messageWarning,
            tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr(lead) + files + notices,
            sent.linkCode != 0 ? sent.linkCode : -1);
    return;
  }
  // An overwrite-all run knows what the device holds now; an incremental
  // one, which leaves drive C: alone, looks.
  CalibLook look;
  look.on = calibHeld;
  if (!bOvwAll) look = calibrationLookConfirmed();
  // The look keeps what the device sent otherwise than listed: told too.
  const QString noticesNow = calibNotices();
  if (look.on != CalibOnDevice::Found) {
    calibMaybeMissingBox(logged, success + noticesNow, look.on, look.why);
  } else {
    updLogWrite(logged);
    lastBox(calibNoticesWarn() ? messageWarning : messageInformation, success + noticesNow, -1);
  }
}

QStringList r7zzStdUpdatePage::calibMaybeOwnCopies() const {
  // Copies of devices that cannot be told apart may be this one's (also
  // when it has a serial number now: production may have given it one
  // since); when it is not known which device this is, any copy may.
  QStringList folders;
  for (const QString& c : calibKeptCopies(!runDevice.read)) folders << updPathShown(updFolderOf(c));
  return folders;
}

void r7zzStdUpdatePage::calibMaybeMissingBox(const QString& logged, const QString& text, CalibOnDevice held,
                                             CalibLook::Why why) {
  const char* line = "ST_CALIBRATION_ON_DEVICE_NOT_READ";
  QString whyLogged = QStringLiteral(" - calibration on the device not read");
  QString whyLine;
  if (held == CalibOnDevice::Absent) {
    line = "ST_DEVICE_HOLDS_NO_CALIBRATION";
    whyLogged = QStringLiteral(" - device without calibration");
  } else if (held == CalibOnDevice::Empty) {
    line = "ST_CALIBRATION_FILE_EMPTY";
    whyLogged = QStringLiteral(" - calibration file on the device empty");
  } else {
    whyLine = calibRefusedWhyText(why);
  }
  const QStringList copies = calibMaybeOwnCopies();
  updLogWrite(logged + whyLogged + QStringLiteral("; copies kept: ") + copies.join(QStringLiteral("; ")));
  QString shownText = text + QLatin1Char('\n') + tr(line) + whyLine;
  if (!copies.isEmpty())
    shownText += QLatin1Char('\n') + tr("ST_CALIBRATION_COPIES_MAY_BE_ITS_OWN") + QLatin1Char(' ') +
                 copies.join(QStringLiteral("; "));
  lastBox(messageWarning, shownText, -1);
}
