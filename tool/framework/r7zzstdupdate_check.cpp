// What the device holds after the download, as its listings show it. The
// device's answer to a "put" or a "copy" cannot show a file that went
// elsewhere: a name the line changed on its way makes another file, and the
// device answers as for the right one. So the folders the update wrote are
// listed on both drives the package goes to (B: and A:) and compared with
// what was sent: a file missing or of another length, or, on a device
// formatted before, a file the package does not hold, is named in the run's
// last box, and the next update mends it. Each drive is selected before its
// folders are read (a device's "cd" need not select the drive of its path),
// the drive the device is on last. Only reads.
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <functional>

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

// Every folder on the way to a path counts as sent.
void withFolders(QMap<QString, qint64>* sent, const QString& path, qint64 size) {
  for (QString p = parentOf(path); !p.isEmpty(); p = parentOf(p))
    if (!sent->contains(p)) sent->insert(p, -1);
  if (size >= 0 || !sent->contains(path)) sent->insert(path, size);
}

bool dots(const updListingLine& e) { return e.name == QLatin1String(".") || e.name == QLatin1String(".."); }

}  // namespace

bool r7zzStdUpdatePage::packageSent(SentFiles* sent) {
  sent->clear();
  // The archive as the device unpacks it: every header an entry, named by
  // its name field (the package was refused before anything was sent
  // unless every name reads alike so).
  const int read =
      updOps.untarNames(qPanelPkgDir + QStringLiteral("/filesys.tar"), true, [sent](const r7zzTarEntry& e) {
        QString name = e.name.startsWith(QLatin1String(kDotSlash)) ? e.name.mid(2) : e.name;
        const bool folder = e.type == '5';
        if (folder && name.endsWith(QLatin1Char('/'))) name.chop(1);
        if (name.isEmpty() || !(folder || e.type == '0' || e.type == '\0')) return 0;
        withFolders(sent, name.replace(QLatin1Char('/'), QLatin1Char('\\')), folder ? -1 : e.size);
        return 0;
      });
  if (read != 0) return false;
  const QString addDir = qPanelPkgDir + QStringLiteral("/addfiles");
  QList<QFileInfo> files;
  dirSizeGet(addDir, files);
  for (const QFileInfo& f : files)
    withFolders(sent, QDir(addDir).relativeFilePath(f.filePath()).replace(QLatin1Char('/'), QLatin1Char('\\')), f.size());
  return true;
}

