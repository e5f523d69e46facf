// The device's calibration across the standard update. The overwrite-all
// download formats the device's whole file system, calibration included;
// the calibration cannot be made again in the field, so:
//
// - before "format *" the calibration is fetched whole and kept for its
//   device on this PC, written durably (a crash or a power cut at any
//   later moment leaves the copy);
// - after the format it is put back and read back whole; only a copy the
//   device holds byte for byte is dropped from the PC;
// - a copy left by a run that ended early (failure, crash) goes back at the
//   start of the next update of that device, unless the device holds a
//   calibration again, in which case equal copies are dropped and the
//   operator chooses between differing ones.
//
// A copy belongs to its device by the serial number. A device without one
// (not through production yet) gets its copy back within the run only:
// across runs it cannot be told apart from another, so its copy is never
// put back by itself, and a run on a device without calibration tells the
// operator where such copies are instead of reporting success.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

const char* const kCalibDevicePath = "C:\\CALIB\\TCALIB.BIN";
const char* const kCalibName = "TCALIB.BIN";
const char* const kKeptName = "tcalib.bin";
const char* const kNoteName = "device.txt";

QByteArray fileBytes(const QString& path, bool* ok = nullptr) {
  QFile f(path);
  const bool opened = f.open(QIODevice::ReadOnly);
  if (ok != nullptr) *ok = opened;
  return opened ? f.readAll() : QByteArray();
}

// A time stamp for file names: sortable, the same on every file system.
QString stamp() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")); }

// A file's time as the operator reads it.
QString shownTime(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

// Where the calibration file stands in the reply to "dir" in its folder.
// The device's file system compares names without regard to case, and so
// does this; every line is looked at, the first one too. A line that names
// the file but cannot be read as its entry, a size of 0 and a reply
// without any line (even an empty folder has its summary) tell nothing.
enum class Listed { Found, Absent, Unknown };
Listed calibListed(const QStringList& lines, updListingLine* entry) {
  bool anyLine = false;
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    anyLine = true;
    if (!line.contains(QLatin1String(kCalibName), Qt::CaseInsensitive)) continue;
    *entry = updListingParse(line);
    const bool isEntry = entry->name.compare(QLatin1String(kCalibName), Qt::CaseInsensitive) == 0;
    if (isEntry && !entry->folder && entry->sizeValid && entry->size > 0) return Listed::Found;
    return Listed::Unknown;
  }
  return anyLine ? Listed::Absent : Listed::Unknown;
}

}  // namespace

