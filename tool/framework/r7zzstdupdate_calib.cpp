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
// - the device counts as holding no calibration, and a file's length and
//   time are taken from its listing, only where the device has shown it
//   beyond one reply: two looks ("cd C:\CALIB", "dir") must show the same,
//   each a "cd" that took the device into the folder and a listing read
//   whole (every line an entry, no byte a listing never holds) that fits
//   the folder (its "." and ".."); a device without the folder must list
//   C:\ whole without it, twice. Any other answer on the way stops the run
//   before the format, and before a kept copy is put over the device's;
// - after the format it is put back and read back whole: its length and
//   time as the device lists them, and its bytes. What differs is the
//   run's own put and goes again, a few times; only a copy the device holds
//   as it was is dropped from the PC (one whose read-back failed stays
//   until a later update confirms it; one the device still holds otherwise
//   stays with a note, and the next update puts it again without asking);
// - a copy left by a run that ended early (failure, the program ended)
//   goes back at the start of the next update of that device, unless the
//   device holds a calibration again, in which case equal copies are
//   dropped and the operator chooses between differing ones (a question
//   left without an answer keeps both and ends the run);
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
const char* const kCalibName = "TCALIB.BIN";
const char* const kKeptName = "tcalib.bin";
const char* const kNoteName = "device.txt";

// The fetch runs with the session's 256-byte XMODEM blocks (xmpack256), or
// its 128-byte ones: beyond the listed length only the zero padding of the
// last block may arrive.
constexpr qint64 kFetchBlockMax = 256;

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
};

const char* const kFailedPutKey = "putfailed";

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

KeptRecord recordOf(const QString& copy) {
  KeptRecord rec;
  QFile note(QFileInfo(copy).absolutePath() + QLatin1Char('/') + QLatin1String(kNoteName));
  if (!note.open(QIODevice::ReadOnly)) return rec;
  const QList<QByteArray> lines = note.readAll().split('\n');
  bool length = false, digest = false;
  // The first line names the device for the operator; the record follows.
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray& l = lines.at(i);
    const int eq = l.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = l.left(eq), value = l.mid(eq + 1).trimmed();
    if (key == "serial") rec.serial = value;
    if (key == "length") rec.length = value.toLongLong(&length);
    if (key == "sha256") digest = (rec.sha256 = value).size() == 64;
    if (key == "fetched") rec.fetched = value.toLongLong();
    if (key == "listed") {
      bool ok = false;
      const qint64 t = value.toLongLong(&ok);
      if (ok && t >= 0) rec.listed = t;
    }
    if (key == kFailedPutKey) {
      // "<length> <time> <sha256>"
      const QList<QByteArray> f = value.split(' ');
      bool okLength = false, okTime = false;
      const qint64 length = f.value(0).toLongLong(&okLength), time = f.value(1).toLongLong(&okTime);
      if (f.size() == 3 && okLength && okTime && f.at(2).size() == 64) {
        rec.failedLength = length;
        rec.failedTime = time;
        rec.failedSha256 = f.at(2);
      }
    }
  }
  rec.complete = length && digest;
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

// Where the calibration file stands in the listing of its folder. The
// device's file system compares names without regard to case, and so does
// this. Only a whole listing of a folder below the root tells anything: one
// without "." and "..", or with a folder of C:\ (CALIB, CONFIG), is the
// listing of another folder; a file of length 0, or the name twice or as a
// folder, tells nothing either.
enum class Listed { Found, Absent, Unknown };
Listed calibListed(const updListing& listing, updListingLine* entry) {
  if (!listing.whole || !listing.subfolder()) return Listed::Unknown;
  for (const updListingLine& e : listing.entries)
    if (e.folder && (e.name.compare(QLatin1String("CALIB"), Qt::CaseInsensitive) == 0 ||
                     e.name.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) == 0))
      return Listed::Unknown;
  const QList<updListingLine> named = listing.named(QLatin1String(kCalibName));
  if (named.isEmpty()) return Listed::Absent;
  if (named.size() > 1 || named.first().folder || named.first().size <= 0) return Listed::Unknown;
  *entry = named.first();
  return Listed::Found;
}

// Whether the listing of a drive's root holds an entry of that name: only a
// whole listing of a root ("." and ".." are never there) tells.
Listed rootListed(const updListing& listing, const QString& name) {
  if (!listing.whole || !listing.root()) return Listed::Unknown;
  return listing.named(name).isEmpty() ? Listed::Absent : Listed::Found;
}

