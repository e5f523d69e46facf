// The names an update package gives the device. They end up in console
// commands ("put B:\<name> <size> <time>", "copy B:\<name> A: 0") and in
// the device's file system and listing, so the package is refused, before
// anything is sent, for a name the device would not take as it stands.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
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

// The parts of a path between its "/"; empty parts and "." (GNU tar's "./"
// in front of every name) say nothing.
QStringList pathParts(const QString& path) {
  QStringList parts;
  for (const QString& p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (p != QLatin1String(".")) parts << p;
  return parts;
}

bool devicePathValid(const QString& path) {
  for (const QString& p : pathParts(path))
    if (!updDeviceNameValid(p)) return false;
  return true;
}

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
    default:
      return QString();
  }
}

QString updNameShown(const QString& name) {
  QString shown;
  for (const QChar c : name.left(kShownMax)) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    else
      shown += c;
  }
  if (name.size() > kShownMax) shown += QStringLiteral("...");
  return QLatin1Char('"') + shown + QLatin1Char('"');
}

int r7zzStdUpdatePage::packageNamesCheck(QString* refused) {
  refused->clear();
  // Every folder a later phase may take the device's files from (the
  // firmware flashing may switch between the variants).
  QStringList folders;
  for (const QString& f : {qPanelPkgDir, qS19PkgDir, qCriPkgDir})
    if (!folders.contains(f)) folders << f;

  for (const QString& folder : folders) {
    // The additional files go one by one: "put B:\<path>".
    const QString addDir = folder + QStringLiteral("/addfiles");
    if (QFileInfo(addDir).isDir()) {
      QDirIterator it(addDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString relative = QDir(addDir).relativeFilePath(it.next());
        if (!devicePathValid(relative)) {
          *refused = relative;
          return updUntarDeviceName;
        }
      }
    }

    // The file system goes as the archive the device unpacks itself, which
    // reads a name from the header's name field only, or one by one from
    // its unpacked tree below "/filesys".
    const QString archive = folder + QStringLiteral("/filesys.tar");
    if (!QFileInfo::exists(archive)) continue;
    const QString tree = folder + QStringLiteral("/filesys/");
    int refusal = 0;
    const int result = updOps.untarNames(archive, [&](const QString& name, bool plain) {
      if (!devicePathValid(name))
        refusal = updUntarDeviceName;
      else if (!plain)
        refusal = updUntarDeviceUnpack;
      else if ((tree + name).size() >= kLocalPathMax)
        refusal = updUntarTooLong;
      if (refusal != 0) *refused = name;
      return refusal;
    });
    if (result != 0) {
      // The walk itself refused the archive (a name no file should have, an
      // entry it does not read): the entry it stopped at.
      if (refusal == 0) *refused = updOps.untarEntryName();
      return result;
    }
  }
  refused->clear();
  return 0;
}
