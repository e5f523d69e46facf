// Where the update keeps the device's calibration on this PC, and its
// record (r7zzcalibrecord.h): the copy kept for its device before the
// format, and every calibration file of the device kept before the copy is
// put over it.
//
// tcalibcopy/dev_<hex serial>/       the calibration of a device with a
//                                    serial number (each byte of it as two
//                                    hexadecimal digits)
//   tcalib.bin, device.txt           the copy and its record; dropped once
//                                    the device holds the copy again
//   tcalib_device_<time>.bin, .txt   a file the device held where the copy
//                                    went over it, that the operator did
//                                    not choose, or that the device sent
//                                    otherwise than its listing says, and
//                                    its record (what it was found to be)
//   tcalib_ownput_<time>.bin, .txt   what a put of the copy left on the
//                                    device (cut short, run on, a failed
//                                    put's file), kept before the copy went
//                                    over it: no calibration of the device
//   tcalib_notchosen_<time>.bin, .txt  a copy the operator did not choose
// tcalibcopy/unidentified_<time>/    the same for a device without serial
//                                    number: never put back by a later run
//
// Every file and record is flushed, renamed into place and its folder
// flushed, and every folder on their way flushed into its parent, before
// anything on the device that it keeps is destroyed. A keep that fails
// removes what it wrote, its file before its record, also where the file
// or the record got its name and only the folder's flush failed (a copy set
// aside goes back to its name): a failed keep leaves both or neither. A
// record goes only once its file is gone: a file that cannot be removed
// keeps its record. What a keep killed halfway left (a file under its
// temporary name, a record without its file) goes before the next keep in
// that folder: the device's file it was to keep was not destroyed.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "r7zzcalibcustody.h"
#include "r7zzcalibrecord.h"
#include "r7zzfileutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

const char* const kKeptName = "tcalib.bin";

QString recordPath(const QString& copy) {
  return QFileInfo(copy).absolutePath() + QLatin1Char('/') + QLatin1String(r7zzCalibRecord::kFileName);
}

QByteArray fileBytes(const QString& path, bool* ok = nullptr) {
  QFile f(path);
  const bool opened = f.open(QIODevice::ReadOnly);
  if (ok != nullptr) *ok = opened;
  return opened ? f.readAll() : QByteArray();
}

// A name "<folder>/<prefix><time>" no file of the folder holds yet, for a
// ".bin" and its ".txt".
QString freshBase(const QString& folder, const char* prefix) {
  const QString base = folder + QLatin1Char('/') + QLatin1String(prefix) + updStamp();
  QString name = base;
  for (int n = 2; QFileInfo::exists(name + QStringLiteral(".bin")) || QFileInfo::exists(name + QStringLiteral(".txt"));
       ++n)
    name = base + QStringLiteral("_%1").arg(n);
  return name;
}

// Undoes a keep that failed, so that neither a file stays without its
// record nor a record without its file: the file goes first where this
// keep wrote it (`written`) and it holds this keep's bytes (a failure after
// its rename put it in place), then its record, only once no file is there
// (one that cannot be removed, or that was there before the keep, keeps
// it); each removal flushed.
void keepUndo(const QString& file, const QByteArray& bytes, const QString& record, bool written) {
  bool ok = false;
  if (written && QFileInfo::exists(file) && fileBytes(file, &ok) == bytes && ok) fileRemoveDurable(file);
  if (!QFileInfo::exists(file)) fileRemoveDurable(record);
}

}  // namespace

QString r7zzStdUpdatePage::calibPendingFolder(const QString& serial) const {
  // The serial number goes into the name as hexadecimal digits: any
  // character of it, and its case, tells devices apart on every file system.
  return updFolderGet() + QStringLiteral("/tcalibcopy/dev_") + QString::fromLatin1(serial.toUtf8().toHex());
}

