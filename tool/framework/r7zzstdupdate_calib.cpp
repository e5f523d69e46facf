// The device's calibration across the standard update. The overwrite-all
// download formats the device's whole file system, calibration included;
// the calibration cannot be made again in the field, so:
//
// - before "format *" the calibration is fetched whole (a file longer than
//   the device's listing says is refused, not cut) and kept for its device
//   on this PC with a record of its length, its SHA-256 digest, the device,
//   the time it was fetched and the file's time on the device (the time it
//   goes back with); copy and record are each flushed to the disk, renamed
//   into place and their folder flushed, and every folder on their way
//   flushed into its parent, before "format *" is sent;
// - what a listing shows is taken only where two readings of it show the
//   same: noise on the line does not repeat itself byte for byte. Each
//   reading must be a "cd" that took the device into the folder and a
//   listing read whole (every line an entry; blank lines hold none) that
//   fits the folder (its "." and ".."); a device without the folder must
//   list C:\ whole without it. A reading that tells nothing is read again,
//   a few times; when no two readings agree, the run stops before the
//   format, and before a kept copy is put over the device's. A line two
//   readings show alike is what the device holds, whatever its bytes: a
//   file of another name is no calibration;
// - after the format it is put back and read back whole: its length and
//   time as the device lists them, and its bytes. Before each put the
//   copy's record notes that a put is under way. What differs is the run's
//   own put and goes again, as does a put refused or aborted and one whose
//   read-back could not be confirmed, a few times in all; only a copy the
//   device holds as it was is dropped from the PC (one whose read-back
//   failed stays until a later update confirms it; one the device still
//   holds otherwise stays with a note);
// - a copy left by a run that ended early (failure, the program ended)
//   goes back at the start of the next update of that device. Only a file
//   equal to the copy in length, bytes and time ends its custody; a file
//   that may be an earlier run's own put (its record notes a put under
//   way or one that failed, the device holds the copy's bytes with another
//   time, or with another length: cut short, empty, or run on) gets the
//   copy again without a question; where
//   the device holds a calibration of its own, the operator chooses
//   between the two (a question left without an answer keeps both and
//   ends the run);
// - a copy goes on a device only while its bytes match its record and the
//   record names that device: one changed on the PC, one of another
//   device, or one kept by an earlier version (no record) is never sent;
//   the run ends, says why, and leaves the copy where it is;
// - after every reconnect within a run the device is identified again; a
//   device other than the one the run started on (or one that cannot be
//   identified) ends the run before anything more is fetched, formatted
//   or put.
//
// A copy belongs to its device by the serial number. A device without one
// (not through production yet) gets its copy back within the run only:
// across runs it cannot be told apart from another, so its copy is never
// put back by itself, and a run that leaves a device without calibration
// says so and names the copies that may be its own instead of reporting
// plain success.
#include <QCoreApplication>
#include <QCryptographicHash>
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
const char* const kCalibFolder = "C:\\CALIB";
const char* const kCalibName = "TCALIB.BIN";
const char* const kKeptName = "tcalib.bin";
const char* const kNoteName = "device.txt";

// The fetch runs with the session's 256-byte XMODEM blocks (xmpack256), or
// its 128-byte ones: beyond the listed length only the zero padding of the
// last block may arrive.
constexpr qint64 kFetchBlockMax = 256;

// A record without the file's time on the device (an earlier version kept
// none) compares the copy's own time, which the device may keep to its own
// precision: within the 2 s the update's comparison of files allows.
constexpr qint64 kTimeSlackSecs = 2;

// The keys of the record kept beside a copy.
const char* const kFailedPutKey = "putfailed";
const char* const kPutStartedKey = "putstarted";

// The record kept beside a copy (in its note, after the line that names the
// device for the operator): what the copy must still be when it goes back.
struct KeptRecord {
  bool complete = false;  // length and digest were both written
  QByteArray serial;      // the device's serial number, hexadecimal (empty: none)
  qint64 length = -1;
  QByteArray sha256;      // hexadecimal
  qint64 fetched = -1;    // seconds since 1970 (UTC)
  // The file's time as the device listed it, seconds since 1970 (UTC); -1:
  // not known (an earlier version kept no time).
  qint64 listed = -1;
  // What the device held after a put of this copy that did not take (its
  // length, listed time and SHA-256): that file is the update's own, not a
  // calibration of the device. failedLength -1: none.
  qint64 failedLength = -1;
  qint64 failedTime = -1;
  QByteArray failedSha256;
  // When a put of this copy last began (seconds since 1970); -1: none
  // began. Whatever the device holds since may be that put, whole, in part
  // or changed on its way.
  qint64 putStarted = -1;
};

