// What the device holds after the download, as its listings show it. The
// device's answer to a "put" or a "copy" cannot show a file that went
// elsewhere: a name the line changed on its way makes another file, and the
// device answers as for the right one. So the folders the update wrote are
// listed on both drives the package goes to (B: and A:) and compared with
// what was sent: a file missing or of another length, or, on a device
// formatted before, a file the package does not hold, is named in the run's
// last box, and the next update mends it. Only reads.
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// The drives the package goes to, in the order they are looked at.
const char* const kSentDrives[] = {"B:", "A:"};

// GNU tar's "./" in front of every name.
const char* const kDotSlash = "./";

// The folder a device path ("SUB\\F.BIN") lies in ("SUB"; "" for the root).
QString parentOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('\\'));
  return slash < 0 ? QString() : path.left(slash);
}

// A device path as the box names it: its drive, and the path below it.
QString onDrive(const char* drive, const QString& path) {
  return QLatin1String(drive) + QLatin1Char('\\') + path;
}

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

r7zzStdUpdatePage::SentCheck r7zzStdUpdatePage::sentCheck(const SentFiles& sent, bool extrasToo) {
  SentCheck out;
  // The entries sent, by the folder they lie in (names compared without
  // regard to case, as the device's file system does).
  QMap<QString, QMap<QString, QString>> byFolder;  // folder (upper case) -> name (upper case) -> path
  for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
    const QString& path = it.key();
    byFolder[parentOf(path).toUpper()].insert(path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1).toUpper(), path);
  }
  for (const char* drive : kSentDrives) {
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
    while (!queue.isEmpty()) {
      const QString folder = queue.takeFirst();
      const QString devicePath = QLatin1String(drive) + QLatin1Char('\\') + folder;
      const Reading r = readAlike([&] { return folderReadOnce(devicePath); }, "Folder on the device");
      if (r.kind == Reading::Kind::Link) {
        out.linkCode = r.code;
        return out;
      }
      if (r.kind != Reading::Kind::Seen) {
        out.notRead << devicePath;
        continue;
      }
      const QMap<QString, QString> expected = byFolder.value(folder.toUpper());
      QSet<QString> listed;
      for (const updListingLine& e : r.listing.entries) {
        if (dots(e)) continue;
        const QString key = e.name.toUpper();
        listed.insert(key);
        const auto want = expected.constFind(key);
        if (want == expected.constEnd()) {
          // Not sent: on a device formatted before, the update made it.
          if (extrasToo) out.extra << onDrive(drive, below(folder, e.name));
          continue;
        }
        const qint64 size = sent.value(*want);
        if ((size < 0) != e.folder) {
          out.otherSize << onDrive(drive, *want);
        } else if (size >= 0 && size != e.size) {
          out.otherSize << onDrive(drive, *want);
        } else if (e.folder && extrasToo) {
          queue << *want;
        }
      }
      for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        if (!listed.contains(it.key()) && (extrasToo || sent.value(it.value()) >= 0))
          out.missing << onDrive(drive, it.value());
    }
  }
  return out;
}
