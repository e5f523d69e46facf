// Putting the kept calibration on the device, and reading it back whole:
// its length and time as the device lists them, and its bytes. What the
// device holds is seen before every put, and a file there that is not the
// copy byte for byte is kept on this PC before the copy goes over it. Before
// each put the copy's record notes that a put is under way. What differs
// after a put is the put's own and goes again, as does a put refused or
// aborted and one whose read-back could not be confirmed, a few times in
// all. A file the puts made besides the calibration (a name or a path the
// line changed on its way) is named in the run's last box.
#include <QDateTime>

#include "r7zzcalibcustody.h"
#include "r7zzcalibpaths.h"
#include "r7zzfwtiming.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

bool dots(const updListingLine& e) { return e.name == QLatin1String(".") || e.name == QLatin1String(".."); }

// The entries of `after` that `before` does not list (names compared as the
// device compares them), but for those named `except`.
QStringList appeared(const updListing& before, const updListing& after, const char* except, const char* folder) {
  QStringList out;
  for (const updListingLine& e : after.entries) {
    if (dots(e) || e.name.compare(QLatin1String(except), Qt::CaseInsensitive) == 0 || !before.named(e.name).isEmpty())
      continue;
    out << QLatin1String(folder) + QLatin1Char('\\') + updCharsShown(e.name, true);
  }
  return out;
}

}  // namespace

bool r7zzStdUpdatePage::CalibHeld::whole() const {
  return formatted || look.on == CalibOnDevice::Absent || look.on == CalibOnDevice::Empty ||
         (look.on == CalibOnDevice::Found && fetched);
}

r7zzCalibSeen r7zzStdUpdatePage::CalibHeld::seen() const {
  r7zzCalibSeen s;
  s.present = !formatted && (look.on == CalibOnDevice::Found || look.on == CalibOnDevice::Empty);
  if (s.present) {
    s.bytes = bytes;
    s.time = look.entry.time;
  }
  return s;
}