r7zzStdUpdatePage::SentCheck r7zzStdUpdatePage::sentCheck(const SentFiles& sent, bool extrasToo,
                                                          const QString& driveNow) {
  using Why = CalibLook::Why;
  SentCheck out;
  // The entries sent, by the folder they lie in (names compared without
  // regard to case, as the device's file system does).
  QMap<QString, QMap<QString, QString>> byFolder;  // folder (upper case) -> name (upper case) -> path
  for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
    const QString& path = it.key();
    byFolder[parentOf(path).toUpper()].insert(nameOf(path).toUpper(), path);
  }
  // The drive the device is on last: nothing has to take it back there.
  QStringList drives;
  for (const bool now : {false, true})
    for (const char* drive : kSentDrives)
      if ((driveNow.compare(QLatin1String(drive), Qt::CaseInsensitive) == 0) == now) drives << QLatin1String(drive);

  for (const QString& drive : drives) {
    // The folders to list: every one found (extrasToo: from the root on),
    // or those that hold what was sent.
    QStringList queue;
    if (extrasToo) {
      queue << QString();
    } else {
      QSet<QString> folders;
      for (auto it = sent.constBegin(); it != sent.constEnd(); ++it)
        if (it.value() >= 0) folders.insert(parentOf(it.key()));
      queue = folders.values();
      queue.sort();
    }

    // A "cd" selects no drive on every device: the drive goes first, and
    // again in the next reading until the device took it.
    bool needDrive = true;
    // One reading of a folder of the drive: its listing or, where the
    // device refuses the folder, the listing of the folder it lies in in
    // its place (rootOnly; a refusal of that one too: FolderRefused).
    auto once = [&](const QString& folder) {
      const Reading selected = driveSelectOnce(drive, &needDrive);
      if (selected.kind != Reading::Kind::Seen) return selected;
      int cd = 0;
      Reading r = folderReadOnce(onDrive(drive, folder), &cd);
      if (folder.isEmpty() || !updCodeIsRefusal(cd)) return r;
      int parentCd = 0;
      Reading parent = folderReadOnce(onDrive(drive, parentOf(folder)), &parentCd);
      if (parent.kind == Reading::Kind::Seen)
        parent.rootOnly = true;
      else if (parent.kind == Reading::Kind::Nothing && updCodeIsRefusal(parentCd))
        parent.why = Why::FolderRefused;
      return parent;
    };

    // What the device shows of a folder, read until two readings agree.
    enum class Found { Listed, Missing, NotRead, DriveRefused, Link };
    struct Look {
      Found found = Found::NotRead;
      updListing listing;  // Listed
      QString missing;     // Missing: the folder that is not there (it, or one on the way to it)
      int code = 0;        // Link
    };
    // Folders (upper case) that are not there, by the folder missing where
    // they lie.
    QMap<QString, QString> missingAs;
    std::function<Look(const QString&)> look = [&](const QString& folder) {
      Look l;
      for (QString up = folder; !up.isEmpty(); up = parentOf(up)) {
        const auto known = missingAs.constFind(up.toUpper());
        if (known != missingAs.constEnd()) {
          l.found = Found::Missing;
          l.missing = *known;
          return l;
        }
      }
      const Reading r = readAlike([&] { return once(folder); }, "Folder on the device");
      l.code = r.code;
      if (r.kind == Reading::Kind::Link) {
        l.found = Found::Link;
        return l;
      }
      if (r.kind == Reading::Kind::Seen && !r.rootOnly) {
        l.found = Found::Listed;
        l.listing = r.listing;
        return l;
      }
      if (r.kind == Reading::Kind::Seen) {
        // Refused, and the folder it lies in listed whole, twice alike: it
        // is missing where that has no folder of its name (a refusal alone
        // may be a command the line changed on its way).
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
        missingAs.insert(folder.toUpper(), l.missing);
      }
      return l;
    };

    while (!queue.isEmpty()) {
      const QString folder = queue.takeFirst();
      const Look l = look(folder);
      switch (l.found) {
        case Found::Link:
          out.linkCode = l.code;
          return out;
        case Found::DriveRefused:
          // No folder of a drive the device refuses is read.
          out.notRead << shownOn(drive, folder);
          for (const QString& f : queue) out.notRead << shownOn(drive, f);
          queue.clear();
          continue;
        case Found::NotRead:
          out.notRead << shownOn(drive, folder);
          continue;
        case Found::Missing: {
          // Named once, for everything sent into it.
          const QString missing = shownOn(drive, l.missing);
          if (!out.missing.contains(missing)) out.missing << missing;
          continue;
        }
        case Found::Listed:
          break;
      }
      const QMap<QString, QString> expected = byFolder.value(folder.toUpper());
      QSet<QString> listed;
      for (const updListingLine& e : l.listing.entries) {
        if (dots(e)) continue;
        const QString key = e.name.toUpper();
        listed.insert(key);
        const auto want = expected.constFind(key);
        if (want == expected.constEnd()) {
          // Not sent: on a device formatted before, the update made it.
          if (extrasToo) out.extra << shownOn(drive, below(folder, e.name));
          continue;
        }
        const qint64 size = sent.value(*want);
        if ((size < 0) != e.folder) {
          out.otherSize << shownOn(drive, *want);
        } else if (size >= 0 && size != e.size) {
          out.otherSize << shownOn(drive, *want);
        } else if (e.folder && extrasToo) {
          queue << *want;
        }
      }
      for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        if (!listed.contains(it.key()) && (extrasToo || sent.value(it.value()) >= 0))
          out.missing << shownOn(drive, it.value());
    }
  }
  return out;
}
