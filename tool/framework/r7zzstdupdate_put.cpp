// Putting the kept calibration on the device, and reading it back whole:
// its length and time as the device lists them, and its bytes. The copy is
// "put back" only where a read-back showed it. What the device holds is
// seen before the first put, and a file there that is not the copy byte for
// byte is kept on this PC before the copy goes over it. What differs after
// a put is the put's own and goes again, as does a put refused or aborted
// and one whose read-back told nothing, a few times in all. A put goes only
// at a block size the device confirmed. A file the puts made besides the
// calibration (a name or a path the line changed on its way) is named in
// the run's last box.
//
// How the puts end is decided in one place (calibPutEnd), from the account
// of the whole put-back (across a reconnect): what was sent, what the
// device took and what was read back. A put the device never took (refused
// each time, or never sent) is told as such; what a taken put left, as the
// last whole reading showed it, is noted in the copy's record for the next
// run, and what that run does follows from the same record.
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

bool sameSeen(const r7zzCalibSeen& a, const r7zzCalibSeen& b) {
  return a.present == b.present && (!a.present || (a.bytes == b.bytes && a.time == b.time));
}

}  // namespace

bool r7zzStdUpdatePage::CalibHeld::whole() const { return formatted || (look.on != CalibOnDevice::Unknown && fetched); }

r7zzCalibSeen r7zzStdUpdatePage::CalibHeld::seen() const {
  r7zzCalibSeen s;
  s.present = !formatted && (look.on == CalibOnDevice::Found || look.on == CalibOnDevice::Empty);
  if (s.present) {
    s.bytes = bytes;
    s.time = look.entry.time;
  }
  return s;
}

