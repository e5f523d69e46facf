// What the device holds after the download, as its listings show it. The
// device's answer to a "put" or a "copy" cannot show a file that went
// elsewhere: a name the line changed on its way makes another file, and the
// device answers as for the right one. So the folders the update wrote are
// listed on both drives the package goes to (B: and A:) and compared with
// what was sent: a file missing or of another length or time, or, on a device
// formatted before, a file the package does not hold, is named in the run's
// last box, and the next update mends it. Each drive is selected before its
// folders are read (a device's "cd" need not select the drive of its path),
// the drive the device is on last. Only reads.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// The drives the package goes to.
const char* const kSentDrives[] = {"B:", "A:"};

// GNU tar's "./" in front of every name.
const char* const kDotSlash = "./";

// The folder a device path ("SUB\\F.BIN") lies in ("SUB"; "" for the root).
QString parentOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('\\'));
  return slash < 0 ? QString() : path.left(slash);
}

// The last name of a device path ("F.BIN" of "SUB\\F.BIN").
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1); }

// A device path: its drive, and the path below it ("" for the root).
QString onDrive(const QString& drive, const QString& path) { return drive + QLatin1Char('\\') + path; }

// The same as a box and the log show it.
QString shownOn(const QString& drive, const QString& path) { return updCharsShown(onDrive(drive, path), true); }

// The device path ("SUB\\F.BIN") of a name below a folder.
QString below(const QString& folder, const QString& name) {
  return folder.isEmpty() ? name : folder + QLatin1Char('\\') + name;
}

bool dots(const updListingLine& e) { return e.name == QLatin1String(".") || e.name == QLatin1String(".."); }

}  // namespace

bool r7zzStdUpdatePage::packageSent(SentFiles* sent) {
  sent->clear();
  // Every folder on the way to a path counts as sent.
  auto withFolders = [sent](const QString& path, const SentFile& file) {
    for (QString p = parentOf(path); !p.isEmpty(); p = parentOf(p))
      if (!sent->contains(p)) sent->insert(p, SentFile());
    if (file.size >= 0 || !sent->contains(path)) sent->insert(path, file);
  };
  // The archive as the device unpacks it: every header an entry, named by
  // its name field (the package was refused before anything was sent
  // unless every name reads alike so), with its header's time.
  const int read =
      updOps.untarNames(qPanelPkgDir + QStringLiteral("/filesys.tar"), true, [&withFolders](const r7zzTarEntry& e) {
        QString name = e.name.startsWith(QLatin1String(kDotSlash)) ? e.name.mid(2) : e.name;
        const bool folder = e.type == '5';
        if (folder && name.endsWith(QLatin1Char('/'))) name.chop(1);
        if (name.isEmpty() || !(folder || e.type == '0' || e.type == '\0')) return 0;
        withFolders(name.replace(QLatin1Char('/'), QLatin1Char('\\')), folder ? SentFile() : SentFile{e.size, e.mtime});
        return 0;
      });
  if (read != 0) return false;
  // The additional files with the time of their puts.
  const QString addDir = qPanelPkgDir + QStringLiteral("/addfiles");
  QList<QFileInfo> files;
  dirSizeGet(addDir, files);
  for (const QFileInfo& f : files)
    withFolders(updDeviceRelative(QDir(addDir), f), SentFile{f.size(), f.lastModified().toSecsSinceEpoch()});
  return true;
}

