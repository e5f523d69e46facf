// How the update looks at the device's calibration: what a listing shows
// is taken only where two readings of it show the same (noise on the line
// does not repeat itself byte for byte). Each reading must be a "cd" that
// took the device into the folder and a listing read whole (every line an
// entry; blank lines hold none) that fits the folder (its "." and ".."); a
// device without the folder must list C:\ whole without it. A reading that
// tells nothing is read again, a few times. A line two readings show alike
// is what the device holds, whatever its bytes: a file of another name is
// no calibration.
#include "r7zzcalibpaths.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

using namespace r7zzcalib;

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::calibrationReadOnce(bool* needDrive) {
  const Reading drive = driveSelectOnce(QLatin1String(kDrive), needDrive);
  if (drive.kind != Reading::Kind::Seen) return drive;
  int cd = 0;
  Reading r = folderReadOnce(QLatin1String(kFolder), &cd);
  if (updCodeIsRefusal(cd)) {
    // A refused folder is a missing one (a device formatted before) only
    // when the listing of C:\ says so; the refusal's code stays the code.
    int rootCd = 0;
    Reading root = folderReadOnce(QLatin1String(kRoot), &rootCd);
    if (root.kind == Reading::Kind::Nothing && root.code == updCodeOther) root.code = cd;
    // The device goes into none of its folders.
    if (updCodeIsRefusal(rootCd)) root.why = CalibLook::Why::CdRefused;
    if (root.kind != Reading::Kind::Seen) return root;
    root.code = cd;
    // The folder is there, yet refused.
    if (!root.listing.named(QLatin1String(kFolderName)).isEmpty()) {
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
    if (e.folder && (e.name.compare(QLatin1String(kFolderName), Qt::CaseInsensitive) == 0 ||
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
    calibLookRefusalLog(look);
    return look;
  }
  if (r.rootOnly) {
    look.on = CalibOnDevice::Absent;
    look.root = r.listing;
    look.rootSeen = true;
    return look;
  }
  look.folder = r.listing;
  // The device's file system compares names without regard to case, and so
  // does this. The name twice, or as a folder, tells nothing.
  const QList<updListingLine> named = r.listing.named(QLatin1String(kFileName));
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

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::calibRootRead() {
  bool needDrive = true;
  return readAlike(
      [&] {
        const Reading drive = driveSelectOnce(QLatin1String(kDrive), &needDrive);
        return drive.kind != Reading::Kind::Seen ? drive : folderReadOnce(QLatin1String(kRoot));
      },
      "C:\\");
}

void r7zzStdUpdatePage::calibLookRefusalLog(const CalibLook& look) {
  // The log names the command the device refused: its code alone reads the
  // same for each of them.
  QString refused;
  switch (look.why) {
    case CalibLook::Why::DriveRefused:
      refused = QStringLiteral("\"drive %1\"").arg(QLatin1String(kDrive));
      break;
    case CalibLook::Why::FolderRefused:
      refused = QStringLiteral("\"cd %1\" (listed in %2)").arg(QLatin1String(kFolder), QLatin1String(kRoot));
      break;
    case CalibLook::Why::CdRefused:
      refused = QStringLiteral("\"cd %1\" and \"cd %2\"").arg(QLatin1String(kFolder), QLatin1String(kRoot));
      break;
    case CalibLook::Why::Seen:
    case CalibLook::Why::Link:
    case CalibLook::Why::ListingNotRead:
    case CalibLook::Why::Empty:
    case CalibLook::Why::NotAsListed:
    case CalibLook::Why::Unlisted:
    case CalibLook::Why::NotFetched:
    case CalibLook::Why::AbsenceNotConfirmed:
      return;
  }
  updLogWrite(QStringLiteral("Calibration look: the device refused %1 eErr = %2").arg(refused).arg(look.code));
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
    case CalibLook::Why::CdRefused:
      text = "ST_CALIBRATION_CD_REFUSED";
      break;
    case CalibLook::Why::ListingNotRead:
      text = "ST_CALIBRATION_LISTING_NOT_READ";
      break;
    case CalibLook::Why::Empty:
      return QLatin1Char('\n') + tr("ST_CALIBRATION_FILE_EMPTY") + QLatin1Char(' ') + tr("ST_CALIBRATION_EMPTY_WHAT_TO_DO");
    case CalibLook::Why::NotAsListed:
      text = "ST_CALIBRATION_NOT_AS_LISTED";
      break;
    case CalibLook::Why::Unlisted:
      text = "ST_CALIBRATION_LISTING_LACKS_IT";
      break;
    case CalibLook::Why::AbsenceNotConfirmed:
      text = "ST_CALIBRATION_ABSENCE_NOT_CONFIRMED";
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

QString r7zzStdUpdatePage::calibRefusedWhyText(CalibLook::Why why) {
  // A device that refused a command is told what it refused; a look that
  // failed on the line says so in its box already.
  const bool refused =
      why == CalibLook::Why::DriveRefused || why == CalibLook::Why::FolderRefused || why == CalibLook::Why::CdRefused;
  return refused ? calibLookWhyText(why) : QString();
}
