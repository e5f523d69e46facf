// The device's listings as the update reads them: a folder is one "cd"
// that took the device there and a "dir" read whole that fits the folder,
// its drive selected first, and what a listing shows is taken only where
// two readings of it show the same (noise on the line does not repeat
// itself byte for byte). The look at the calibration and the check after
// the download read through these.
#include "r7zzfwtiming.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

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

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::driveSelectOnce(const QString& drive, bool* needDrive) {
  Reading r;
  r.kind = Reading::Kind::Seen;
  if (!*needDrive) return r;
  // No command lists the device's drives: a refused drive cannot be told
  // from a device that struggles with its file system.
  const int code = deviceCommand(QStringLiteral("drive ") + drive);
  if (code == 0) {
    *needDrive = false;
    return r;
  }
  r.code = code;
  r.kind = updCodeIsLinkGone(code) ? Reading::Kind::Link : Reading::Kind::Nothing;
  r.why = updCodeIsLinkGone(code)    ? CalibLook::Why::Link
          : updCodeIsRefusal(code) ? CalibLook::Why::DriveRefused
                                   : CalibLook::Why::ListingNotRead;
  return r;
}

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::folderReadOnce(const QString& folder, int* cd) {
  Reading r;
  auto nothing = [&](int code) {
    r.code = code;
    r.kind = updCodeIsLinkGone(code) ? Reading::Kind::Link : Reading::Kind::Nothing;
    r.why = updCodeIsLinkGone(code) ? CalibLook::Why::Link : CalibLook::Why::ListingNotRead;
    return r;
  };
  QString reply;
  int c = deviceCommand(QStringLiteral("cd ") + folder, false, &reply);
  if (cd != nullptr) *cd = c;
  if (c == 0 && !updCdShows(reply, folder)) c = updCodeOther;
  QString text;
  if (c == 0) c = deviceCommand(QStringLiteral("dir"), false, &text);
  if (c != 0) return nothing(c);
  const updListing listing = updListingRead(text);
  // A drive's root lists no "." and "..", a folder below it both.
  const bool root = folder.size() == 3;
  if (!listing.whole || (root ? !listing.root() : !listing.subfolder())) return nothing(updCodeOther);
  r.kind = Reading::Kind::Seen;
  r.listing = listing;
  return r;
}
