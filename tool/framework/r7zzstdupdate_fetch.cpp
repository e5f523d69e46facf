// Fetching the device's calibration: whole or not at all. Before "format *"
// the calibration is fetched (a file longer than the device's listing says
// is refused, not cut) and kept for its device on this PC before anything
// can destroy the original.
//
// No step that destroys rests on a listing's word that there is nothing to
// lose: a listing may leave a file out (a folder cut short, a fault of the
// device's firmware) as two readings alike. A file it shows absent or empty
// is asked for all the same; only a device that refuses it, twice alike and
// for the path asked, holds none, and what it sends is its file, kept on
// this PC first.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "r7zzcalibpaths.h"
#include "r7zzcharsshown.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// The fetch runs with the session's 256-byte XMODEM blocks (xmpack256):
// beyond the file's length only the zero padding of its last block may
// arrive.
constexpr qint64 kFetchBlockMax = 256;

// What arrived is the file at its listed length: no fewer bytes, and
// nothing but the zero padding of the last block beyond it. (A file longer
// only by zero bytes within its last block cannot be told from the
// padding.)
bool asListed(const QByteArray& got, qint64 listed) {
  if (got.size() < listed || got.size() - listed >= kFetchBlockMax) return false;
  for (qint64 i = listed; i < got.size(); ++i)
    if (got.at(static_cast<int>(i)) != '\0') return false;
  return true;
}

// The device's own refusal of a "get" before any transfer: neither a
// failure of the line nor one of the transfer (the XMODEM codes, from a
// local file not opened to a transfer cancelled, and any other transfer
// failure) or of this PC.
bool getRefused(int code) {
  const bool transfer = (code >= updCodeOpenFile && code <= updConsoleXmCancel) || code == updConsoleXmFail;
  return updCodeIsRefusal(code) && !transfer;
}

// What a reply says, its blank lines and the blanks at its lines' ends
// aside (which a device may vary).
QString replyText(const QString& reply) {
  QStringList lines;
  for (QString l : updReplyLines(reply)) {
    while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
    if (!l.isEmpty()) lines << l;
  }
  return lines.join(QLatin1Char('\n'));
}

// A device path as the device compares names: "/" as "\" between them,
// without regard to case, "." and empty names dropped, ".." taking the
// name before it.
struct DevicePath {
  QString drive;        // "C:"; empty: none named
  bool rooted = false;  // from a drive's root
  QStringList names;    // upper case
};

DevicePath devicePath(QString text) {
  DevicePath p;
  text.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter()) {
    p.drive = text.left(2).toUpper();
    text = text.mid(2);
  }
  p.rooted = text.startsWith(QLatin1Char('\\'));
  for (const QString& name : text.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    if (name == QLatin1String(".")) continue;
    if (name == QLatin1String("..") && !p.names.isEmpty() && p.names.last() != QLatin1String("..")) {
      p.names.removeLast();
      continue;
    }
    p.names << name.toUpper();
  }
  return p;
}

// The path a word of a reply names, empty where it names none: a word that
// begins at a drive or at a drive's root, one with a "\" in it, or one
// that ends in a file name of the device's form (up to eight characters
// with a letter among them, a point, up to three). Quotes around it and
// the marks of a sentence after it are not its own.
QString pathNamed(QString word) {
  static const QRegularExpression quoted(QStringLiteral("^[\"'`(\\[<]+|[\"'`)\\]>.,;:!?]+$"));
  static const QRegularExpression fileName(
      QStringLiteral("(^|[\\\\/])(?=[^.]*[A-Za-z])[A-Za-z0-9_$~!#%&@^-]{1,8}\\.[A-Za-z0-9_$~!#%&@^-]{1,3}$"));
  word.remove(quoted);
  const DevicePath p = devicePath(word);
  if (p.names.isEmpty()) return QString();
  const bool path =
      !p.drive.isEmpty() || p.rooted || word.contains(QLatin1Char('\\')) || fileName.match(word).hasMatch();
  return path ? word : QString();
}