QString r7zzStdUpdatePage::calibCopyPath() const { return updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin"); }

QString r7zzStdUpdatePage::calibPendingFolder(const QString& serial) const {
  // The serial number goes into the name as hexadecimal digits: any
  // character of it, and its case, tells devices apart on every file system.
  return updFolderGet() + QStringLiteral("/tcalibcopy/dev_") + QString::fromLatin1(serial.toUtf8().toHex());
}

QString r7zzStdUpdatePage::calibPendingFind(const QString& serial) const {
  const QString own = calibPendingFolder(serial) + QLatin1Char('/') + QLatin1String(kKeptName);
  if (QFileInfo::exists(own)) return own;
  // Copies kept before the hardware word was left out of the folder name
  // ("SN=<serial>;HW=<n>" in hexadecimal) are this device's too.
  const QByteArray legacy = "SN=" + serial.toUtf8() + ";HW=";
  const QDir base(updFolderGet() + QStringLiteral("/tcalibcopy"));
  for (const QString& folder : base.entryList({QStringLiteral("dev_*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!QByteArray::fromHex(folder.mid(4).toLatin1()).startsWith(legacy)) continue;
    const QString kept = base.filePath(folder) + QLatin1Char('/') + QLatin1String(kKeptName);
    if (QFileInfo::exists(kept)) return kept;
  }
  return QString();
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

r7zzStdUpdatePage::CalibOnDevice r7zzStdUpdatePage::calibrationLook(updListingLine* entry, int* code) {
  *code = updOps.command(*pDirector, QStringLiteral("drive C:"), nullptr, QString(), 0, 0, false, false);
  if (*code == 0)
    *code = updOps.command(*pDirector, QStringLiteral("cd C:\\CALIB"), nullptr, QString(), 0, 0, false, false);
  if (*code != 0) {
    // The device refused the drive or the folder: it holds no calibration
    // (a device formatted before). A link that failed says nothing about it,
    // nor does a device that asked to try again (result 1): it was busy.
    return updCodeIsLinkFailure(*code) || *code == updCodeTryAgain ? CalibOnDevice::Unknown : CalibOnDevice::Absent;
  }
  QString listing;
  *code = updOps.command(*pDirector, QStringLiteral("dir"), &listing, QString(), 0, 0, false, false);
  switch (calibListed(updReplyLines(listing), entry)) {
    case Listed::Found:
      return CalibOnDevice::Found;
    case Listed::Absent:
      // Only a complete listing tells that the file is not there.
      return *code == 0 ? CalibOnDevice::Absent : CalibOnDevice::Unknown;
    case Listed::Unknown:
      break;
  }
  if (*code == 0) *code = updCodeOther;
  return CalibOnDevice::Unknown;
}

int r7zzStdUpdatePage::calibrationFetch(const updListingLine& entry, const QString& into) {
  // Fetched into a file of its own: what stands at `into` is replaced only
  // by a copy that arrived whole.
  const QString fresh = into + QStringLiteral(".part");
  QDir().mkpath(QFileInfo(into).absolutePath());
  QFile::remove(fresh);
  updOps.xmpack256(*pDirector, true);
  int r = updOps.command(*pDirector, QStringLiteral("get ") + QLatin1String(kCalibDevicePath), nullptr, fresh,
                         static_cast<long>(entry.size), 0, false, false);
  updOps.xmpack256(*pDirector, false);
  // Never an empty or a short copy: it must be as long as the listing says.
  if (r == 0 && QFileInfo(fresh).size() != entry.size) r = updCodeOther;
  if (r == 0 && entry.timeValid) {
    QFile f(fresh);
    if (f.open(QIODevice::ReadWrite))
      f.setFileTime(QDateTime::fromSecsSinceEpoch(entry.time, Qt::UTC), QFileDevice::FileModificationTime);
  }
  if (r == 0) {
    QFile::remove(into);
    if (!QFile::rename(fresh, into)) r = updCodeWriteFile;
  }
  QFile::remove(fresh);
  return r;
}

bool r7zzStdUpdatePage::calibrationKeep(const QString& copy, const QString& folder) {
  bool ok = false;
  const QByteArray bytes = fileBytes(copy, &ok);
  if (!ok || !dirMakeDurable(folder)) return false;
  // The note first: a copy is never on the disk without it.
  const QByteArray note = runDevice.describe().toUtf8() + '\n';
  if (!fileWriteDurable(folder + QLatin1Char('/') + QLatin1String(kNoteName), note)) return false;
  const QString kept = folder + QLatin1Char('/') + QLatin1String(kKeptName);
  if (!fileWriteDurable(kept, bytes, QFileInfo(copy).lastModified().toSecsSinceEpoch())) return false;
  calibKept = kept;
  return true;
}

int r7zzStdUpdatePage::calibrationSave(CalibState* state) {
  *state = CalibState::Unsafe;
  calibKept.clear();
  updListingLine entry;
  int code = 0;
  switch (calibrationLook(&entry, &code)) {
    case CalibOnDevice::Absent:
      *state = CalibState::None;
      return code;
    case CalibOnDevice::Unknown:
      return code;
    case CalibOnDevice::Found:
      break;
  }
  code = calibrationFetch(entry, calibCopyPath());
  if (code != 0) return code;
  // The device has its calibration: nothing told at the start about copies
  // of other devices applies to it.
  calibAbsentCopies.clear();
  // Kept for this device before anything can destroy the original; a
  // device without serial number gets a folder of its own that no later
  // update puts back by itself.
  const QString folder = runDevice.hasSerial()
                             ? calibPendingFolder(runDevice.serial)
                             : updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_") + stamp();
  if (!calibrationKeep(calibCopyPath(), folder)) return updCodeWriteFile;
  *state = CalibState::Fetched;
  return 0;
}

int r7zzStdUpdatePage::calibrationPut(const QString& copy, bool bRemotePanel) {
  const QFileInfo info(copy);
  bool ok = false;
  const QByteArray bytes = fileBytes(copy, &ok);
  if (!ok || bytes.isEmpty()) return updCodeOpenFile;
  updOps.xmpack1024(*pDirector, true, bRemotePanel);
  int r = updOps.command(*pDirector, QStringLiteral("put ") + QLatin1String(kCalibDevicePath) + updPutSuffix(info),
                         nullptr, copy, static_cast<long>(bytes.size()), 0, false, false);
  updOps.xmpack1024(*pDirector, false, bRemotePanel);
  if (r != 0) return r;
  // What the device keeps is read back whole: the calibration must be the
  // very bytes it had, no more (the device's listing gives its length) and
  // no fewer.
  updListingLine entry;
  const CalibOnDevice on = calibrationLook(&entry, &r);
  if (on != CalibOnDevice::Found) return r != 0 ? r : updCodeCorrupt;
  if (entry.size != bytes.size()) return updCodeCorrupt;
  const QString check = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.check");
  r = calibrationFetch(entry, check);
  if (r == 0 && fileBytes(check) != bytes) r = updCodeCorrupt;
  QFile::remove(check);
  return r;
}

r7zzStdUpdatePage::Reached r7zzStdUpdatePage::calibrationReconnect() {
  updOps.disconnect(*pDirector, true);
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
    const r7zzDeviceIdentity now = deviceIdentity();
    if (!runDevice.sameDevice(now)) {
      updLogWrite(QStringLiteral("Calibration reconnect - not the device of this run: ") + now.describe());
      return Reached::Other;
    }
    return Reached::Same;
  }
  return Reached::None;
}

r7zzStdUpdatePage::Restored r7zzStdUpdatePage::calibrationRestore(bool bRemotePanel) {
  const QString copy = calibKept;
  int r = calibrationPut(copy, bRemotePanel);
  Restored end = Restored::Done;
  // A lost link is waited for; a device that refused the file is not asked
  // again.
  if (updCodeIsLinkFailure(r)) {
    switch (calibrationReconnect()) {
      case Reached::Same:
        r = calibrationPut(copy, bRemotePanel);
        if (updCodeIsLinkFailure(r)) end = Restored::Lost;
        break;
      case Reached::Other:
      case Reached::None:
        end = Restored::Lost;
        break;
    }
  }
  updLogWrite(QStringLiteral("Calibration restore eErr = %1").arg(r));
  if (r == 0 && end == Restored::Done) {
    // The device holds it again: the copy kept for it goes.
    calibKeptDrop(copy);
    calibKept.clear();
    return Restored::Done;
  }
  calibMissing = true;
  calibrationMissingTell(copy, r != 0 ? r : updCodeNoConsole);
  return end == Restored::Done ? Restored::Refused : end;
}

void r7zzStdUpdatePage::calibrationMissingTell(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration copy kept in ") + QDir::toNativeSeparators(kept));
  updBox(messageError,
         tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr("ST_DEVICE_HAS_NO_CALIBRATION") + QLatin1Char(' ') +
             QDir::toNativeSeparators(kept),
         code);
}

void r7zzStdUpdatePage::calibrationCopiesTell() {
  QStringList shown;
  for (const QString& c : calibAbsentCopies) shown << QDir::toNativeSeparators(c);
  updLogWrite(QStringLiteral("Update end - device without calibration, copies kept: ") + shown.join(QStringLiteral("; ")));
  updBox(messageError,
         tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr("ST_DEVICE_WITHOUT_CALIBRATION_COPIES") + QLatin1Char(' ') +
             shown.join(QStringLiteral("; ")),
         -1);
}

r7zzDeviceIdentity r7zzStdUpdatePage::deviceIdentity() {
  return updOps.identity ? updOps.identity(*pDirector) : r7zzDeviceIdentity();
}

bool r7zzStdUpdatePage::calibrationPending(Run& run) {
  calibAbsentCopies.clear();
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
      updBox(messageError, tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr("ST_DEVICE_IDENTITY_NOT_READ"), -1);
      return endRun();
    }
  }
  if (runDevice.hasSerial()) {
    const QString pending = calibPendingFind(runDevice.serial);
    if (pending.isEmpty()) return true;
    // An earlier run formatted this device, or was ended before it knew,
    // and kept its calibration: that comes before anything else.
    updLogWrite(QStringLiteral("Calibration kept for this device: ") + QDir::toNativeSeparators(pending));
    if (!console) {
      calibMissing = true;
      run.cursor.restore();
      calibrationMissingTell(pending, updCodeNoConsole);
      return endRun();
    }
    return calibrationPendingResolve(run, pending) || endRun();
  }
  // No serial number, or none read: copies kept for devices that cannot be
  // told apart (and, when it is not known which device this is, any copy)
  // may be this device's. They are not put back by themselves, but a device
  // without calibration is not reported as updated successfully.
  const QStringList copies = calibKeptCopies(!runDevice.read);
  if (copies.isEmpty() || !console) return true;
  updListingLine entry;
  int code = 0;
  if (calibrationLook(&entry, &code) == CalibOnDevice::Absent) {
    updLogWrite(QStringLiteral("Device without calibration; calibration copies are kept"));
    calibAbsentCopies = copies;
  }
  return true;
}

void r7zzStdUpdatePage::calibKeptDrop(const QString& kept) {
  QFile::remove(kept);
  const QDir folder = QFileInfo(kept).absoluteDir();
  // What the operator did not choose stays; the note alone does not.
  if (folder.entryList({QStringLiteral("tcalib*")}, QDir::Files).isEmpty()) QDir(folder).removeRecursively();
}

bool r7zzStdUpdatePage::calibrationPendingResolve(Run& run, const QString& pending) {
  const QString folder = QFileInfo(pending).absolutePath();
  // The run ends with a box; the device is left as it is.
  auto fail = [&](const char* log, const char* text, const QString& path, int code) {
    updLogWrite(QString::fromLatin1(log).arg(code));
    run.cursor.restore();
    updBox(messageError,
           tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr(text) + QLatin1Char(' ') + QDir::toNativeSeparators(path),
           code);
    return false;
  };
  updListingLine entry;
  int r = 0;
  const CalibOnDevice on = calibrationLook(&entry, &r);
  if (on == CalibOnDevice::Unknown)
    return fail("Calibration on the device not read eErr = %1", "ST_CALIBRATION_NOT_CHECKED", pending,
                r != 0 ? r : updCodeOther);

  if (on == CalibOnDevice::Found) {
    // The device holds a calibration again: it is never overwritten blindly.
    const QString current = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.device");
    r = calibrationFetch(entry, current);
    if (r != 0)
      return fail("Calibration on the device not read eErr = %1", "ST_CALIBRATION_NOT_CHECKED", pending, r);
    const QByteArray onDevice = fileBytes(current);
    const qint64 deviceTime = QFileInfo(current).lastModified().toSecsSinceEpoch();
    const QString deviceShown = shownTime(QFileInfo(current).lastModified());
    QFile::remove(current);
    if (onDevice == fileBytes(pending)) {
      updLogWrite(QStringLiteral("Calibration on the device equals the kept copy - copy dropped"));
      calibKeptDrop(pending);
      return true;
    }
    // Two calibrations: the operator chooses the one the device keeps; the
    // other one stays on the PC in the device's folder.
    run.cursor.restore();
    const bool keepDevice = updBox(messageQuestion,
                                   tr("ST_CALIBRATION_DIFFERS_KEEP_DEVICE") + QLatin1Char('\n') +
                                       tr("ST_CALIBRATION_ON_DEVICE") + QLatin1Char(' ') + deviceShown +
                                       QLatin1Char('\n') + tr("ST_CALIBRATION_ON_PC") + QLatin1Char(' ') +
                                       shownTime(QFileInfo(pending).lastModified()),
                                   -1);
    run.cursor.wait();
    if (keepDevice) {
      const QString aside = folder + QStringLiteral("/tcalib_notchosen_") + stamp() + QStringLiteral(".bin");
      if (!fileRenameDurable(pending, aside))
        return fail("Kept copy could not be set aside eErr = %1", "ST_FAILED_TO_WRITE_FILE", aside, updCodeWriteFile);
      updLogWrite(QStringLiteral("Calibration on the device kept - copy set aside"));
      return true;
    }
    const QString aside = folder + QStringLiteral("/tcalib_device_") + stamp() + QStringLiteral(".bin");
    if (!fileWriteDurable(aside, onDevice, deviceTime))
      return fail("Calibration of the device could not be kept eErr = %1", "ST_FAILED_TO_WRITE_FILE", aside,
                  updCodeWriteFile);
    updLogWrite(QStringLiteral("Calibration of the device set aside - kept copy put back"));
  }

  r = calibrationPut(pending, run.remotePanel());
  updLogWrite(QStringLiteral("Calibration put back eErr = %1").arg(r));
  if (r != 0) {
    calibMissing = true;
    run.cursor.restore();
    calibrationMissingTell(pending, r);
    return false;
  }
  calibKeptDrop(pending);
  return true;
}