r7zzStdUpdatePage::PutResult r7zzStdUpdatePage::calibrationPut(const QString& copy, bool bRemotePanel,
                                                               const CalibHeld& start, PutAccount& account) {
  PutResult out;
  out.puts = account.puts;
  out.lastTaken = account.lastTaken;
  r7zzCalibRecord record;
  r7zzCalibCopy kept;
  out.check = calibCopyCheck(copy, &record, &kept);
  if (out.check != CopyCheck::Good) {
    out.code = updCodeCorrupt;
    out.put = Put::NotSent;
    return out;
  }
  // C:\ as it was before the puts: what appears in it is a put's whose
  // path the line changed on its way.
  if (!account.rootRead) {
    const Reading root = calibRootRead();
    if (root.kind == Reading::Kind::Link) {
      out.code = root.code;
      out.put = Put::LinkLost;
      return out;
    }
    if (root.kind != Reading::Kind::Seen)
      updLogWrite(QStringLiteral("C:\\ not read before the calibration's puts eErr = %1").arg(root.code));
    account.rootRead = true;
    account.rootSeen = root.kind == Reading::Kind::Seen;
    account.rootListing = root.listing;
  }

  CalibHeld now = start;
  account.lastCode = updCodeOther;
  auto holdsCopy = [&] {
    return now.look.on == CalibOnDevice::Found && now.fetched && now.bytes == kept.bytes &&
           now.look.entry.size == kept.bytes.size() && r7zzCalibTimeIsPuts(now.look.entry.time, kept);
  };
  // The log numbers the puts as they were sent, across a reconnect.
  auto after = [&] {
    return account.puts > 0 ? QStringLiteral("Calibration after put %1: ").arg(account.puts)
                            : QStringLiteral("Calibration before the puts: ");
  };
  // What the device holds now, read whole; false: the link is gone, or
  // this PC could not store it (out set).
  auto read = [&] {
    int c = 0;
    const bool afterPut = now.ownPut;
    now = calibrationHeldRead(&c, &out.why);
    now.ownPut = afterPut;
    // What it sends otherwise than its listing says is kept before a
    // further put may go over it.
    calibSentKeep(updFolderOf(copy), now, out.why);
    if (out.why == CalibLook::Why::Link) {
      out.code = c;
      out.put = Put::LinkLost;
      return false;
    }
    if (updLocalFailure(c)) {
      out.code = c;
      out.notStored = true;
      out.put = Put::NotConfirmed;
      return false;
    }
    if (!now.whole()) {
      account.lastCode = c != 0 ? c : updCodeOther;
      updLogWrite(after() + QStringLiteral("not read whole eErr = %1").arg(account.lastCode));
      return true;
    }
    if (account.firstSent) {
      account.lastRead = true;
      account.lastOn = now.look.on;
      account.last = now.seen();
    }
    if (now.look.on == CalibOnDevice::Absent)
      updLogWrite(after() + QStringLiteral("no file on the device"));
    else if (!holdsCopy())
      updLogWrite(after() + QStringLiteral("the device holds %1 bytes, time %2, not the copy")
                                .arg(now.look.entry.size)
                                .arg(now.look.entry.time));
    return true;
  };

  int reads = 0;
  // The device refused the last put (or aborted it).
  bool refused = false;
  for (int attempt = 1; attempt <= r7zzfw::kUpdCalibPutAttempts;) {
    // Nothing goes over a file that was not seen whole: a put the device
    // may have taken is read back until a reading tells. Only a device
    // this run just formatted, which refused the last put, holds nothing to
    // keep and nothing of the copy: it gets the copy again at once.
    if (!now.whole() && !(start.formatted && refused)) {
      if (reads == r7zzfw::kUpdCalibReadsBeforePut) break;
      ++reads;
      if (!read()) return out;
      continue;
    }
    if (holdsCopy()) break;
    // Nothing is overwritten that is not kept first; what a put of these
    // made is this run's own, and what was there before it is kept.
    if (!start.formatted && !now.ownPut && !calibHeldFileKeep(copy, record, kept, now.seen())) {
      out.code = updCodeWriteFile;
      out.put = Put::NotKept;
      return out;
    }
    if (!account.firstSent) {
      account.first = now.seen();
      account.last = account.first;
      account.lastRead = !now.formatted;
      account.lastOn = now.formatted ? CalibOnDevice::Unknown : now.look.on;
      if (!account.folderSet) {
        account.folderSet = true;
        account.folder = start.formatted ? calibFolderBefore : now.look.folder;
      }
    }
    int code = 0;
    bool sent = false;
    {
      XmodemBlocks blocks(*this, XmodemBlocks::Blocks1024, bRemotePanel, XmodemBlocks::Confirmed);
      code = blocks.onCode();
      // A transfer at a block size the device did not take cannot work:
      // nothing goes, and nothing changed on the device.
      sent = code == 0;
      if (sent) {
        code = deviceTransfer(QStringLiteral("put ") + QLatin1String(r7zzcalib::kFilePath) +
                                  updPutSuffix(kept.bytes.size(), kept.putTime),
                              copy, static_cast<long>(kept.bytes.size()));
        out.puts = ++account.puts;
        out.lastTaken = account.lastTaken = code == 0;
        account.answered = account.answered || code == 0;
        account.lastPutCode = code;
        account.firstSent = true;
      }
    }
    out.code = code;
    refused = sent && updCodeIsRefusal(code);
    if (updCodeIsLinkGone(code)) {
      out.put = Put::LinkLost;
      return out;
    }
    account.lastCode = code != 0 ? code : updCodeOther;
    if (!sent) {
      updLogWrite(
          QStringLiteral("Calibration put %1 not sent, block size not taken eErr = %2").arg(account.puts + 1).arg(code));
      ++attempt;
      continue;
    }
    // A put refused, aborted, or whose answer the line garbled: what the
    // device holds tells.
    if (code != 0) updLogWrite(QStringLiteral("Calibration put %1 eErr = %2").arg(account.puts).arg(code));
    reads = 0;
    now.ownPut = true;
    if (!read()) return out;
    ++attempt;
  }

  calibStraysSee(account, now.look);
  calibPutEnd(out, account, now, holdsCopy(), copy, kept);
  return out;
}