// One check of what was sent: the drives in their order, on each the
// folders to list, each folder looked at until two readings agree (a
// folder the device refuses through the listing of the folder it lies in),
// and each listing compared with what was sent into that folder.
class r7zzStdUpdatePage::SentChecker {
 public:
  SentChecker(r7zzStdUpdatePage& page, const SentFiles& sent, bool extrasToo)
      : page_(page), sent_(sent), extrasToo_(extrasToo) {
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it)
      byFolder_[parentOf(it.key()).toUpper()].insert(nameOf(it.key()).toUpper(), it.key());
  }
  SentCheck run(const QString& driveNow) {
    for (const QString& drive : drivesInOrder(driveNow))
      if (!driveCheck(drive)) break;
    return out_;
  }

 private:
  using Why = CalibLook::Why;
  // What the device shows of a folder, read until two readings agree.
  enum class Found { Listed, Missing, NotRead, DriveRefused, Link };
  struct Look {
    Found found = Found::NotRead;
    updListing listing;  // Listed
    QString missing;     // Missing: the folder that is not there (it, or one on the way to it)
    int code = 0;        // Link
  };

  static QStringList drivesInOrder(const QString& driveNow);
  QStringList foldersToList() const;
  bool driveCheck(const QString& drive);
  Reading readOnce(const QString& folder);
  Look look(const QString& folder);
  Look unlistedLook(const QString& folder, const Reading& r);
  void compare(const QString& folder, const updListing& listing, QStringList* queue);
  void entryCompare(const QString& folder, const updListingLine& e, const QMap<QString, QString>& expected,
                    QStringList* queue);

  r7zzStdUpdatePage& page_;
  const SentFiles& sent_;
  const bool extrasToo_;
  // The entries sent, by the folder they lie in (names compared without
  // regard to case, as the device's file system does): folder (upper
  // case) -> name (upper case) -> path.
  QMap<QString, QMap<QString, QString>> byFolder_;
  SentCheck out_;
  // The drive being checked, and whether it is still to be selected.
  QString drive_;
  bool needDrive_ = true;
  // Folders (upper case) of the drive that are not there, by the folder
  // missing where they lie.
  QMap<QString, QString> missingAs_;
};

QStringList r7zzStdUpdatePage::SentChecker::drivesInOrder(const QString& driveNow) {
  // The drive the device is on last: nothing has to take it back there.
  QStringList drives;
  for (const bool now : {false, true})
    for (const char* drive : kSentDrives)
      if ((driveNow.compare(QLatin1String(drive), Qt::CaseInsensitive) == 0) == now) drives << QLatin1String(drive);
  return drives;
}

QStringList r7zzStdUpdatePage::SentChecker::foldersToList() const {
  // Every one found (extrasToo: from the root on), or those that hold what
  // was sent.
  if (extrasToo_) return QStringList{QString()};
  QSet<QString> folders;
  for (auto it = sent_.constBegin(); it != sent_.constEnd(); ++it)
    if (it.value().size >= 0) folders.insert(parentOf(it.key()));
  QStringList queue = folders.values();
  queue.sort();
  return queue;
}

bool r7zzStdUpdatePage::SentChecker::driveCheck(const QString& drive) {
  drive_ = drive;
  // A "cd" selects no drive on every device: the drive goes first, and
  // again in the next reading until the device took it.
  needDrive_ = true;
  missingAs_.clear();
  QStringList queue = foldersToList();
  while (!queue.isEmpty()) {
    const QString folder = queue.takeFirst();
    const Look l = look(folder);
    switch (l.found) {
      case Found::Link:
        out_.linkCode = l.code;
        return false;
      case Found::DriveRefused:
        // No folder of a drive the device refuses is read.
        out_.notRead << shownOn(drive_, folder);
        for (const QString& f : queue) out_.notRead << shownOn(drive_, f);
        return true;
      case Found::NotRead:
        out_.notRead << shownOn(drive_, folder);
        break;
      case Found::Missing: {
        // Named once, for everything sent into it.
        const QString missing = shownOn(drive_, l.missing);
        if (!out_.missing.contains(missing)) out_.missing << missing;
        break;
      }
      case Found::Listed:
        compare(folder, l.listing, &queue);
        break;
    }
  }
  return true;
}

r7zzStdUpdatePage::Reading r7zzStdUpdatePage::SentChecker::readOnce(const QString& folder) {
  const Reading selected = page_.driveSelectOnce(drive_, &needDrive_);
  if (selected.kind != Reading::Kind::Seen) return selected;
  int cd = 0;
  Reading r = page_.folderReadOnce(onDrive(drive_, folder), &cd);
  if (folder.isEmpty() || !updCodeIsRefusal(cd)) return r;
  // Refused: the listing of the folder it lies in in its place (rootOnly;
  // a refusal of that one too: FolderRefused).
  int parentCd = 0;
  Reading parent = page_.folderReadOnce(onDrive(drive_, parentOf(folder)), &parentCd);
  if (parent.kind == Reading::Kind::Seen)
    parent.rootOnly = true;
  else if (parent.kind == Reading::Kind::Nothing && updCodeIsRefusal(parentCd))
    parent.why = Why::FolderRefused;
  return parent;
}