r7zzStdUpdatePage::Put r7zzStdUpdatePage::calibrationPut(const QString& copy, bool bRemotePanel, const CalibHeld& start,
                                                         int* code, CopyCheck* check, CalibLook::Why* why) {
  CalibLook::Why ignored = CalibLook::Why::Seen;
  if (why == nullptr) why = &ignored;
  r7zzCalibCopy kept;
  *check = calibCopyCheck(copy, nullptr, &kept);
  if (*check != CopyCheck::Good) {
    *code = updCodeCorrupt;
    return Put::NotSent;
  }
  // C:\ as it was before the puts: what appears in it is a put's whose
  // path the line changed on its way.
  const Reading rootBefore = calibRootRead();
  if (rootBefore.kind == Reading::Kind::Link) {
    *code = rootBefore.code;
    return Put::LinkLost;
  }
  if (rootBefore.kind != Reading::Kind::Seen)
    updLogWrite(QStringLiteral("C:\\ not read before the calibration's puts eErr = %1").arg(rootBefore.code));
  const updListing folderBefore = start.formatted ? calibFolderBefore : start.look.folder;

  CalibHeld now = start;
  int lastCode = updCodeOther;
  auto holdsCopy = [&] {
    return now.look.on == CalibOnDevice::Found && now.fetched && now.bytes == kept.bytes &&
           now.look.entry.size == kept.bytes.size() && r7zzCalibTimeIsPuts(now.look.entry.time, kept);
  };
  // What the device holds now, read whole; false: the link is gone, or
  // this PC could not store it (*code and the outcome set).
  Put gone = Put::LinkLost;
  auto read = [&](int attempt) {
    int c = 0;
    now = calibrationHeldRead(&c, why);
    if (*why == CalibLook::Why::Link) {
      *code = c;
      gone = Put::LinkLost;
      return false;
    }
    if (updLocalFailure(c)) {
      *code = c;
      gone = Put::NotStored;
      return false;
    }
    if (!now.whole()) {
      lastCode = c != 0 ? c : updCodeOther;
      updLogWrite(QStringLiteral("Calibration put %1 not confirmed eErr = %2").arg(attempt).arg(lastCode));
    } else if (now.look.on == CalibOnDevice::Absent) {
      updLogWrite(QStringLiteral("Calibration put %1 not on the device").arg(attempt));
    } else if (!holdsCopy()) {
      updLogWrite(QStringLiteral("Calibration put %1 differs on the device: %2 bytes, time %3")
                      .arg(attempt)
                      .arg(now.look.entry.size)
                      .arg(now.look.entry.time));
    }
    return true;
  };

  for (int attempt = 1; attempt <= r7zzfw::kUpdCalibPutAttempts; ++attempt) {
    // Nothing goes over a file that was not seen whole.
    if (!now.whole()) {
      const bool afterPut = now.ownPut;
      if (!read(attempt - 1)) return gone;
      now.ownPut = afterPut;
      if (!now.whole()) continue;
    }
    if (holdsCopy()) break;
    // Nothing is overwritten that is not kept first.
    const r7zzCalibSeen seen = now.seen();
    if (seen.present && !now.ownPut && seen.bytes != kept.bytes && !calibDeviceFileKeep(copy, seen.bytes, seen.time)) {
      *code = updCodeWriteFile;
      return Put::NotKept;
    }
    // From now on what the device holds there may be this put: the next
    // update must know, whenever this one ends.
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    calibNoteSet(copy, [started](r7zzCalibRecord& r) { r.notePutStarted(started); });
    {
      XmodemBlocks blocks(*this, XmodemBlocks::Blocks1024, bRemotePanel);
      *code = deviceTransfer(QStringLiteral("put ") + QLatin1String(r7zzcalib::kFilePath) +
                                 updPutSuffix(kept.bytes.size(), kept.putTime),
                             copy, static_cast<long>(kept.bytes.size()));
    }
    if (updCodeIsLinkGone(*code)) return Put::LinkLost;
    // A put refused, aborted, or whose answer the line garbled: what the
    // device holds tells.
    lastCode = *code != 0 ? *code : updCodeOther;
    if (*code != 0) updLogWrite(QStringLiteral("Calibration put %1 eErr = %2").arg(attempt).arg(*code));
    if (!read(attempt)) return gone;
    now.ownPut = true;
  }

  calibStraysSee(folderBefore, rootBefore, now.look);
  if (holdsCopy()) {
    *code = 0;
    return Put::Held;
  }
  if (!now.whole()) {
    *code = lastCode;
    return Put::NotConfirmed;
  }
  if (now.look.on == CalibOnDevice::Absent) {
    *code = lastCode;
    return Put::Absent;
  }
  // The device holds what this run put there: its record says so, for the
  // next update.
  calibNoteSet(copy, [&](r7zzCalibRecord& r) { r.notePutFailed(now.look.entry.size, now.look.entry.time, now.bytes); });
  *code = updCodeCorrupt;
  return Put::Differs;
}

void r7zzStdUpdatePage::calibStraysSee(const updListing& folderBefore, const Reading& rootBefore,
                                       const CalibLook& last) {
  // What the last look showed the puts left besides the calibration, in its
  // folder and in C:\, whatever became of the calibration.
  calibStrays.clear();
  if (last.on != CalibOnDevice::Unknown) calibStrays << appeared(folderBefore, last.folder, r7zzcalib::kFileName, r7zzcalib::kFolder);
  const Reading rootAfter = calibRootRead();
  if (rootBefore.kind == Reading::Kind::Seen && rootAfter.kind == Reading::Kind::Seen)
    calibStrays << appeared(rootBefore.listing, rootAfter.listing, r7zzcalib::kFolderName, r7zzcalib::kDrive);
  for (const QString& stray : calibStrays)
    updLogWrite(QStringLiteral("Calibration put left a file of its own on the device: ") + stray);
}