// The path a word names is the one asked: the whole path, or the file's
// name with none, some or all of its folders before it (what a device that
// names a file from the folder it is in says).
bool isAsked(const DevicePath& named, const DevicePath& asked) {
  if (!named.drive.isEmpty() && named.drive != asked.drive) return false;
  if (named.rooted) return named.names == asked.names;
  const int from = asked.names.size() - named.names.size();
  return from >= 0 && asked.names.mid(from) == named.names;
}

// What a refusal's text names: the path asked (in any of its words), only
// other paths (the first of them in *other), or no path at all.
enum class Named { None, Asked, Other };
Named refusalNames(const QString& said, const QString& askedPath, QString* other) {
  const DevicePath asked = devicePath(askedPath);
  Named out = Named::None;
  for (const QString& word : said.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    const QString path = pathNamed(word);
    if (path.isEmpty()) continue;
    if (isAsked(devicePath(path), asked)) return Named::Asked;
    if (out == Named::None) *other = path;
    out = Named::Other;
  }
  return out;
}

// Writes the file beside its place and renames it there, dated `time`
// (-1: now).
bool copyWrite(const QString& path, const QByteArray& bytes, qint64 time) {
  const QString part = path + QStringLiteral(".part");
  {
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
      return false;
    if (time >= 0) f.setFileTime(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), QFileDevice::FileModificationTime);
  }
  QFile::remove(path);
  if (QFile::rename(part, path)) return true;
  QFile::remove(part);
  return false;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QString r7zzStdUpdatePage::calibCopyPath() const { return updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin"); }

r7zzStdUpdatePage::CalibFetched r7zzStdUpdatePage::calibrationFetch(const CalibLook& look) {
  using Outcome = CalibFetched::Outcome;
  CalibFetched out;
  // Listed: a file of that length; else the listing shows none (Absent)
  // or an empty one, which the device must confirm.
  const bool listed = look.on == CalibOnDevice::Found;
  const qint64 length = listed ? look.entry.size : 0;
  // Fetched into a file of its own, which goes when the fetch ends.
  const QString fresh = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.device");
  if (!dirMakeDurable(QFileInfo(fresh).absolutePath(), updFolderGet())) {
    out.outcome = Outcome::Local;
    out.code = updCodeWriteFile;
    return out;
  }
  // The whole fetch goes at one block size the device confirmed.
  XmodemBlocks blocks(*this, XmodemBlocks::Blocks256, false, XmodemBlocks::Confirmed);
  if (blocks.onCode() != 0) {
    out.code = blocks.onCode();
    out.outcome = updCodeIsLinkGone(out.code) ? Outcome::Link : Outcome::Failed;
    updLogWrite(QStringLiteral("Calibration fetch: block size not taken eErr = %1").arg(out.code));
    QFile::remove(fresh);
    return out;
  }
  int refusals = 0;
  int refusedWith = 0;
  QString refusedReply;
  bool timedOut = false;
  const int attempts = listed ? r7zzfw::kUpdCalibFetchAttempts : r7zzfw::kUpdCalibAbsentAsks;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    QFile::remove(fresh);
    {
      // This PC must be able to take the file before the device is asked.
      QFile probe(fresh);
      if (!probe.open(QIODevice::WriteOnly)) {
        out.outcome = Outcome::Local;
        out.code = updCodeWriteFile;
        break;
      }
    }
    // Every block is taken whole (no receive limit): what the device
    // sends beyond the listed length is seen, not dropped.
    QString reply;
    const int r = deviceTransfer(QStringLiteral("get ") + QLatin1String(r7zzcalib::kFilePath), fresh, -1, false, false,
                                 0, &reply);
    out.code = r;
    if (r == 0) {
      const QByteArray got = fileBytes(fresh);
      if (asListed(got, length)) {
        out.outcome = Outcome::Fetched;
        out.bytes = got.left(static_cast<int>(length));
      } else {
        // The device's file, whatever its listing says: kept as it came.
        out.outcome = Outcome::NotAsListed;
        out.sent = got;
        out.code = updCodeOther;
        updLogWrite(listed ? QStringLiteral("Calibration on the device not as long as its listing (%1 bytes): %2 bytes "
                                            "sent")
                                 .arg(length)
                                 .arg(got.size())
                           : QStringLiteral("Calibration the listing shows %1 sent by the device: %2 bytes")
                                 .arg(look.on == CalibOnDevice::Empty ? QStringLiteral("empty")
                                                                      : QStringLiteral("absent"))
                                 .arg(got.size()));
      }
      break;
    }
    if (updLocalFailure(r)) {
      out.outcome = Outcome::Local;
      break;
    }
    updLogWrite(QStringLiteral("Calibration fetch %1 eErr = %2").arg(attempt).arg(r));
    // A link that is gone, or a device that keeps silent, gets no more.
    const bool timeOut = r == kUpdCodeReplyTimeOut;
    if (updCodeIsLinkGone(r) || (timeOut && timedOut)) {
      out.outcome = Outcome::Link;
      break;
    }
    timedOut = timeOut;
    // A file the listing shows absent or empty is absent only where the
    // device refuses it alike, in a row: the whole replies, code and text,
    // each naming the path asked or none. A get whose path the line changed
    // on its way is refused for that path, which a device that names the
    // path in its refusal tells apart from the calibration's (the same
    // change on every get makes refusals alike): such a get did not arrive
    // as sent, and is asked again. A device whose refusal names no path
    // cannot tell two such gets from two of the calibration's.
    QString other;
    if (!listed && getRefused(r) &&
        refusalNames(replyText(reply), QLatin1String(r7zzcalib::kFilePath), &other) == Named::Other) {
      updLogWrite(QStringLiteral("Calibration fetch %1 refused for another path: %2")
                      .arg(attempt)
                      .arg(updCharsShown(other, true)));
      refusals = 0;
      refusedWith = 0;
      refusedReply.clear();
    } else if (!listed && getRefused(r)) {
      const QString said = replyText(reply);
      refusals = refusedWith == r && refusedReply == said ? refusals + 1 : 1;
      refusedWith = r;
      refusedReply = said;
      if (refusals >= r7zzfw::kUpdCalibAbsentRefusals) {
        out.outcome = Outcome::Refused;
        break;
      }
    } else {
      refusals = 0;
      refusedWith = 0;
      refusedReply.clear();
    }
  }
  if (out.outcome == Outcome::Failed && out.code == 0) out.code = updCodeOther;
  QFile::remove(fresh);
  return out;
}