// The fetched file cut to the listed length. Fewer bytes than listed, or
// more than the zero padding of its last block (a further block, or a byte
// that is not 0), is a file that is not as the listing says: updCodeOther.
// (A file longer only by zero bytes within its last block cannot be told
// from the padding.)
int fetchedAsListed(const QString& path, qint64 listed, bool* longer) {
  *longer = false;
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return updCodeOpenFile;
  const qint64 got = f.size();
  if (got < listed) return updCodeOther;
  if (!f.seek(listed)) return updCodeOpenFile;
  const QByteArray tail = f.read(kFetchBlockMax);
  if (got - listed >= kFetchBlockMax || tail.count('\0') != tail.size()) {
    *longer = true;
    return updCodeOther;
  }
  return f.resize(listed) ? 0 : updCodeWriteFile;
}

// A failed link, or a device that asked to try again (result 1, it was
// busy): the answer says nothing of the device's files.
bool linkOrBusy(int code) { return updCodeIsLinkFailure(code) || code == updCodeTryAgain; }

// A local file that could not be made or written: the failure is this PC's.
bool localFailure(int code) { return code == updCodeOpenFile || code == updCodeWriteFile; }

// The text of an update's error box: what went wrong, and the file or
// folder on this PC it concerns (empty: none).
QString errorText(const char* what, const QString& path = QString()) {
  QString text = r7zzStdUpdatePage::tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + r7zzStdUpdatePage::tr(what);
  if (!path.isEmpty()) text += QLatin1Char(' ') + shown(path);
  return text;
}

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

r7zzStdUpdatePage::CalibLook r7zzStdUpdatePage::calibrationLookOnce() {
  CalibLook look;
  auto send = [&](const char* command, QString* reply = nullptr) {
    return updOps.command(*pDirector, QString::fromLatin1(command), reply, QString(), 0, 0, false, false);
  };
  auto failed = [&](int code) {
    look.code = code;
    look.why = linkOrBusy(code) ? CalibLook::Why::Link : CalibLook::Why::ListingNotRead;
    return look;
  };
  // A reply that tells nothing of what it was asked (a "cd" that did not
  // take the device there, a listing not whole or of another folder).
  auto notRead = [&] {
    look.code = updCodeOther;
    look.why = CalibLook::Why::ListingNotRead;
    return look;
  };
  QString reply;
  const int cd = send("cd C:\\CALIB", &reply);
  if (cd != 0) {
    if (linkOrBusy(cd)) return failed(cd);
    // A refused folder is a missing one (a device formatted before) only
    // when the listing of C:\ says so; the refusal's code stays the code.
    QString root;
    int r = send("cd C:\\", &reply);
    if (r == 0 && !updCdShows(reply, QStringLiteral("C:\\"))) return notRead();
    if (r == 0) r = send("dir", &root);
    if (r != 0) return failed(r);
    look.code = cd;
    switch (rootListed(updListingRead(root), QStringLiteral("CALIB"))) {
      case Listed::Absent:
        look.on = CalibOnDevice::Absent;
        break;
      case Listed::Found:
        // The folder is there, yet refused.
        look.why = CalibLook::Why::FolderRefused;
        break;
      case Listed::Unknown:
        look.why = CalibLook::Why::ListingNotRead;
        break;
    }
    return look;
  }
  if (!updCdShows(reply, QStringLiteral("C:\\CALIB"))) return notRead();
  QString listing;
  const int dir = send("dir", &listing);
  if (dir != 0) return failed(dir);
  switch (calibListed(updListingRead(listing), &look.entry)) {
    case Listed::Found:
      look.on = CalibOnDevice::Found;
      return look;
    case Listed::Absent:
      look.on = CalibOnDevice::Absent;
      return look;
    case Listed::Unknown:
      break;
  }
  return notRead();
}

r7zzStdUpdatePage::CalibLook r7zzStdUpdatePage::calibrationLook() {
  CalibLook look;
  look.code = updOps.command(*pDirector, QStringLiteral("drive C:"), nullptr, QString(), 0, 0, false, false);
  if (look.code != 0) {
    // No command lists the device's drives: a refused drive C: cannot be
    // told from a device that struggles with its file system.
    look.why = linkOrBusy(look.code) ? CalibLook::Why::Link : CalibLook::Why::DriveRefused;
    return look;
  }
  const CalibLook first = calibrationLookOnce();
  if (first.on == CalibOnDevice::Unknown) return first;
  // One reply may have been cut or garbled on its way and still read as a
  // listing: only what a second look shows again is taken.
  const CalibLook second = calibrationLookOnce();
  if (second.on == CalibOnDevice::Unknown) return second;
  const bool same = first.on == second.on && (first.on != CalibOnDevice::Found ||
                                               (first.entry.size == second.entry.size &&
                                                first.entry.time == second.entry.time));
  if (same) return first;
  updLogWrite(QStringLiteral("Calibration looks differ"));
  look.code = updCodeOther;
  look.why = CalibLook::Why::ListingNotRead;
  return look;
}