QByteArray digestOf(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray serialHex(const r7zzDeviceIdentity& device) { return device.serial.toUtf8().toHex(); }

QByteArray noteText(const r7zzDeviceIdentity& device, const QByteArray& bytes, qint64 fetched, qint64 listed) {
  QByteArray text = device.describe().toUtf8() + "\nserial=" + serialHex(device) +
                    "\nlength=" + QByteArray::number(bytes.size()) + "\nsha256=" + digestOf(bytes) +
                    "\nfetched=" + QByteArray::number(fetched) + '\n';
  if (listed >= 0) text += "listed=" + QByteArray::number(listed) + '\n';
  return text;
}

QString notePath(const QString& copy) {
  return QFileInfo(copy).absolutePath() + QLatin1Char('/') + QLatin1String(kNoteName);
}

KeptRecord recordOf(const QString& copy) {
  KeptRecord rec;
  QFile note(notePath(copy));
  if (!note.open(QIODevice::ReadOnly)) return rec;
  const QList<QByteArray> lines = note.readAll().split('\n');
  bool lengthRead = false, digest = false;
  // The first line names the device for the operator; the record follows.
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray& l = lines.at(i);
    const int eq = l.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = l.left(eq), value = l.mid(eq + 1).trimmed();
    bool ok = false;
    if (key == "serial") rec.serial = value;
    if (key == "length") rec.length = value.toLongLong(&lengthRead);
    if (key == "sha256") digest = (rec.sha256 = value).size() == 64;
    if (key == "fetched") rec.fetched = value.toLongLong();
    if (key == "listed") {
      const qint64 t = value.toLongLong(&ok);
      if (ok && t >= 0) rec.listed = t;
    }
    if (key == kPutStartedKey) {
      const qint64 t = value.toLongLong(&ok);
      if (ok && t >= 0) rec.putStarted = t;
    }
    if (key == kFailedPutKey) {
      // "<length> <time> <sha256>"
      const QList<QByteArray> f = value.split(' ');
      bool okLength = false, okTime = false;
      const qint64 failedLength = f.value(0).toLongLong(&okLength), failedTime = f.value(1).toLongLong(&okTime);
      if (f.size() == 3 && okLength && okTime && f.at(2).size() == 64) {
        rec.failedLength = failedLength;
        rec.failedTime = failedTime;
        rec.failedSha256 = f.at(2);
      }
    }
  }
  rec.complete = lengthRead && digest;
  return rec;
}

QByteArray fileBytes(const QString& path, bool* ok = nullptr) {
  QFile f(path);
  const bool opened = f.open(QIODevice::ReadOnly);
  if (ok != nullptr) *ok = opened;
  return opened ? f.readAll() : QByteArray();
}

// A time stamp for file names: sortable, the same on every file system.
QString stamp() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")); }

// A time as the operator reads it.
QString shownTime(qint64 secs) {
  if (secs < 0) return QStringLiteral("?");
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The file's time on the device is the one the copy goes back with: the
// record's, or (an earlier version's record) the copy's own, within the
// slack the device's precision may take.
bool timeAsRecorded(qint64 onDevice, qint64 recorded, bool exact) {
  const qint64 off = onDevice - recorded;
  return exact ? off == 0 : off > -kTimeSlackSecs && off < kTimeSlackSecs;
}

// The fetched file cut to the listed length. Fewer bytes than listed, or
// more than the zero padding of its last block (a further block, or a byte
// that is not 0), is a file that is not as the listing says: updCodeOther.
// (A file longer only by zero bytes within its last block cannot be told
// from the padding.)
int fetchedAsListed(const QString& path, qint64 listed, bool* notAsListed) {
  *notAsListed = false;
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return updCodeOpenFile;
  const qint64 got = f.size();
  if (!f.seek(qMin(got, listed))) return updCodeOpenFile;
  const QByteArray tail = f.read(kFetchBlockMax);
  if (got < listed || got - listed >= kFetchBlockMax || tail.count('\0') != tail.size()) {
    *notAsListed = true;
    return updCodeOther;
  }
  return f.resize(listed) ? 0 : updCodeWriteFile;
}

// A local file that could not be made or written: the failure is this PC's.
bool localFailure(int code) { return code == updCodeOpenFile || code == updCodeWriteFile; }

// The text of an update's error box: what went wrong, and the file or
// folder on this PC it concerns (empty: none).
QString errorText(const char* what, const QString& path = QString()) {
  QString text = r7zzStdUpdatePage::tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + r7zzStdUpdatePage::tr(what);
  if (!path.isEmpty()) text += QLatin1Char(' ') + shown(path);
  return text;
}

// The folder a kept copy is in, as the boxes name it.
QString copyFolder(const QString& copy) { return QFileInfo(copy).absolutePath(); }

}  // namespace