r7zzStdUpdatePage::CalibHeld r7zzStdUpdatePage::calibrationHeldRead(int* code, CalibLook::Why* why) {
  using Outcome = CalibFetched::Outcome;
  CalibHeld held;
  held.look = calibrationLook();
  *code = held.look.code;
  *why = held.look.why;
  if (held.look.on == CalibOnDevice::Unknown) return held;
  const bool listed = held.look.on == CalibOnDevice::Found;
  const CalibFetched f = calibrationFetch(held.look);
  switch (f.outcome) {
    case Outcome::Fetched:
      held.fetched = true;
      held.bytes = f.bytes;
      // The listing's word that the file is absent or empty, confirmed: the
      // device sent nothing.
      if (held.look.on == CalibOnDevice::Absent && f.bytes.isEmpty()) held.look.on = CalibOnDevice::Empty;
      *code = listed ? 0 : held.look.code;
      return held;
    case Outcome::Refused:
      // Absent, or empty as listed: the device has nothing to send.
      held.fetched = true;
      *code = held.look.code;
      return held;
    case Outcome::NotAsListed:
      held.sent = f.sent;
      *why = listed ? CalibLook::Why::NotAsListed : CalibLook::Why::Unlisted;
      break;
    case Outcome::Link:
      *why = CalibLook::Why::Link;
      break;
    case Outcome::Local:
      break;
    case Outcome::Failed:
      *why = listed ? CalibLook::Why::NotFetched : CalibLook::Why::AbsenceNotConfirmed;
      break;
  }
  *code = f.code;
  return held;
}

