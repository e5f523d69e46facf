// Fetching the device's calibration: whole or not at all. Before "format *"
// the calibration is fetched (a file longer than the device's listing says
// is refused, not cut) and kept for its device on this PC before anything
// can destroy the original.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "r7zzcalibpaths.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// The fetch runs with the session's 256-byte XMODEM blocks (xmpack256), or
// its 128-byte ones: beyond the listed length only the zero padding of the
// last block may arrive.
constexpr qint64 kFetchBlockMax = 256;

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

}  // namespace

QString r7zzStdUpdatePage::calibCopyPath() const { return updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin"); }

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
      r = deviceTransfer(QStringLiteral("get ") + QLatin1String(r7zzcalib::kFilePath), fresh, -1);
    }
    bool notAsListed = false;
    if (r == 0) r = fetchedAsListed(fresh, entry.size, &notAsListed);
    if (notAsListed) {
      updLogWrite(QStringLiteral("Calibration on the device not as long as its listing (%1 bytes)").arg(entry.size));
      *why = CalibLook::Why::NotAsListed;
      break;
    }
    if (r == 0 || updLocalFailure(r)) break;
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

int r7zzStdUpdatePage::calibrationBytesFetch(const updListingLine& entry, QByteArray* bytes, CalibLook::Why* why) {
  const QString into = updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.device");
  const int r = calibrationFetch(entry, into, why);
  bytes->clear();
  if (r == 0) {
    QFile f(into);
    if (!f.open(QIODevice::ReadOnly)) return updCodeOpenFile;
    *bytes = f.readAll();
  }
  QFile::remove(into);
  return r;
}

r7zzStdUpdatePage::CalibHeld r7zzStdUpdatePage::calibrationHeldRead(int* code, CalibLook::Why* why) {
  CalibHeld held;
  held.look = calibrationLook();
  *code = held.look.code;
  *why = held.look.why;
  if (held.look.on != CalibOnDevice::Found) return held;
  *code = calibrationBytesFetch(held.look.entry, &held.bytes, why);
  held.fetched = *code == 0;
  return held;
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
                             : updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_") + updStamp();
  if (!calibrationKeep(calibCopyPath(), fetched, look.entry.time, folder)) return updCodeWriteFile;
  *state = CalibState::Fetched;
  return 0;
}