QStringList r7zzStdUpdatePage::calibPendingCopies() const {
  QStringList out;
  const QString own = calibPendingFolder(runDevice.serial) + QLatin1Char('/') + QLatin1String(kKeptName);
  if (QFileInfo::exists(own)) out << own;
  // An earlier version named the folder "SN=<serial>;HW=<n>" in
  // hexadecimal, the serial number as the device reported it, blanks and
  // all; the hardware word does not matter.
  const QByteArray legacy = "SN=" + QString::fromLatin1(runDevice.serialAsRead).toUtf8() + ";HW=";
  const QDir base(updFolderGet() + QStringLiteral("/tcalibcopy"));
  for (const QString& folder : base.entryList({QStringLiteral("dev_*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (!QByteArray::fromHex(folder.mid(4).toLatin1()).startsWith(legacy)) continue;
    const QString kept = base.filePath(folder) + QLatin1Char('/') + QLatin1String(kKeptName);
    if (QFileInfo::exists(kept) && !out.contains(kept)) out << kept;
  }
  return out;
}

QStringList r7zzStdUpdatePage::calibKeptCopies(bool identifiedToo) const {
  QStringList out;
  const QDir base(updFolderGet() + QStringLiteral("/tcalibcopy"));
  QStringList patterns{QStringLiteral("unidentified_*")};
  if (identifiedToo) patterns << QStringLiteral("dev_*");
  for (const QString& folder : base.entryList(patterns, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString kept = base.filePath(folder) + QLatin1Char('/') + QLatin1String(kKeptName);
    if (QFileInfo::exists(kept)) out << kept;
  }
  return out;
}

r7zzStdUpdatePage::CopyCheck r7zzStdUpdatePage::calibCopyCheck(const QString& copy, r7zzCalibRecord* record,
                                                                r7zzCalibCopy* kept) const {
  r7zzCalibRecord rec;
  if (!rec.read(recordPath(copy))) return CopyCheck::NoRecord;
  if (!rec.names(runDevice)) return CopyCheck::OtherDevice;
  bool ok = false;
  const QByteArray data = fileBytes(copy, &ok);
  if (!ok || !rec.describes(data)) return CopyCheck::Changed;
  if (record != nullptr) *record = rec;
  if (kept != nullptr) {
    // The file goes back with the time the device listed it with, which its
    // record keeps (what the operator compares two calibrations by); an
    // early record without it: the copy's own time on this PC.
    kept->bytes = data;
    kept->putTimeExact = rec.listed >= 0;
    kept->putTime = kept->putTimeExact ? rec.listed : QFileInfo(copy).lastModified().toSecsSinceEpoch();
  }
  return CopyCheck::Good;
}

bool r7zzStdUpdatePage::calibrationKeep(const QByteArray& bytes, qint64 fetched, qint64 listed, const QString& folder) {
  // Every folder on the way (the update folder too, which the log may
  // have made) is flushed into its parent.
  if (!dirMakeDurable(folder, updFolderGet())) return false;
  calibKeepLeftoversClear(folder);
  // The record first: a copy is never on the disk without it (a record
  // without its copy names nothing).
  const QString kept = folder + QLatin1Char('/') + QLatin1String(kKeptName);
  if (!r7zzCalibRecord::of(runDevice, bytes, fetched, listed).write(recordPath(kept))) {
    // It may have got its name, its folder's flush failing.
    keepUndo(kept, bytes, recordPath(kept), false);
    return false;
  }
  if (!fileWriteDurable(kept, bytes, listed)) {
    keepUndo(kept, bytes, recordPath(kept), true);
    return false;
  }
  calibKept = kept;
  return true;
}

void r7zzStdUpdatePage::calibKeepLeftoversClear(const QString& folder) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*.new")}, QDir::Files | QDir::Hidden)) {
    updLogWrite(QStringLiteral("Half-written file of an earlier keep removed: ") + updPathShown(dir.filePath(name)));
    QFile::remove(dir.filePath(name));
  }
  // A record whose file is not there names nothing.
  for (const QString& name : dir.entryList({QStringLiteral("tcalib_*.txt")}, QDir::Files)) {
    const QString bin = dir.filePath(name.left(name.size() - 4) + QStringLiteral(".bin"));
    if (QFileInfo::exists(bin)) continue;
    updLogWrite(QStringLiteral("Record without its file removed: ") + updPathShown(dir.filePath(name)));
    QFile::remove(dir.filePath(name));
  }
}

bool r7zzStdUpdatePage::calibNoteSet(const QString& copy, const std::function<void(r7zzCalibRecord&)>& change) {
  const QString path = recordPath(copy);
  r7zzCalibRecord rec;
  QString why = QStringLiteral("not readable");
  if (rec.read(path)) {
    change(rec);
    if (rec.write(path, &why)) return true;
  }
  // The run goes on: what it does next is decided from what the device
  // holds, not from the note. The operator is told at the run's end.
  calibRecordTrouble = updPathShown(path) + QStringLiteral(": ") + updCharsShown(why, true);
  updLogWrite(QStringLiteral("The record of the calibration copy could not be written: ") + calibRecordTrouble);
  return false;
}

bool r7zzStdUpdatePage::calibDeviceFileKeep(const QString& folder, const QByteArray& bytes, qint64 time,
                                              const QByteArray& found, bool ownPut) {
  const QDir dir(folder);
  // Kept once: the same bytes with the same time are there already.
  for (const QString& name :
       dir.entryList({QStringLiteral("tcalib_device_*.bin"), QStringLiteral("tcalib_ownput_*.bin")}, QDir::Files)) {
    const QString path = dir.filePath(name);
    if ((time < 0 || QFileInfo(path).lastModified().toSecsSinceEpoch() == time) && fileBytes(path) == bytes) return true;
  }
  QString why;
  QString base;
  bool ok = dirMakeDurable(folder, updFolderGet());
  if (ok) {
    calibKeepLeftoversClear(folder);
    base = freshBase(folder, ownPut ? "tcalib_ownput_" : "tcalib_device_");
    r7zzCalibRecord record = r7zzCalibRecord::of(runDevice, bytes, QDateTime::currentSecsSinceEpoch(), time);
    record.found = found;
    // The record first, as for the copy; a file that could not follow it
    // takes its record with it, and a record that failed goes (the name is
    // new: whatever file is there this keep wrote).
    ok = record.write(base + QStringLiteral(".txt"), &why) &&
         fileWriteDurable(base + QStringLiteral(".bin"), bytes, time, &why);
    if (!ok) keepUndo(base + QStringLiteral(".bin"), bytes, base + QStringLiteral(".txt"), true);
  } else {
    base = freshBase(folder, ownPut ? "tcalib_ownput_" : "tcalib_device_");
    why = QStringLiteral("folder not made");
  }
  if (!ok) {
    updLogWrite(QStringLiteral("The calibration file of the device could not be kept in ") +
                updPathShown(base + QStringLiteral(".bin")) + QStringLiteral(": ") + updCharsShown(why, true));
    calibNotKeptPath = base + QStringLiteral(".bin");
    return false;
  }
  updLogWrite(QStringLiteral("%1 (%2 bytes, time %3, found %4) kept in ")
                  .arg(ownPut ? QStringLiteral("What a put of the copy left on the device")
                              : QStringLiteral("Calibration file of the device"))
                  .arg(bytes.size())
                  .arg(time)
                  .arg(QString::fromLatin1(found)) +
              updPathShown(base + QStringLiteral(".bin")));
  return true;
}

void r7zzStdUpdatePage::calibSentKeep(const QString& folder, const CalibHeld& held, CalibLook::Why why) {
  if (held.sent.isEmpty()) return;
  // Its time is the listing's, where the listing showed the file at all.
  const qint64 time = held.look.on == CalibOnDevice::Absent ? -1 : held.look.entry.time;
  const QByteArray found = why == CalibLook::Why::Unlisted ? "unlisted" : "notaslisted";
  if (calibDeviceFileKeep(folder, held.sent, time, found, held.ownPut))
    calibSentKept = folder;
  else
    calibSentNotKept = calibNotKeptPath;
}

bool r7zzStdUpdatePage::calibHeldFileKeep(const QString& copy, const r7zzCalibRecord& record, const r7zzCalibCopy& kept,
                                          const r7zzCalibSeen& seen) {
  // Nothing to lose: no file, an empty one, or the copy's own bytes.
  if (!seen.present || seen.bytes.isEmpty() || seen.bytes == kept.bytes) return true;
  const r7zzCalibShape shape = r7zzCustodyDecide(record, kept, seen).shape;
  return calibDeviceFileKeep(updFolderOf(copy), seen.bytes, seen.time, r7zzCalibShapeKey(shape),
                             r7zzCalibShapeIsOwnPut(shape));
}

bool r7zzStdUpdatePage::calibCopySetAside(const QString& copy) {
  const QString base = freshBase(updFolderOf(copy), "tcalib_notchosen_");
  r7zzCalibRecord rec;
  rec.read(recordPath(copy));
  // Set aside, the copy is put nowhere: no note of a put goes with it.
  rec.notesClear();
  const bool recorded = rec.write(base + QStringLiteral(".txt"));
  if (!recorded || !fileRenameDurable(copy, base + QStringLiteral(".bin"))) {
    // Renamed, its folder not flushed: the copy goes back to its name and
    // record; where it cannot, it keeps the record written for it. A record
    // that failed after its name goes.
    const bool renamed = recorded && !QFileInfo::exists(copy) && QFileInfo::exists(base + QStringLiteral(".bin"));
    if (!renamed || fileRenameDurable(base + QStringLiteral(".bin"), copy))
      fileRemoveDurable(base + QStringLiteral(".txt"));
    calibNotKeptPath = base + QStringLiteral(".bin");
    return false;
  }
  QFile::remove(recordPath(copy));
  calibSetAside = base + QStringLiteral(".bin");
  updLogWrite(QStringLiteral("Kept copy set aside as ") + updPathShown(calibSetAside));
  return true;
}

void r7zzStdUpdatePage::calibKeptDrop(const QString& kept, bool again) {
  // The copy first, its removal flushed: a record without its copy names
  // nothing (a copy without its record would never go anywhere again).
  const bool removed = fileRemoveDurable(kept) || !QFileInfo::exists(kept);
  if (removed) fileRemoveDurable(recordPath(kept));
  QDir folder = QFileInfo(kept).absoluteDir();
  // What the operator did not choose, and what the device held, stays.
  const bool emptied = folder.entryList({QStringLiteral("tcalib*")}, QDir::Files).isEmpty();
  if (removed && (!emptied || folder.removeRecursively())) return;
  // The next update finds a copy that stays and looks at the device again:
  // the operator is told what to remove by hand, and only that (the
  // folder may hold calibrations of the device kept for the operator).
  calibHeldAgain = again;
  if (!removed) {
    calibCopyNotRemoved = kept;
    updLogWrite(QStringLiteral("The calibration copy the device holds could not be removed: ") + updPathShown(kept));
    return;
  }
  calibFolderNotRemoved = folder.absolutePath();
  updLogWrite(QStringLiteral("The folder of a calibration copy the device holds could not be removed: ") +
              updPathShown(calibFolderNotRemoved));
}