void r7zzStdUpdatePage::calibPutEnd(PutResult& out, const PutAccount& account, const CalibHeld& now, bool holdsCopy,
                                    const QString& copy, const r7zzCalibCopy& kept) {
  out.puts = account.puts;
  out.lastTaken = account.lastTaken;
  if (holdsCopy) {
    out.code = 0;
    out.put = Put::Held;
    return;
  }
  // What the last whole reading showed: the device now, or where the last
  // reading told nothing, the one before it (since the first put went);
  // not known on a device formatted and not read since.
  const bool seenNow = now.whole() && !now.formatted;
  r7zzCalibSeen last;
  if (seenNow) {
    out.held = now.look.on;
    last = now.seen();
  } else if (account.lastRead) {
    out.held = account.lastOn;
    last = account.last;
  }
  out.sameBytes = last.present && last.bytes == kept.bytes;
  // A file a taken put left: neither the copy nor what the device held
  // when the first put went.
  const bool lastIsCopy = out.sameBytes && r7zzCalibTimeIsPuts(last.time, kept);
  out.putLeft = account.firstSent && last.present && !lastIsCopy && !sameSeen(last, account.first);

  out.code = account.lastCode;
  if (!now.whole()) {
    // A put the device did not take is told by its own code.
    if (out.puts > 0 && !out.lastTaken) out.code = account.lastPutCode;
    out.put = Put::NotConfirmed;
  } else {
    // The device took a put where it said so, or where what it holds is
    // not what it held when the first put went (a put whose answer the
    // line garbled, one whose answer a lost link took with it). Otherwise
    // none reached it: it holds what it held, and no note of the copy's
    // record may say a put left it.
    const bool taken = account.answered || (account.firstSent && !sameSeen(now.seen(), account.first));
    if (!taken) {
      out.put = Put::NotTaken;
      if (out.puts > 0) out.code = account.lastPutCode;
    } else {
      out.put = now.look.on == CalibOnDevice::Absent ? Put::Absent : Put::Differs;
      if (out.put == Put::Differs) out.code = updCodeCorrupt;
    }
  }
  // The device holds what a put of this run's left there, as the last whole
  // reading showed it: its record says so, for the next update.
  if (out.putLeft)
    calibNoteSet(copy, [&](r7zzCalibRecord& r) { r.notePutFailed(last.bytes.size(), last.time, last.bytes); });
  // What the next update does with the copy, on the record as it is now,
  // where the device was read after the last put: the decision that update
  // makes (r7zzcalibcustody.h).
  out.next = NextRun::Looks;
  r7zzCalibRecord record;
  r7zzCalibCopy checked;
  if (now.whole() && calibCopyCheck(copy, &record, &checked) == CopyCheck::Good) {
    switch (r7zzCustodyDecide(record, checked, now.seen()).custody) {
      case r7zzCustody::PutUnasked:
        out.next = NextRun::PutsBack;
        break;
      case r7zzCustody::Ask:
        out.next = NextRun::Asks;
        break;
      case r7zzCustody::Ends:
        break;
    }
  }
}

void r7zzStdUpdatePage::calibStraysSee(const PutAccount& account, const CalibLook& last) {
  // What the last look showed the puts left besides the calibration, in its
  // folder and in C:\, whatever became of the calibration.
  calibStrays.clear();
  if (last.on != CalibOnDevice::Unknown)
    calibStrays << appeared(account.folder, last.folder, r7zzcalib::kFileName, r7zzcalib::kFolder);
  const Reading rootAfter = calibRootRead();
  if (account.rootSeen && rootAfter.kind == Reading::Kind::Seen)
    calibStrays << appeared(account.rootListing, rootAfter.listing, r7zzcalib::kFolderName, r7zzcalib::kDrive);
  for (const QString& stray : calibStrays)
    updLogWrite(QStringLiteral("Calibration put left a file of its own on the device: ") + stray);
}