int r7zzStdUpdatePage::calibrationFetch(const updListingLine& entry, const QString& into) {
  // Fetched into a file of its own: what stands at `into` is replaced only
  // by a copy that arrived whole.
  const QString fresh = into + QStringLiteral(".part");
  if (!dirMakeDurable(QFileInfo(into).absolutePath(), updFolderGet())) return updCodeWriteFile;
  QFile::remove(fresh);
  {
    // This PC must be able to take the file before the device is asked.
    QFile probe(fresh);
    if (!probe.open(QIODevice::WriteOnly)) return updCodeWriteFile;
  }
  updOps.xmpack256(*pDirector, true);
  // Every block is taken whole (no receive limit): what the device sends
  // beyond the listed length is seen, not dropped.
  int r = updOps.command(*pDirector, QStringLiteral("get ") + QLatin1String(kCalibDevicePath), nullptr, fresh, -1, 0,
                         false, false);
  updOps.xmpack256(*pDirector, false);
  if (r == 0) {
    bool longer = false;
    r = fetchedAsListed(fresh, entry.size, &longer);
    if (longer) updLogWrite(QStringLiteral("Calibration on the device longer than its listing (%1 bytes)").arg(entry.size));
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
  switch (why) {
    case CalibLook::Why::DriveRefused:
      return QLatin1Char('\n') + tr("ST_DRIVE_C_NOT_TAKEN");
    case CalibLook::Why::FolderRefused:
      return QLatin1Char('\n') + tr("ST_CALIBRATION_FOLDER_NOT_TAKEN");
    case CalibLook::Why::ListingNotRead:
      return QLatin1Char('\n') + tr("ST_CALIBRATION_LISTING_NOT_READ");
    case CalibLook::Why::Seen:
    case CalibLook::Why::Link:
      break;
  }
  return QString();
}

int r7zzStdUpdatePage::calibrationSave(CalibState* state, CalibLook::Why* why) {
  *state = CalibState::Unsafe;
  calibKept.clear();
  const CalibLook look = calibrationLook();
  *why = look.why;
  switch (look.on) {
    case CalibOnDevice::Absent:
      *state = CalibState::None;
      return look.code;
    case CalibOnDevice::Unknown:
      return look.code;
    case CalibOnDevice::Found:
      break;
  }
  const qint64 fetched = QDateTime::currentSecsSinceEpoch();
  const int code = calibrationFetch(look.entry, calibCopyPath());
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

r7zzStdUpdatePage::Put r7zzStdUpdatePage::calibrationPut(const QString& copy, bool bRemotePanel, int* code,
                                                         CopyCheck* check) {
  QByteArray bytes;
  qint64 listed = -1;
  *check = calibCopyCheck(copy, &bytes, &listed);
  if (*check != CopyCheck::Good) {
    *code = updCodeCorrupt;
    return Put::NotSent;
  }
  // The file goes back with the time the device listed it with, which its
  // record keeps (what the operator compares two calibrations by); the
  // copy's time on this PC may have changed. A record without it (an
  // earlier version kept the copy) leaves the copy's own, which the device
  // may keep to its own precision: within the 2 s the update's comparison
  // of files allows.
  const bool timeRecorded = listed >= 0;
  if (!timeRecorded) listed = QFileInfo(copy).lastModified().toSecsSinceEpoch();
  const QString readBack = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.check");
  updListingLine held;
  QByteArray heldBytes;
  // Put, but what the device holds could not be read back.
  auto notConfirmed = [&](int c) {
    *code = c;
    updLogWrite(QStringLiteral("Calibration put back, its read-back failed eErr = %1").arg(c));
    return Put::NotConfirmed;
  };
  for (int attempt = 1; attempt <= r7zzfw::kUpdCalibPutAttempts; ++attempt) {
    updOps.xmpack1024(*pDirector, true, bRemotePanel);
    *code = updOps.command(*pDirector,
                           QStringLiteral("put ") + QLatin1String(kCalibDevicePath) + updPutSuffix(bytes.size(), listed),
                           nullptr, copy, static_cast<long>(bytes.size()), 0, false, false);
    updOps.xmpack1024(*pDirector, false, bRemotePanel);
    if (*code != 0) return Put::Failed;
    // What the device keeps is read back whole: the calibration must be
    // the very bytes it had, no more (the device's listing gives its
    // length) and no fewer, with the time it was put with.
    const CalibLook look = calibrationLook();
    if (look.on == CalibOnDevice::Unknown) return notConfirmed(look.code != 0 ? look.code : updCodeOther);
    held = look.entry;
    heldBytes.clear();
    if (look.on == CalibOnDevice::Found) {
      *code = calibrationFetch(look.entry, readBack);
      heldBytes = fileBytes(readBack);
      QFile::remove(readBack);
      if (localFailure(*code)) return Put::NotStored;
      if (*code != 0) return notConfirmed(*code);
      const qint64 off = held.time - listed;
      const bool timeSame = timeRecorded ? off == 0 : off > -2 && off < 2;
      if (heldBytes == bytes && held.size == bytes.size() && timeSame) return Put::Held;
      updLogWrite(QStringLiteral("Calibration put %1 differs on the device: %2 bytes, time %3")
                      .arg(attempt)
                      .arg(held.size)
                      .arg(held.time));
    } else {
      updLogWrite(QStringLiteral("Calibration put %1 not on the device").arg(attempt));
    }
  }
  // The device holds what this run put there, or nothing: its record says
  // so, for the next update.
  if (!heldBytes.isEmpty()) calibPutFailedNote(copy, held, heldBytes);
  *code = updCodeCorrupt;
  return Put::Differs;
}

void r7zzStdUpdatePage::calibPutFailedNote(const QString& copy, const updListingLine& entry, const QByteArray& bytes) {
  const QString note = QFileInfo(copy).absolutePath() + QLatin1Char('/') + QLatin1String(kNoteName);
  bool ok = false;
  QByteArray text = fileBytes(note, &ok);
  if (!ok) return;
  QList<QByteArray> lines = text.split('\n');
  for (int i = lines.size() - 1; i >= 0; --i)
    if (lines.at(i).startsWith(QByteArray(kFailedPutKey) + '=')) lines.removeAt(i);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  lines << QByteArray(kFailedPutKey) + '=' + QByteArray::number(entry.size) + ' ' + QByteArray::number(entry.time) +
               ' ' + digestOf(bytes);
  if (!fileWriteDurable(note, lines.join('\n') + '\n'))
    updLogWrite(QStringLiteral("The record of the calibration copy could not be written: ") + shown(note));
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
  updOps.command(*pDirector, QStringLiteral("byebye"), nullptr, QString(), 0, 0, false, false);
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
  Put put = calibrationPut(copy, bRemotePanel, &r, &check);
  Reached reached = Reached::Same;
  // A lost link is waited for (also one lost while the put was read back);
  // a device that refused the file is not asked again.
  if ((put == Put::Failed || put == Put::NotConfirmed) && updCodeIsLinkFailure(r)) {
    reached = linkRegain();
    if (reached == Reached::Same) put = calibrationPut(copy, bRemotePanel, &r, &check);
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
      // The device took the put; what it holds could not be read back.
      if (reached == Reached::Other) break;
      if (updCodeIsLinkFailure(r) || reached == Reached::None) {
        calibMissing = true;
        calibrationUnconfirmedTell(copy, r);
        return Restored::Lost;
      }
      calibUnconfirmed = copy;
      calibUnconfirmedText = "ST_CALIBRATION_PUT_NOT_CONFIRMED";
      return Restored::Done;
    case Put::Differs:
      calibMissing = true;
      calibrationDiffersTell(copy);
      return Restored::Refused;
    case Put::NotSent:
      calibMissing = true;
      calibrationCopyRefusedTell(copy, check, true);
      return Restored::Refused;
    case Put::Failed:
      break;
  }
  calibMissing = true;
  if (reached == Reached::Other) {
    otherDeviceTell(copy);
    return Restored::Lost;
  }
  calibrationMissingTell(copy, r != 0 ? r : updCodeNoConsole);
  return updCodeIsLinkFailure(r) || reached == Reached::None ? Restored::Lost : Restored::Refused;
}

void r7zzStdUpdatePage::calibrationMissingTell(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration copy kept in ") + shown(kept));
  updBox(messageError, errorText("ST_DEVICE_HAS_NO_CALIBRATION", kept), code);
}

void r7zzStdUpdatePage::calibrationUnconfirmedTell(const QString& kept, int code) {
  updLogWrite(QStringLiteral("Calibration copy kept in ") + shown(kept));
  updBox(messageError, errorText("ST_CALIBRATION_PUT_NOT_CONFIRMED", QFileInfo(kept).absolutePath()), code);
}

void r7zzStdUpdatePage::calibrationDiffersTell(const QString& kept) {
  updLogWrite(QStringLiteral("Calibration not held as it was after %1 puts - copy kept in ")
                  .arg(r7zzfw::kUpdCalibPutAttempts) +
              shown(kept));
  updBox(messageError, errorText("ST_CALIBRATION_PUT_DIFFERS", QFileInfo(kept).absolutePath()), updCodeCorrupt);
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
  const QString folder = QFileInfo(copy).absolutePath();
  updLogWrite(QStringLiteral("Calibration copy not sent (%1): ").arg(QLatin1String(logged)) + shown(folder));
  // Once formatted, the device lacks its calibration: that comes first.
  const char* lead = formatted ? "ST_DEVICE_HAS_NO_CALIBRATION" : "ST_CALIBRATION_COPY_NOT_SENT";
  QString text = errorText(lead, folder) + QLatin1Char('\n') + tr(reason);
  if (!formatted && held == CalibOnDevice::Absent) {
    updLogWrite(QStringLiteral("Device without calibration"));
    text += QLatin1Char('\n') + tr("ST_DEVICE_HOLDS_NO_CALIBRATION");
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
    text += QLatin1Char('\n') + tr("ST_DEVICE_HAS_NO_CALIBRATION") + QLatin1Char(' ') + shown(kept);
  }
  updBox(messageError, text, -1);
}

void r7zzStdUpdatePage::successReport(bool downloaded) {
  if (calibMissing) {
    // Its error box was shown; no success box contradicts it.
    updLogWrite(QStringLiteral("Update end - calibration not restored"));
    return;
  }
  const QString success = tr("ST_UPDATE_SUCCESS") + QStringLiteral(" - ") +
                          (downloaded ? tr("ST_DOWNLOAD_COMPLETED") : tr("ST_DEVICE_IS_ALREADY_UP_TO_DATE"));
  const QString logged = downloaded ? QStringLiteral("Update success - Download completed")
                                    : QStringLiteral("Update success - Device is already up to date");
  // An overwrite-all run knows what the device holds now; an incremental
  // one, which leaves drive C: alone, looks.
  const CalibOnDevice held = bOvwAll ? calibHeld : calibrationLook().on;
  if (!calibUnconfirmed.isEmpty()) {
    updLogWrite(logged + QStringLiteral(" - calibration put back, not confirmed (%1), copy kept in ")
                             .arg(QLatin1String(calibUnconfirmedText)) +
                shown(calibUnconfirmed));
    updBox(messageWarning,
           success + QLatin1Char('\n') + tr(calibUnconfirmedText) + QLatin1Char(' ') +
               shown(QFileInfo(calibUnconfirmed).absolutePath()),
           -1);
  } else if (held != CalibOnDevice::Found) {
    calibMaybeMissingBox(logged, success, held);
  } else {
    updLogWrite(logged);
    updBox(messageInformation, success, -1);
  }
}

QStringList r7zzStdUpdatePage::calibMaybeOwnCopies() const {
  // Copies of devices that cannot be told apart may be this one's (also
  // when it has a serial number now: production may have given it one
  // since); when it is not known which device this is, any copy may.
  QStringList folders;
  for (const QString& c : calibKeptCopies(!runDevice.read)) folders << shown(QFileInfo(c).absolutePath());
  return folders;
}

void r7zzStdUpdatePage::calibMaybeMissingBox(const QString& logged, const QString& text, CalibOnDevice held) {
  const bool none = held == CalibOnDevice::Absent;
  const QStringList copies = calibMaybeOwnCopies();
  updLogWrite(logged +
              (none ? QStringLiteral(" - device without calibration") : QStringLiteral(" - calibration on the device not read")) +
              QStringLiteral("; copies kept: ") + copies.join(QStringLiteral("; ")));
  QString shownText =
      text + QLatin1Char('\n') + tr(none ? "ST_DEVICE_HOLDS_NO_CALIBRATION" : "ST_CALIBRATION_ON_DEVICE_NOT_READ");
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
    updBox(messageError, errorText("ST_CALIBRATION_NOT_CHECKED", QFileInfo(pending.first()).absolutePath()),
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
  const QString folder = QFileInfo(pending).absolutePath();
  // The run ends with a box; the device is left as it is.
  auto fail = [&](const char* log, const char* text, const QString& path, int code, const QString& more = QString()) {
    updLogWrite(QString::fromLatin1(log).arg(code));
    run.cursor.restore();
    updBox(messageError, errorText(text, path) + more, code);
    return false;
  };
  const CalibLook look = calibrationLook();
  const CalibOnDevice on = look.on;
  const updListingLine& entry = look.entry;
  int r = look.code;
  if (on == CalibOnDevice::Unknown)
    return fail("Calibration on the device not read eErr = %1", "ST_CALIBRATION_NOT_CHECKED", pending,
                r != 0 ? r : updCodeOther, calibLookWhyText(look.why));

  if (on == CalibOnDevice::Found) {
    // The device holds a calibration again: it is never overwritten blindly.
    const QString current = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.device");
    r = calibrationFetch(entry, current);
    if (r != 0)
      return fail("Calibration on the device not read eErr = %1", "ST_CALIBRATION_NOT_CHECKED", pending, r);
    const QByteArray onDevice = fileBytes(current);
    QFile::remove(current);
    const KeptRecord rec = recordOf(pending);
    // What an earlier run put there and the device did not hold as it was
    // is no calibration of the device: the copy goes again, unasked.
    const bool ownFailedPut = rec.failedLength >= 0 && rec.failedLength == entry.size &&
                              rec.failedTime == entry.time && rec.failedSha256 == digestOf(onDevice);
    if (ownFailedPut) {
      updLogWrite(QStringLiteral("Calibration on the device is the failed put of an earlier update - copy put again"));
    } else if (onDevice == fileBytes(pending)) {
      updLogWrite(QStringLiteral("Calibration on the device equals the kept copy - copy dropped"));
      calibKeptDrop(pending);
      return true;
    } else {
      // Two calibrations: the operator chooses the one the device keeps;
      // the other one stays on the PC in the device's folder. Each is shown
      // with its size and its time on the device: the device's from its
      // listing, the copy's from its record (the time it goes back with).
      qint64 copyTime = rec.listed;
      if (copyTime < 0) copyTime = QFileInfo(pending).lastModified().toSecsSinceEpoch();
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
        if (!fileRenameDurable(pending, aside))
          return fail("Kept copy could not be set aside eErr = %1", "ST_FAILED_TO_WRITE_FILE", aside,
                      updCodeWriteFile);
        updLogWrite(QStringLiteral("Calibration on the device kept - copy set aside"));
        return true;
      }
      const QString aside = folder + QStringLiteral("/tcalib_device_") + stamp() + QStringLiteral(".bin");
      if (!fileWriteDurable(aside, onDevice, entry.time))
        return fail("Calibration of the device could not be kept eErr = %1", "ST_FAILED_TO_WRITE_FILE", aside,
                    updCodeWriteFile);
      updLogWrite(QStringLiteral("Calibration of the device set aside - kept copy put back"));
    }
  }

  CopyCheck check = CopyCheck::Good;
  const Put put = calibrationPut(pending, run.remotePanel(), &r, &check);
  updLogWrite(QStringLiteral("Calibration put back eErr = %1").arg(r));
  switch (put) {
    case Put::Held:
      calibKeptDrop(pending);
      return true;
    case Put::NotStored:
      // The device holds it; this PC could not store its read-back, so the
      // copy stays until a later update confirms it.
      updLogWrite(QStringLiteral("Calibration put back, its read-back not stored on this computer"));
      run.cursor.restore();
      updBox(messageWarning, tr("ST_CALIBRATION_READBACK_NOT_STORED") + QLatin1Char(' ') + shown(folder), -1);
      return false;
    case Put::NotConfirmed:
      // Put, but what the device holds could not be read back: the copy
      // stays until a later update confirms it.
      run.cursor.restore();
      calibrationUnconfirmedTell(pending, r);
      return false;
    case Put::Differs:
      run.cursor.restore();
      calibrationDiffersTell(pending);
      return false;
    case Put::NotSent:
      run.cursor.restore();
      calibrationCopyRefusedTell(pending, check, false, on);
      return false;
    case Put::Failed:
      break;
  }
  calibMissing = true;
  run.cursor.restore();
  calibrationMissingTell(pending, r);
  return false;
}