QString r7zzStdUpdatePage::calibCopyPath() const { return updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin"); }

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

r7zzStdUpdatePage::CopyCheck r7zzStdUpdatePage::calibCopyCheck(const QString& copy, QByteArray* bytes,
                                                                qint64* listed) const {
  const KeptRecord rec = recordOf(copy);
  if (!rec.complete) return CopyCheck::NoRecord;
  if (rec.serial != serialHex(runDevice)) return CopyCheck::OtherDevice;
  bool ok = false;
  const QByteArray data = fileBytes(copy, &ok);
  if (!ok || data.size() != rec.length || digestOf(data) != rec.sha256) return CopyCheck::Changed;
  if (bytes != nullptr) *bytes = data;
  if (listed != nullptr) *listed = rec.listed;
  return CopyCheck::Good;
}

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::readAlike(const std::function<Reading()>& once, const char* what) {
  QList<Reading> seen;
  Reading last;
  bool timedOut = false;
  for (int reading = 0; reading < r7zzfw::kUpdListingReadings; ++reading) {
    last = once();
    if (last.kind == Reading::Kind::Link) return last;
    // A reply that did not come in time may be one whose end the line
    // garbled; two in a row tell of a device that does not answer.
    const bool timeOut = last.code == kUpdCodeReplyTimeOut;
    if (timeOut && timedOut) {
      last.kind = Reading::Kind::Link;
      last.why = CalibLook::Why::Link;
      return last;
    }
    timedOut = timeOut;
    if (last.kind != Reading::Kind::Seen) continue;
    for (const Reading& s : seen)
      if (s.sameAs(last)) return last;
    seen << last;
  }
  if (seen.isEmpty()) return last;
  // Whole readings, never the same twice: none of them is taken.
  updLogWrite(QStringLiteral("%1: %2 readings, none shown alike twice").arg(QLatin1String(what)).arg(seen.size()));
  Reading none;
  none.code = updCodeOther;
  none.why = CalibLook::Why::ListingNotRead;
  return none;
}

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::calibrationReadOnce(bool* needDrive) {
  Reading r;
  if (*needDrive) {
    // No command lists the device's drives: a refused drive C: cannot be
    // told from a device that struggles with its file system.
    const int drive = deviceCommand(QStringLiteral("drive C:"));
    if (drive != 0) {
      r.code = drive;
      r.kind = updCodeIsLinkGone(drive) ? Reading::Kind::Link : Reading::Kind::Nothing;
      r.why = updCodeIsLinkGone(drive) ? CalibLook::Why::Link
              : updCodeIsRefusal(drive)  ? CalibLook::Why::DriveRefused
                                         : CalibLook::Why::ListingNotRead;
      return r;
    }
    *needDrive = false;
  }
  int cd = 0;
  r = folderReadOnce(QLatin1String(kCalibFolder), &cd);
  if (updCodeIsRefusal(cd)) {
    // A refused folder is a missing one (a device formatted before) only
    // when the listing of C:\ says so; the refusal's code stays the code.
    Reading root = folderReadOnce(QStringLiteral("C:\\"));
    if (root.kind == Reading::Kind::Nothing && root.code == updCodeOther) root.code = cd;
    if (root.kind != Reading::Kind::Seen) return root;
    root.code = cd;
    // The folder is there, yet refused.
    if (!root.listing.named(QStringLiteral("CALIB")).isEmpty()) {
      root.kind = Reading::Kind::Nothing;
      root.why = CalibLook::Why::FolderRefused;
      return root;
    }
    root.rootOnly = true;
    return root;
  }
  if (r.kind != Reading::Kind::Seen) return r;
  // A folder of C:\ (CALIB, CONFIG) among the entries: the listing of
  // another folder.
  for (const updListingLine& e : r.listing.entries)
    if (e.folder && (e.name.compare(QLatin1String("CALIB"), Qt::CaseInsensitive) == 0 ||
                     e.name.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) == 0)) {
      r.kind = Reading::Kind::Nothing;
      r.code = updCodeOther;
      return r;
    }
  return r;
}

r7zzStdUpdatePage::CalibLook r7zzStdUpdatePage::calibrationLook() {
  bool needDrive = true;
  const Reading r = readAlike([&] { return calibrationReadOnce(&needDrive); }, "Calibration folder");
  CalibLook look;
  look.code = r.code;
  if (r.kind != Reading::Kind::Seen) {
    look.why = r.kind == Reading::Kind::Link ? CalibLook::Why::Link : r.why;
    if (look.code == 0) look.code = updCodeOther;
    return look;
  }
  if (r.rootOnly) {
    look.on = CalibOnDevice::Absent;
    return look;
  }
  look.folder = r.listing;
  // The device's file system compares names without regard to case, and so
  // does this. The name twice, or as a folder, tells nothing.
  const QList<updListingLine> named = r.listing.named(QLatin1String(kCalibName));
  if (named.isEmpty()) {
    look.on = CalibOnDevice::Absent;
    return look;
  }
  if (named.size() > 1 || named.first().folder) {
    look.code = updCodeOther;
    look.why = CalibLook::Why::ListingNotRead;
    return look;
  }
  look.entry = named.first();
  look.on = look.entry.size == 0 ? CalibOnDevice::Empty : CalibOnDevice::Found;
  return look;
}

