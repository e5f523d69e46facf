// The names and entries an update package gives the device. They end up in
// console commands ("put B:\<name> <size> <time>", "copy B:\<name> A: 0"),
// in the archive the device unpacks itself, and in the device's file system
// and listing, so the package is refused, before anything is sent, for an
// entry the device would not take as it stands or would read otherwise
// than the checks here.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// The longest name in an 8.3 listing column and its parts.
constexpr int kBaseMax = 8;
constexpr int kExtMax = 3;
// The local path of an unpacked entry, terminator included (the tar
// extractor's buffer).
constexpr int kLocalPathMax = 256;
constexpr int kShownMax = 120;

bool deviceChar(QChar c) {
  const ushort u = c.unicode();
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
  return QStringLiteral("!#$%&'()-@^_`{}~").contains(c);
}

// GNU tar's "./" in front of every name.
const char* const kDotSlash = "./";

// The path the device makes of an entry's name: the parts between "/",
// after one leading "./"; a folder's name may end with "/". Every part must
// be an 8.3 name, so none is empty, "." or "..". The root folder "./" is
// the empty path. false when the device would not take the name as it
// stands.
bool deviceEntryPath(const QString& name, bool folder, QString* path) {
  QString p = name.startsWith(QLatin1String(kDotSlash)) ? name.mid(2) : name;
  if (folder && p.endsWith(QLatin1Char('/'))) p.chop(1);
  *path = p;
  if (p.isEmpty()) return folder && name == QLatin1String(kDotSlash);
  for (const QString& part : p.split(QLatin1Char('/')))
    if (!updDeviceNameValid(part)) return false;
  return true;
}

// The entry types the device makes as they are: a file or a folder.
bool plainType(char type) { return type == '0' || type == '\0' || type == '5'; }

// GNU tar's long names and its other letters, extended and global headers
// (and the letters POSIX leaves to other tar programs): entries that change
// how the next ones are read, or hold what is not a file.
bool extensionType(char type) { return (type >= 'A' && type <= 'Z') || type == 'x' || type == 'g'; }

// A name of the package that lies in its additional files.
bool inAddFiles(const QString& name) {
  for (const QString& p : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (p != QLatin1String(".")) return p == QLatin1String("addfiles");
  return false;
}

// The numeric header fields by their names in the tar format, in the order
// of their refusals (updUntarNumberMode on).
const char* const kNumberFields[] = {"mode", "uid", "gid", "size", "mtime", "chksum", "devmajor", "devminor"};
constexpr int kNumberFieldCount = static_cast<int>(sizeof kNumberFields / sizeof kNumberFields[0]);
static_assert(updUntarNumberMode + kNumberFieldCount - 1 == updUntarNumberDevminor, "one refusal a field");

// The refusal of a header whose numeric field `field` tar readers may read
// otherwise; 0 for no such field.
int numberRefusal(const QString& field) {
  for (int i = 0; i < kNumberFieldCount; ++i)
    if (field == QLatin1String(kNumberFields[i])) return updUntarNumberMode + i;
  return 0;
}

// The paths the device is given, compared as its file system compares them
// (without regard to case): a folder may be named again as it was (the
// additional files go into the archive's folders), a file not, no two may
// differ only in case, and no path may be a file and a folder: the
// folders a path lies in count as named.
class DevicePaths {
 public:
  // 0, or the refusal of the path.
  int claim(const QString& path, bool folder) {
    if (path.isEmpty()) return 0;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
      const int parent = claim(path.left(slash), true);
      if (parent != 0) return parent;
    }
    const QString key = path.toUpper();
    const auto it = seen_.constFind(key);
    if (it == seen_.constEnd()) {
      seen_.insert(key, Seen{path, folder});
      return 0;
    }
    if (it->path != path) return updUntarTwice;
    if (it->folder != folder) return updUntarFileAndFolder;
    return folder ? 0 : updUntarTwice;
  }

 private:
  struct Seen {
    QString path;
    bool folder;
  };
  QHash<QString, Seen> seen_;
};

}  // namespace

bool updDeviceNameValid(const QString& name) {
  const int dot = name.indexOf(QLatin1Char('.'));
  const QString base = dot < 0 ? name : name.left(dot);
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
  if (base.isEmpty() || base.size() > kBaseMax) return false;
  if (dot >= 0 && (ext.isEmpty() || ext.size() > kExtMax)) return false;
  for (const QChar c : base + ext)
    if (!deviceChar(c)) return false;
  return true;
}

QString updRefusalText(int result) {
  switch (result) {
    case updUntarName:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_NAME_NOT_ALLOWED");
    case updUntarUnsupported:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_ENTRY_NOT_SUPPORTED");
    case updUntarTooLong:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_NAME_TOO_LONG");
    case updUntarDeviceName:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_NAME_NOT_FOR_DEVICE");
    case updUntarDeviceUnpack:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_NAME_NOT_FOR_DEVICE_UNPACK");
    case updUntarExtension:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_EXTENSION_HEADER");
    case updUntarNotPlain:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_ENTRY_NOT_PLAIN");
    case updUntarTwice:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_NAME_TWICE");
    case updUntarFileAndFolder:
      return r7zzStdUpdatePage::tr("ST_PACKAGE_FILE_AND_FOLDER");
    default:
      if (result >= updUntarNumberMode && result < updUntarNumberMode + kNumberFieldCount)
        return r7zzStdUpdatePage::tr("ST_PACKAGE_HEADER_NUMBER_NOT_PLAIN") + QStringLiteral(" (") +
               QLatin1String(kNumberFields[result - updUntarNumberMode]) + QLatin1Char(')');
      return QString();
  }
}

