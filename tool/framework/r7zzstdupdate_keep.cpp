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
//                                    went over it, or that the operator did
//                                    not choose, and its record
//   tcalib_notchosen_<time>.bin, .txt  a copy the operator did not choose
// tcalibcopy/unidentified_<time>/    the same for a device without serial
//                                    number: never put back by a later run
//
// Every file and record is flushed, renamed into place and its folder
// flushed, and every folder on their way flushed into its parent, before
// anything on the device that it keeps is destroyed.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool r7zzStdUpdatePage::calibrationKeep(const QString& copy, qint64 fetched, qint64 listed, const QString& folder) {
  bool ok = false;
  const QByteArray bytes = fileBytes(copy, &ok);
  // Every folder on the way (the update folder too, which the log may
  // have made) is flushed into its parent.
  if (!ok || !dirMakeDurable(folder, updFolderGet())) return false;
  // The record first: a copy is never on the disk without it (a record
  // without its copy names nothing).
  const QString kept = folder + QLatin1Char('/') + QLatin1String(kKeptName);
  if (!r7zzCalibRecord::of(runDevice, bytes, fetched, listed).write(recordPath(kept))) return false;
  if (!fileWriteDurable(kept, bytes, QFileInfo(copy).lastModified().toSecsSinceEpoch())) return false;
  calibKept = kept;
  return true;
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

bool r7zzStdUpdatePage::calibDeviceFileKeep(const QString& copy, const QByteArray& bytes, qint64 time) {
  const QString folder = updFolderOf(copy);
  // Kept once: the same bytes with the same time are there already.
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files)) {
    const QString path = dir.filePath(name);
    if (QFileInfo(path).lastModified().toSecsSinceEpoch() == time && fileBytes(path) == bytes) return true;
  }
  const QString base = freshBase(folder, "tcalib_device_");
  QString why;
  // The record first, as for the copy.
  const bool ok =
      dirMakeDurable(folder, updFolderGet()) &&
      r7zzCalibRecord::of(runDevice, bytes, QDateTime::currentSecsSinceEpoch(), time)
          .write(base + QStringLiteral(".txt"), &why) &&
      fileWriteDurable(base + QStringLiteral(".bin"), bytes, time, &why);
  if (!ok) {
    updLogWrite(QStringLiteral("The calibration file of the device could not be kept in ") +
                updPathShown(base + QStringLiteral(".bin")) + QStringLiteral(": ") + updCharsShown(why, true));
    calibNotKeptPath = base + QStringLiteral(".bin");
    return false;
  }
  updLogWrite(QStringLiteral("Calibration file of the device (%1 bytes, time %2) kept in ")
                  .arg(bytes.size())
                  .arg(time) +
              updPathShown(base + QStringLiteral(".bin")));
  return true;
}

bool r7zzStdUpdatePage::calibCopySetAside(const QString& copy) {
  const QString base = freshBase(updFolderOf(copy), "tcalib_notchosen_");
  r7zzCalibRecord rec;
  rec.read(recordPath(copy));
  // Set aside, the copy is put nowhere: no note of a put goes with it.
  rec.notesClear();
  if (!rec.write(base + QStringLiteral(".txt")) || !fileRenameDurable(copy, base + QStringLiteral(".bin"))) {
    calibNotKeptPath = base + QStringLiteral(".bin");
    return false;
  }
  QFile::remove(recordPath(copy));
  return true;
}

void r7zzStdUpdatePage::calibKeptDrop(const QString& kept) {
  // The copy first: a record without its copy names nothing.
  QFile::remove(kept);
  QFile::remove(recordPath(kept));
  const QDir folder = QFileInfo(kept).absoluteDir();
  // What the operator did not choose, and what the device held, stays.
  if (folder.entryList({QStringLiteral("tcalib*")}, QDir::Files).isEmpty()) QDir(folder).removeRecursively();
}