int r7zzStdUpdatePage::calibrationFetch(const updListingLine& entry, const QString& into, CalibLook::Why* why) {
  CalibLook::Why ignored = CalibLook::Why::Seen;
  if (why == nullptr) why = &ignored;
  *why = CalibLook::Why::Seen;
  // Fetched into a file of its own: what stands at `into` is replaced only
  // by a copy that arrived whole.
  const QString fresh = into + QStringLiteral(".part");
  if (!dirMakeDurable(QFileInfo(into).absolutePath(), updFolderGet())) return updCodeWriteFile;
  int r = 0;
  bool timedOut = false;
  for (int attempt = 1; attempt <= r7zzfw::kUpdCalibFetchAttempts; ++attempt) {
    QFile::remove(fresh);
    {
      // This PC must be able to take the file before the device is asked.
      QFile probe(fresh);
      if (!probe.open(QIODevice::WriteOnly)) return updCodeWriteFile;
    }
    {
      XmodemBlocks blocks(*this, XmodemBlocks::Blocks256);
      // Every block is taken whole (no receive limit): what the device
      // sends beyond the listed length is seen, not dropped.
      r = deviceTransfer(QStringLiteral("get ") + QLatin1String(kCalibDevicePath), fresh, -1);
    }
    bool notAsListed = false;
    if (r == 0) r = fetchedAsListed(fresh, entry.size, &notAsListed);
    if (notAsListed) {
      updLogWrite(QStringLiteral("Calibration on the device not as long as its listing (%1 bytes)").arg(entry.size));
      *why = CalibLook::Why::NotAsListed;
      break;
    }
    if (r == 0 || localFailure(r)) break;
    updLogWrite(QStringLiteral("Calibration fetch %1 eErr = %2").arg(attempt).arg(r));
    // A link that is gone, or a device that keeps silent, gets no more.
    const bool timeOut = r == kUpdCodeReplyTimeOut;
    if (updCodeIsLinkGone(r) || (timeOut && timedOut)) {
      *why = CalibLook::Why::Link;
      break;
    }
    timedOut = timeOut;
    *why = CalibLook::Why::NotFetched;
  }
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

bool r7zzStdUpdatePage::calibrationKeep(const QString& copy, qint64 fetched, qint64 listed, const QString& folder) {
  bool ok = false;
  const QByteArray bytes = fileBytes(copy, &ok);
  // Every folder on the way (the update folder too, which the log may
  // have made) is flushed into its parent.
  if (!ok || !dirMakeDurable(folder, updFolderGet())) return false;
  // The note with the record first: a copy is never on the disk without
  // it (a record without its copy names nothing).
  const QString note = folder + QLatin1Char('/') + QLatin1String(kNoteName);
  if (!fileWriteDurable(note, noteText(runDevice, bytes, fetched, listed))) return false;
  const QString kept = folder + QLatin1Char('/') + QLatin1String(kKeptName);
  if (!fileWriteDurable(kept, bytes, QFileInfo(copy).lastModified().toSecsSinceEpoch())) return false;
  calibKept = kept;
  return true;
}

QString r7zzStdUpdatePage::calibLookWhyText(CalibLook::Why why) {
  const char* text = nullptr;
  switch (why) {
    case CalibLook::Why::DriveRefused:
      text = "ST_DRIVE_C_NOT_TAKEN";
      break;
    case CalibLook::Why::FolderRefused:
      text = "ST_CALIBRATION_FOLDER_NOT_TAKEN";
      break;
    case CalibLook::Why::ListingNotRead:
      text = "ST_CALIBRATION_LISTING_NOT_READ";
      break;
    case CalibLook::Why::Empty:
      return QLatin1Char('\n') + tr("ST_CALIBRATION_FILE_EMPTY") + QLatin1Char(' ') + tr("ST_CALIBRATION_EMPTY_WHAT_TO_DO");
    case CalibLook::Why::NotAsListed:
      text = "ST_CALIBRATION_NOT_AS_LISTED";
      break;
    case CalibLook::Why::NotFetched:
      text = "ST_CALIBRATION_NOT_FETCHED";
      break;
    case CalibLook::Why::Seen:
    case CalibLook::Why::Link:
      break;
  }
  return text == nullptr ? QString() : QLatin1Char('\n') + tr(text);
}

int r7zzStdUpdatePage::calibrationSave(CalibState* state, CalibLook::Why* why) {
  *state = CalibState::Unsafe;
  calibKept.clear();
  const CalibLook look = calibrationLook();
  *why = look.why;
  calibFolderBefore = look.folder;
  switch (look.on) {
    case CalibOnDevice::Absent:
      *state = CalibState::None;
      return look.code;
    case CalibOnDevice::Unknown:
      return look.code;
    case CalibOnDevice::Empty:
      // Nothing in it to keep, and no sign of what it should hold: the
      // operator decides, before anything is formatted.
      updLogWrite(QStringLiteral("Calibration file on the device is empty"));
      *why = CalibLook::Why::Empty;
      return updCodeOther;
    case CalibOnDevice::Found:
      break;
  }
  const qint64 fetched = QDateTime::currentSecsSinceEpoch();
  const int code = calibrationFetch(look.entry, calibCopyPath(), why);
  if (code != 0) return code;
  // Kept for this device before anything can destroy the original; a
  // device without serial number gets a folder of its own that no later
  // update puts back by itself.
  const QString folder = runDevice.hasSerial()
                             ? calibPendingFolder(runDevice.serial)
                             : updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_") + stamp();
  if (!calibrationKeep(calibCopyPath(), fetched, look.entry.time, folder)) return updCodeWriteFile;
  *state = CalibState::Fetched;
  return 0;
}

bool r7zzStdUpdatePage::calibNoteSet(const QString& copy, const char* key, const QByteArray& value) {
  const QString note = notePath(copy);
  bool ok = false;
  const QByteArray text = fileBytes(note, &ok);
  QList<QByteArray> lines = text.split('\n');
  const QByteArray prefix = QByteArray(key) + '=';
  for (int i = lines.size() - 1; i >= 0; --i)
    if (lines.at(i).startsWith(prefix)) lines.removeAt(i);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  lines << prefix + value;
  if (ok && fileWriteDurable(note, lines.join('\n') + '\n')) return true;
  updLogWrite(QStringLiteral("The record of the calibration copy could not be written: ") + shown(note));
  return false;
}

r7zzStdUpdatePage::Put r7zzStdUpdatePage::calibrationPut(const QString& copy, bool bRemotePanel,
                                                         const updListing& before, int* code, CopyCheck* check) {
  QByteArray bytes;
  qint64 listed = -1;
  *check = calibCopyCheck(copy, &bytes, &listed);
  if (*check != CopyCheck::Good) {
    *code = updCodeCorrupt;
    return Put::NotSent;
  }
  // The file goes back with the time the device listed it with, which its
  // record keeps (what the operator compares two calibrations by); the
  // copy's time on this PC may have changed.
  const bool timeRecorded = listed >= 0;
  if (!timeRecorded) listed = QFileInfo(copy).lastModified().toSecsSinceEpoch();
  const QString readBack = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.check");
  // What the last put left: the device's file seen otherwise (Differs),
  // none seen (Absent), or nothing could be read (NotConfirmed).
  Put outcome = Put::NotConfirmed;
  updListingLine held;
  QByteArray heldBytes;
  int lastCode = updCodeOther;
  for (int attempt = 1; attempt <= r7zzfw::kUpdCalibPutAttempts; ++attempt) {
    // From now on what the device holds there may be this put: the next
    // update must know, whenever this one ends.
    calibNoteSet(copy, kPutStartedKey, QByteArray::number(QDateTime::currentSecsSinceEpoch()));
    {
      XmodemBlocks blocks(*this, XmodemBlocks::Blocks1024, bRemotePanel);
      *code = deviceTransfer(QStringLiteral("put ") + QLatin1String(kCalibDevicePath) + updPutSuffix(bytes.size(), listed),
                             copy, static_cast<long>(bytes.size()));
    }
    if (updCodeIsLinkGone(*code)) return Put::LinkLost;
    // A put refused, aborted, or whose answer the line garbled: what the
    // device holds tells.
    const int putCode = *code;
    if (putCode != 0) updLogWrite(QStringLiteral("Calibration put %1 eErr = %2").arg(attempt).arg(putCode));
    // What the device keeps is read back whole: the calibration must be
    // the very bytes it had, no more (the device's listing gives its
    // length) and no fewer, with the time it was put with.
    const CalibLook look = calibrationLook();
    if (look.why == CalibLook::Why::Link) {
      *code = look.code;
      return Put::LinkLost;
    }
    if (look.on == CalibOnDevice::Unknown) {
      outcome = Put::NotConfirmed;
      lastCode = look.code;
      updLogWrite(QStringLiteral("Calibration put %1 not confirmed eErr = %2").arg(attempt).arg(look.code));
      continue;
    }
    if (look.on == CalibOnDevice::Absent) {
      outcome = Put::Absent;
      lastCode = putCode != 0 ? putCode : updCodeOther;
      updLogWrite(QStringLiteral("Calibration put %1 not on the device").arg(attempt));
      continue;
    }
    held = look.entry;
    heldBytes.clear();
    if (look.on == CalibOnDevice::Found) {
      const int got = calibrationFetch(look.entry, readBack);
      heldBytes = fileBytes(readBack);
      QFile::remove(readBack);
      if (localFailure(got)) {
        *code = got;
        return Put::NotStored;
      }
      if (updCodeIsLinkGone(got) || got == kUpdCodeReplyTimeOut) {
        *code = got;
        return Put::LinkLost;
      }
      if (got != 0) {
        outcome = Put::NotConfirmed;
        lastCode = got;
        updLogWrite(QStringLiteral("Calibration put %1 not read back eErr = %2").arg(attempt).arg(got));
        continue;
      }
    }
    if (heldBytes == bytes && held.size == bytes.size() && timeAsRecorded(held.time, listed, timeRecorded)) {
      *code = 0;
      // A file the puts made in the folder besides the calibration (its
      // name changed on its way): the device holds it, and the box names it.
      for (const updListingLine& e : look.folder.entries) {
        if (e.name == QLatin1String(".") || e.name == QLatin1String("..") ||
            e.name.compare(QLatin1String(kCalibName), Qt::CaseInsensitive) == 0 || !before.named(e.name).isEmpty())
          continue;
        const QString stray = QLatin1String(kCalibFolder) + QLatin1Char('\\') + updCharsShown(e.name, true);
        updLogWrite(QStringLiteral("Calibration put left a file of its own on the device: ") + stray);
        if (!calibStrays.contains(stray)) calibStrays << stray;
      }
      return Put::Held;
    }
    outcome = Put::Differs;
    updLogWrite(QStringLiteral("Calibration put %1 differs on the device: %2 bytes, time %3")
                    .arg(attempt)
                    .arg(held.size)
                    .arg(held.time));
  }
  switch (outcome) {
    case Put::Differs:
      // The device holds what this run put there: its record says so, for
      // the next update.
      calibNoteSet(copy, kFailedPutKey,
                   QByteArray::number(held.size) + ' ' + QByteArray::number(held.time) + ' ' + digestOf(heldBytes));
      *code = updCodeCorrupt;
      break;
    default:
      *code = lastCode != 0 ? lastCode : updCodeOther;
      break;
  }
  return outcome;
}

bool r7zzStdUpdatePage::sameDeviceAgain() {
  reachedDevice = deviceIdentity();
  // Whatever answers after a reconnect gets something only when it is
  // known to be the device the run started on: a run that could not
  // identify its device at the start, or a device that cannot be
  // identified now, cannot be compared.
  if (runDevice.sameDevice(reachedDevice)) return true;
  if (!runDevice.read)
    updLogWrite(QStringLiteral("Reconnect - the device of this run was not identified at its start, answering: ") +
                reachedDevice.describe());
  else
    updLogWrite(QStringLiteral("Reconnect - not the device of this run: ") + reachedDevice.describe());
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

r7zzStdUpdatePage::Restored r7zzStdUpdatePage::calibrationRestore(bool bRemotePanel) {
  const QString copy = calibKept;
  int r = 0;
  CopyCheck check = CopyCheck::Good;
  Put put = calibrationPut(copy, bRemotePanel, calibFolderBefore, &r, &check);
  Reached reached = Reached::Same;
  // A lost link is waited for (also one lost while the put was read back).
  if (put == Put::LinkLost) {
    reached = linkRegain();
    if (reached == Reached::Same) put = calibrationPut(copy, bRemotePanel, calibFolderBefore, &r, &check);
  }
  updLogWrite(QStringLiteral("Calibration restore eErr = %1").arg(r));
  switch (put) {
    case Put::Held:
      // The device holds it again: the copy kept for it goes.
      calibKeptDrop(copy);
      calibKept.clear();
      return Restored::Done;
    case Put::NotStored:
      // Put back, but its read-back could not be stored here: the copy
      // stays until a later update finds it on the device.
      updLogWrite(QStringLiteral("Calibration put back, its read-back not stored on this computer"));
      calibUnconfirmed = copy;
      calibUnconfirmedText = "ST_CALIBRATION_READBACK_NOT_STORED";
      return Restored::Done;
    case Put::NotConfirmed:
      // Put, and the device answers, but what it holds could not be read.
      calibUnconfirmed = copy;
      calibUnconfirmedText = "ST_CALIBRATION_PUT_NOT_CONFIRMED";
      return Restored::Done;
    case Put::Differs:
      calibMissing = true;
      calibrationDiffersTell(copy);
      return Restored::Refused;
    case Put::Absent:
      calibMissing = true;
      calibrationMissingTell(copy, r);
      return Restored::Refused;
    case Put::NotSent:
      calibMissing = true;
      calibrationCopyRefusedTell(copy, check, true);
      return Restored::Refused;
    case Put::LinkLost:
      break;
  }
  calibMissing = true;
  if (reached == Reached::Other)
    otherDeviceTell(copy);
  else
    calibrationNotLookedAtTell(copy, r);
  return Restored::Lost;
}

void r7zzStdUpdatePage::calibrationMissingTell(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration copy kept in ") + shown(kept));
  updBox(messageError, errorText("ST_DEVICE_HAS_NO_CALIBRATION", copyFolder(kept)), code);
}

void r7zzStdUpdatePage::calibrationUnconfirmedTell(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration put back, not confirmed - copy kept in ") + shown(kept));
  updBox(messageError, errorText("ST_CALIBRATION_PUT_NOT_CONFIRMED", copyFolder(kept)), code);
}

void r7zzStdUpdatePage::calibrationNotLookedAtTell(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration on the device not looked at, the link was lost - copy kept in ") + shown(kept));
  updBox(messageError, errorText("ST_CALIBRATION_NOT_LOOKED_AT", copyFolder(kept)), code);
}

void r7zzStdUpdatePage::calibrationDiffersTell(const QString& kept) {
  updLogWrite(QStringLiteral("Calibration not held as it was after %1 puts - copy kept in ")
                  .arg(r7zzfw::kUpdCalibPutAttempts) +
              shown(kept));
  updBox(messageError, errorText("ST_CALIBRATION_PUT_DIFFERS", copyFolder(kept)), updCodeCorrupt);
}

void r7zzStdUpdatePage::calibrationCopyRefusedTell(const QString& copy, CopyCheck why, bool formatted,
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
  const QString folder = copyFolder(copy);
  updLogWrite(QStringLiteral("Calibration copy not sent (%1): ").arg(QLatin1String(logged)) + shown(folder));
  // Once formatted, the device lacks its calibration: that comes first.
  const char* lead = formatted ? "ST_DEVICE_HAS_NO_CALIBRATION" : "ST_CALIBRATION_COPY_NOT_SENT";
  QString text = errorText(lead, folder) + QLatin1Char('\n') + tr(reason);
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
  updBox(messageError, text, -1);
}

void r7zzStdUpdatePage::otherDeviceTell(const QString& kept) {
  // Another device, or one of the two not identified: then it is not known
  // which device answered.
  const bool compared = runDevice.read && reachedDevice.read;
  QString text = errorText(compared ? "ST_ANOTHER_DEVICE_ANSWERED" : "ST_DEVICE_NOT_COMPARED") + QLatin1Char('\n') +
                 tr("ST_DEVICE_OF_THIS_UPDATE") + QLatin1Char(' ') + runDevice.describe() + QLatin1Char('\n') +
                 tr("ST_DEVICE_ANSWERING") + QLatin1Char(' ') + reachedDevice.describe();
  if (!kept.isEmpty()) {
    updLogWrite(QStringLiteral("Calibration copy kept in ") + shown(kept));
    text += QLatin1Char('\n') + tr("ST_DEVICE_HAS_NO_CALIBRATION") + QLatin1Char(' ') + shown(copyFolder(kept));
  }
  updBox(messageError, text, -1);
}

void r7zzStdUpdatePage::successReport(bool downloaded, const SentCheck& sent) {
  const QString completed = downloaded ? tr("ST_DOWNLOAD_COMPLETED") : tr("ST_DEVICE_IS_ALREADY_UP_TO_DATE");
  const QString success = tr("ST_UPDATE_SUCCESS") + QStringLiteral(" - ") + completed;
  const QString logged = downloaded ? QStringLiteral("Update success - Download completed")
                                    : QStringLiteral("Update success - Device is already up to date");
  // The lines for a calibration put back without being confirmed, and for
  // files the put made besides it.
  QString calibLines;
  if (!calibUnconfirmed.isEmpty()) {
    updLogWrite(QStringLiteral("Calibration put back, not confirmed (%1), copy kept in ")
                    .arg(QLatin1String(calibUnconfirmedText)) +
                shown(calibUnconfirmed));
    calibLines += QLatin1Char('\n') + tr(calibUnconfirmedText) + QLatin1Char(' ') + shown(copyFolder(calibUnconfirmed));
  }
  if (!calibStrays.isEmpty()) {
    updLogWrite(QStringLiteral("Files the calibration's put left on the device: ") + calibStrays.join(QStringLiteral(", ")));
    calibLines += QLatin1Char('\n') + tr("ST_CALIBRATION_PUT_LEFT_FILES") + QLatin1Char(' ') +
                  calibStrays.join(QStringLiteral(", "));
  }

  if (!sent.clean()) {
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
    named("ST_DEVICE_FILES_NOT_IN_PACKAGE", sent.extra);
    named("ST_DEVICE_FOLDERS_NOT_READ", sent.notRead);
    const bool differs = !sent.missing.isEmpty() || !sent.otherSize.isEmpty() || !sent.extra.isEmpty();
    const char* lead = differs ? "ST_DEVICE_FILES_DIFFER" : "ST_DEVICE_FILES_NOT_CHECKED";
    updLogWrite(QStringLiteral("Update end - files on the device %1 eErr = %2")
                    .arg(differs ? QStringLiteral("differ") : QStringLiteral("not checked"))
                    .arg(sent.linkCode));
    updBox(differs ? messageError : messageWarning,
           tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr(lead) + files + calibLines,
           sent.linkCode != 0 ? sent.linkCode : -1);
    return;
  }
  if (calibMissing) {
    // Its error box was shown; no success box contradicts it.
    updLogWrite(QStringLiteral("Update end - calibration not restored"));
    return;
  }
  if (!calibUnconfirmed.isEmpty()) {
    // Not a success while the calibration may be missing.
    updLogWrite(QStringLiteral("Update end - download completed, calibration not confirmed"));
    updBox(messageWarning, completed + calibLines, -1);
    return;
  }
  // An overwrite-all run knows what the device holds now; an incremental
  // one, which leaves drive C: alone, looks.
  const CalibOnDevice held = bOvwAll ? calibHeld : calibrationLook().on;
  if (held != CalibOnDevice::Found) {
    calibMaybeMissingBox(logged, success + calibLines, held);
  } else {
    updLogWrite(logged);
    updBox(calibLines.isEmpty() ? messageInformation : messageWarning, success + calibLines, -1);
  }
}

QStringList r7zzStdUpdatePage::calibMaybeOwnCopies() const {
  // Copies of devices that cannot be told apart may be this one's (also
  // when it has a serial number now: production may have given it one
  // since); when it is not known which device this is, any copy may.
  QStringList folders;
  for (const QString& c : calibKeptCopies(!runDevice.read)) folders << shown(copyFolder(c));
  return folders;
}

void r7zzStdUpdatePage::calibMaybeMissingBox(const QString& logged, const QString& text, CalibOnDevice held) {
  const char* line = "ST_CALIBRATION_ON_DEVICE_NOT_READ";
  QString why = QStringLiteral(" - calibration on the device not read");
  if (held == CalibOnDevice::Absent) {
    line = "ST_DEVICE_HOLDS_NO_CALIBRATION";
    why = QStringLiteral(" - device without calibration");
  } else if (held == CalibOnDevice::Empty) {
    line = "ST_CALIBRATION_FILE_EMPTY";
    why = QStringLiteral(" - calibration file on the device empty");
  }
  const QStringList copies = calibMaybeOwnCopies();
  updLogWrite(logged + why + QStringLiteral("; copies kept: ") + copies.join(QStringLiteral("; ")));
  QString shownText = text + QLatin1Char('\n') + tr(line);
  if (!copies.isEmpty())
    shownText += QLatin1Char('\n') + tr("ST_CALIBRATION_COPIES_MAY_BE_ITS_OWN") + QLatin1Char(' ') +
                 copies.join(QStringLiteral("; "));
  updBox(messageWarning, shownText, -1);
}

r7zzDeviceIdentity r7zzStdUpdatePage::deviceIdentity() {
  return updOps.identity ? updOps.identity(*pDirector) : r7zzDeviceIdentity();
}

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
      updBox(messageError, errorText("ST_DEVICE_IDENTITY_NOT_READ"), -1);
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
  for (const QString& p : pending) updLogWrite(QStringLiteral("Calibration kept for this device: ") + shown(p));
  if (!console) {
    // Without a console the device cannot be looked at: whether it holds a
    // calibration is not known, and the copy stays for the next update.
    updLogWrite(QStringLiteral("Calibration on the device not read eErr = %1").arg(updCodeNoConsole));
    run.cursor.restore();
    updBox(messageError,
           errorText("ST_CALIBRATION_NOT_CHECKED", copyFolder(pending.first())) + QLatin1Char('\n') +
               tr("ST_CALIBRATION_NO_CONSOLE"),
           updCodeNoConsole);
    return endRun();
  }
  // Each copy is checked before anything is sent: one that is not what
  // was fetched from this device stops the run where it stands.
  for (const QString& p : pending) {
    const CopyCheck check = calibCopyCheck(p, nullptr, nullptr);
    if (check == CopyCheck::Good) continue;
    // The device is only looked at: an earlier run may have left it
    // without its calibration, which the box says besides.
    const CalibOnDevice held = calibrationLook().on;
    run.cursor.restore();
    calibrationCopyRefusedTell(p, check, false, held);
    return endRun();
  }
  for (const QString& p : pending)
    if (!calibrationPendingResolve(run, p)) return endRun();
  return true;
}

void r7zzStdUpdatePage::calibKeptDrop(const QString& kept) {
  QFile::remove(kept);
  const QDir folder = QFileInfo(kept).absoluteDir();
  // What the operator did not choose stays; the note alone does not.
  if (folder.entryList({QStringLiteral("tcalib*")}, QDir::Files).isEmpty()) QDir(folder).removeRecursively();
}

bool r7zzStdUpdatePage::calibrationPendingResolve(Run& run, const QString& pending) {
  const QString folder = copyFolder(pending);
  // The run ends with a box; the device is left as it is.
  auto fail = [&](const char* log, const char* text, int code, const QString& more = QString()) {
    updLogWrite(QString::fromLatin1(log).arg(code));
    run.cursor.restore();
    updBox(messageError, errorText(text, folder) + more, code);
    return false;
  };
  const CalibLook look = calibrationLook();
  const CalibOnDevice on = look.on;
  const updListingLine& entry = look.entry;
  int r = look.code;
  if (on == CalibOnDevice::Unknown)
    return fail("Calibration on the device not read eErr = %1", "ST_CALIBRATION_NOT_CHECKED", r != 0 ? r : updCodeOther,
                calibLookWhyText(look.why));

  if (on == CalibOnDevice::Found || on == CalibOnDevice::Empty) {
    // The device holds a file again: it is never overwritten blindly.
    QByteArray onDevice;
    if (on == CalibOnDevice::Found) {
      const QString current = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.device");
      CalibLook::Why why = CalibLook::Why::Seen;
      r = calibrationFetch(entry, current, &why);
      if (r != 0)
        return fail("Calibration on the device not read eErr = %1", "ST_CALIBRATION_NOT_CHECKED", r,
                    calibLookWhyText(why));
      onDevice = fileBytes(current);
      QFile::remove(current);
    }
    const KeptRecord rec = recordOf(pending);
    qint64 copyTime = rec.listed;
    if (copyTime < 0) copyTime = QFileInfo(pending).lastModified().toSecsSinceEpoch();
    const bool sameBytes = entry.size == rec.length && digestOf(onDevice) == rec.sha256;
    // Only the copy as it was, its time included, ends its custody.
    if (sameBytes && timeAsRecorded(entry.time, copyTime, rec.listed >= 0)) {
      updLogWrite(QStringLiteral("Calibration on the device equals the kept copy - copy dropped"));
      calibKeptDrop(pending);
      return true;
    }
    // What an earlier run put there, whole, in part or changed on its way,
    // is no calibration of the device: the copy goes again, unasked.
    const char* own = nullptr;
    if (rec.putStarted >= 0)
      own = "a put of the copy was under way";
    else if (rec.failedLength >= 0 && rec.failedLength == entry.size && rec.failedTime == entry.time &&
             rec.failedSha256 == digestOf(onDevice))
      own = "the failed put of an earlier update";
    else if (sameBytes)
      own = "the copy's bytes with another time";
    else if (const QByteArray copy = fileBytes(pending); copy.startsWith(onDevice) || onDevice.startsWith(copy))
      // A put cut short (an empty file too) or run on: another length of
      // the copy's own bytes, which no calibration made since would be.
      own = "the copy's bytes with another length";
    if (own != nullptr) {
      updLogWrite(QStringLiteral("Calibration on the device is the update's own (%1) - copy put again")
                      .arg(QLatin1String(own)));
    } else {
      // Two calibrations: the operator chooses the one the device keeps;
      // the other one stays on the PC in the device's folder. Each is shown
      // with its size and its time on the device: the device's from its
      // listing, the copy's from its record (the time it goes back with).
      auto described = [](const QString& where, qint64 time, qint64 size) {
        return where + QLatin1Char(' ') + shownTime(time) + QStringLiteral(", ") + tr("XT_SIZE_BYTES") +
               QStringLiteral(": ") + QString::number(size);
      };
      run.cursor.restore();
      const QuestionAnswerE answer =
          updQuestion(tr("ST_CALIBRATION_DIFFERS_KEEP_DEVICE") + QLatin1Char('\n') +
                      described(tr("ST_CALIBRATION_ON_DEVICE"), entry.time, entry.size) + QLatin1Char('\n') +
                      described(tr("ST_CALIBRATION_ON_PC"), copyTime, rec.length));
      if (answer == answerNone) {
        // Not answered: both stay as they are, and the run ends.
        updLogWrite(QStringLiteral("Calibration question not answered - both kept"));
        updBox(messageWarning, tr("ST_CALIBRATION_QUESTION_NOT_ANSWERED") + QLatin1Char(' ') + shown(folder), -1);
        return false;
      }
      run.cursor.wait();
      if (answer == answerYes) {
        const QString aside = folder + QStringLiteral("/tcalib_notchosen_") + stamp() + QStringLiteral(".bin");
        if (!fileRenameDurable(pending, aside)) {
          updLogWrite(QStringLiteral("Kept copy could not be set aside eErr = %1").arg(updCodeWriteFile));
          run.cursor.restore();
          updBox(messageError, errorText("ST_FAILED_TO_WRITE_FILE", aside), updCodeWriteFile);
          return false;
        }
        updLogWrite(QStringLiteral("Calibration on the device kept - copy set aside"));
        return true;
      }
      const QString aside = folder + QStringLiteral("/tcalib_device_") + stamp() + QStringLiteral(".bin");
      if (!fileWriteDurable(aside, onDevice, entry.time)) {
        updLogWrite(QStringLiteral("Calibration of the device could not be kept eErr = %1").arg(updCodeWriteFile));
        run.cursor.restore();
        updBox(messageError, errorText("ST_FAILED_TO_WRITE_FILE", aside), updCodeWriteFile);
        return false;
      }
      updLogWrite(QStringLiteral("Calibration of the device set aside - kept copy put back"));
    }
  }

  CopyCheck check = CopyCheck::Good;
  const Put put = calibrationPut(pending, run.remotePanel(), look.folder, &r, &check);
  updLogWrite(QStringLiteral("Calibration put back eErr = %1").arg(r));
  if (put == Put::Held) {
    calibKeptDrop(pending);
    return true;
  }
  run.cursor.restore();
  switch (put) {
    case Put::Held:
      break;
    case Put::NotStored:
      // The device holds it; this PC could not store its read-back, so the
      // copy stays until a later update confirms it.
      updLogWrite(QStringLiteral("Calibration put back, its read-back not stored on this computer"));
      updBox(messageWarning, tr("ST_CALIBRATION_READBACK_NOT_STORED") + QLatin1Char(' ') + shown(folder), -1);
      return false;
    case Put::NotConfirmed:
      // Put, but what the device holds could not be read back: the copy
      // stays until a later update confirms it.
      calibrationUnconfirmedTell(pending, r);
      return false;
    case Put::Differs:
      calibrationDiffersTell(pending);
      return false;
    case Put::NotSent:
      calibrationCopyRefusedTell(pending, check, false, on);
      return false;
    case Put::Absent:
      calibMissing = true;
      calibrationMissingTell(pending, r);
      return false;
    case Put::LinkLost:
      break;
  }
  calibMissing = true;
  calibrationNotLookedAtTell(pending, r);
  return false;
}