QString updPathShown(const QString& path) { return QDir::toNativeSeparators(path); }

QString updErrorText(const char* what, const QString& path) {
  QString text = r7zzStdUpdatePage::tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + r7zzStdUpdatePage::tr(what);
  if (!path.isEmpty()) text += QLatin1Char(' ') + updPathShown(path);
  return text;
}

QString updTimeShown(qint64 secs) {
  if (secs < 0) return QStringLiteral("?");
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString updStamp() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")); }

QString updFolderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

QString updNameShown(const QString& name) {
  QString shown = updCharsShown(name.left(kShownMax), false);
  if (name.size() > kShownMax) shown += QStringLiteral("...");
  return QLatin1Char('"') + shown + QLatin1Char('"');
}

int r7zzStdUpdatePage::packageNamesCheck(const QHash<QString, QString>& unpackedFrom, QString* refused) {
  refused->clear();
  // Every folder a later phase may take the device's files from (the
  // firmware flashing may switch between the variants).
  QStringList folders;
  for (const QString& f : {qPanelPkgDir, qS19PkgDir, qCriPkgDir})
    if (!folders.contains(f)) folders << f;

  int refusal = 0;
  auto refuse = [&](int result, const QString& name) {
    refusal = result;
    *refused = name;
    return result;
  };
  // A walk that ended: for a refusal of its own (a name no file should
  // have, an entry it does not read), the entry it stopped at.
  auto walkEnd = [&](int result) {
    if (result != 0 && refusal == 0) *refused = updOps.untarEntryName();
    return result;
  };

  for (const QString& folder : folders) {
    // The additional files and the archive go to the same drives.
    DevicePaths paths;

    // The additional files go one by one: "put B:\<path>". The unpacking
    // makes nothing of a link or the like, which would go missing without a
    // word: the package holds plain files and folders there.
    const QString source = unpackedFrom.value(folder);
    if (!source.isEmpty()) {
      const int result = walkEnd(updOps.untarNames(source, false, [&](const r7zzTarEntry& e) {
        return !plainType(e.type) && inAddFiles(e.name) ? refuse(updUntarNotPlain, e.name) : 0;
      }));
      if (result != 0) return result;
    }
    const QString addDir = folder + QStringLiteral("/addfiles");
    if (QFileInfo(addDir).isDir()) {
      QStringList relatives;
      QDirIterator it(addDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) relatives << QDir(addDir).relativeFilePath(it.next());
      // In one order, whatever the file system's: the same package is
      // refused for the same name.
      relatives.sort();
      for (const QString& relative : relatives) {
        const QFileInfo info(addDir + QLatin1Char('/') + relative);
        const bool folderEntry = info.isDir() && !info.isSymLink();
        QString path;
        if (!folderEntry && (!info.isFile() || info.isSymLink())) return refuse(updUntarNotPlain, relative);
        if (!deviceEntryPath(relative, folderEntry, &path)) return refuse(updUntarDeviceName, relative);
        if (const int claimed = paths.claim(path, folderEntry)) return refuse(claimed, relative);
      }
    }

    // The file system goes as the archive the device unpacks itself with a
    // reader this tool does not know: it reads each header's name field
    // and its own size field, nothing of GNU or POSIX extensions. The
    // archive is read the same way here, and taken only when every reader
    // reads it alike: plain files and folders, each named in full in its
    // name field (no prefix, whatever the magic), every number plain octal
    // text. Without "overwrite all" it is also unpacked here below
    // "/filesys" and sent one by one.
    const QString archive = folder + QStringLiteral("/filesys.tar");
    if (!QFileInfo::exists(archive)) continue;
    const QString tree = folder + QStringLiteral("/filesys/");
    const int result = walkEnd(updOps.untarNames(archive, true, [&](const r7zzTarEntry& e) {
      const QString longName = e.longName.isEmpty() ? e.name : e.longName;
      if (extensionType(e.type)) return refuse(updUntarExtension, longName);
      if (const int number = numberRefusal(e.field)) return refuse(number, e.name);
      if (!plainType(e.type)) return refuse(updUntarNotPlain, e.name);
      if (!e.plain) return refuse(updUntarDeviceUnpack, longName);
      const bool folderEntry = e.type == '5';
      QString path;
      if (!deviceEntryPath(e.name, folderEntry, &path)) return refuse(updUntarDeviceName, e.name);
      if ((tree + e.name).size() >= kLocalPathMax) return refuse(updUntarTooLong, e.name);
      if (const int claimed = paths.claim(path, folderEntry)) return refuse(claimed, e.name);
      return 0;
    }));
    if (result != 0) return result;
  }
  refused->clear();
  return 0;
}