r7zzStdUpdatePage::SentChecker::Look r7zzStdUpdatePage::SentChecker::look(const QString& folder) {
  Look l;
  for (QString up = folder; !up.isEmpty(); up = parentOf(up)) {
    const auto known = missingAs_.constFind(up.toUpper());
    if (known != missingAs_.constEnd()) {
      l.found = Found::Missing;
      l.missing = *known;
      return l;
    }
  }
  const Reading r = page_.readAlike([&] { return readOnce(folder); }, "Folder on the device");
  l.code = r.code;
  if (r.kind == Reading::Kind::Link) {
    l.found = Found::Link;
  } else if (r.kind == Reading::Kind::Seen && !r.rootOnly) {
    l.found = Found::Listed;
    l.listing = r.listing;
  } else {
    l = unlistedLook(folder, r);
  }
  return l;
}

r7zzStdUpdatePage::SentChecker::Look r7zzStdUpdatePage::SentChecker::unlistedLook(const QString& folder,
                                                                                  const Reading& r) {
  Look l;
  l.code = r.code;
  if (r.kind == Reading::Kind::Seen) {
    // Refused, and the folder it lies in listed whole, twice alike: it is
    // missing where that has no folder of its name (a refusal alone may be
    // a command the line changed on its way).
    bool there = false;
    for (const updListingLine& e : r.listing.named(nameOf(folder))) there = there || e.folder;
    if (!there) l.missing = folder;
  } else if (r.why == Why::FolderRefused) {
    // The folder it lies in refused too: missing where that one is.
    const Look up = look(parentOf(folder));
    if (up.found == Found::Link || up.found == Found::DriveRefused) return up;
    if (up.found == Found::Missing) l.missing = up.missing;
  } else if (r.why == Why::DriveRefused) {
    l.found = Found::DriveRefused;
    return l;
  }
  if (!l.missing.isEmpty()) {
    l.found = Found::Missing;
    missingAs_.insert(folder.toUpper(), l.missing);
  }
  return l;
}

void r7zzStdUpdatePage::SentChecker::compare(const QString& folder, const updListing& listing, QStringList* queue) {
  const QMap<QString, QString> expected = byFolder_.value(folder.toUpper());
  QSet<QString> listed;
  for (const updListingLine& e : listing.entries) {
    if (dots(e)) continue;
    listed.insert(e.name.toUpper());
    entryCompare(folder, e, expected, queue);
  }
  for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
    if (!listed.contains(it.key()) && (extrasToo_ || sent_.value(it.value()).size >= 0))
      out_.missing << shownOn(drive_, it.value());
}

void r7zzStdUpdatePage::SentChecker::entryCompare(const QString& folder, const updListingLine& e,
                                                  const QMap<QString, QString>& expected, QStringList* queue) {
  const auto want = expected.constFind(e.name.toUpper());
  if (want == expected.constEnd()) {
    // Not sent: on a device formatted before, the update made it.
    if (extrasToo_) out_.extra << shownOn(drive_, below(folder, e.name));
    return;
  }
  const SentFile f = sent_.value(*want);
  const bool sentFolder = f.size < 0;
  if (sentFolder != e.folder || (!sentFolder && f.size != e.size))
    out_.otherSize << shownOn(drive_, *want);
  else if (!sentFolder && !updSameFileTime(f.time * 1000, e.time))
    out_.otherTime << shownOn(drive_, *want);
  else if (sentFolder && extrasToo_)
    *queue << *want;
}

r7zzStdUpdatePage::SentCheck r7zzStdUpdatePage::sentCheck(const SentFiles& sent, bool extrasToo,
                                                          const QString& driveNow) {
  return SentChecker(*this, sent, extrasToo).run(driveNow);
}