r7zzStdUpdatePage::CalibLook r7zzStdUpdatePage::calibrationLookConfirmed() {
  using Outcome = CalibFetched::Outcome;
  CalibLook look = calibrationLook();
  if (look.on != CalibOnDevice::Absent && look.on != CalibOnDevice::Empty) return look;
  const CalibFetched f = calibrationFetch(look);
  switch (f.outcome) {
    case Outcome::Refused:
      return look;
    case Outcome::Fetched:
      // Sent nothing: an empty file.
      look.on = CalibOnDevice::Empty;
      return look;
    case Outcome::NotAsListed: {
      // The device's file, whatever its listing says: kept on this PC as
      // every reading keeps it, and told in the run's last box.
      look.why = CalibLook::Why::Unlisted;
      CalibHeld held;
      held.look = look;
      held.sent = f.sent;
      calibSentKeep(calibDeviceFolder(), held, look.why);
      break;
    }
    case Outcome::Link:
      look.why = CalibLook::Why::Link;
      break;
    case Outcome::Local:
    case Outcome::Failed:
      look.why = CalibLook::Why::AbsenceNotConfirmed;
      break;
  }
  look.on = CalibOnDevice::Unknown;
  look.code = f.code;
  return look;
}

QString r7zzStdUpdatePage::calibDeviceFolder() {
  // A device without serial number gets a folder of its own that no later
  // update puts back by itself; made once in a run.
  if (runDevice.hasSerial()) return calibPendingFolder(runDevice.serial);
  if (calibUnidentifiedFolder.isEmpty())
    calibUnidentifiedFolder = updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_") + updStamp();
  return calibUnidentifiedFolder;
}

int r7zzStdUpdatePage::calibrationSave(CalibState* state, CalibLook::Why* why) {
  *state = CalibState::Unsafe;
  calibKept.clear();
  const qint64 fetched = QDateTime::currentSecsSinceEpoch();
  int code = 0;
  const CalibHeld held = calibrationHeldRead(&code, why);
  calibFolderBefore = held.look.folder;
  if (!held.sent.isEmpty()) {
    // The device sent a file its listing misdescribes: it is kept before
    // anything else, and nothing is formatted on that listing's word.
    calibSentKeep(calibDeviceFolder(), held, *why);
    return code;
  }
  if (!held.whole()) return code != 0 ? code : updCodeOther;
  switch (held.look.on) {
    case CalibOnDevice::Absent:
      // The device confirmed it has none.
      *state = CalibState::None;
      return code;
    case CalibOnDevice::Unknown:
      return code != 0 ? code : updCodeOther;
    case CalibOnDevice::Empty:
      // Nothing in it to keep, and no sign of what it should hold: the
      // operator decides, before anything is formatted.
      updLogWrite(QStringLiteral("Calibration file on the device is empty"));
      *why = CalibLook::Why::Empty;
      return updCodeOther;
    case CalibOnDevice::Found:
      break;
  }
  // The last calibration fetched whole, as the update has always kept it
  // (replaced only by a copy written whole).
  const qint64 time = held.look.entry.timeValid ? held.look.entry.time : -1;
  if (!copyWrite(calibCopyPath(), held.bytes, time)) return updCodeWriteFile;
  // Kept for this device before anything can destroy the original.
  if (!calibrationKeep(held.bytes, fetched, time, calibDeviceFolder())) return updCodeWriteFile;
  *state = CalibState::Fetched;
  return 0;
}
