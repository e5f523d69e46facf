/*
 * Finds and reads the production format file. The two-folder lookup gives a path, or an empty one
 * when neither folder has the file. prodFormatRead fails on an empty path, so callers can pass
 * prodFormatFilePath() straight to it.
 */
#include "prodformat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "r7zzsettings.h"

namespace {

constexpr int kLinesPerGroup = 3;

}  // namespace

QString prodFormatFilePath(const QString& programFolder, const QString& settingsFolder) {
  // The program folder comes first, so a file there hides the settings folder's file.
  for (const QString& folder : {programFolder, settingsFolder}) {
    if (folder.isEmpty()) continue;
    const QString path = folder + QLatin1Char('/') + QLatin1String(kProdFormatFileName);
    if (QFileInfo(path).isFile()) return path;
  }
  return QString();
}

QString prodFormatFilePath() {
  // Without an application instance, only the settings folder is tried.
  const QString program = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath() : QString();
  return prodFormatFilePath(program, QFileInfo(settingsFilePath()).absolutePath());
}

bool prodFormatRead(const QString& path, ProdFieldFormatT rules[prodFieldCount]) {
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QTextStream in(&file);
  for (int group = 0; group < prodFieldCount; ++group) {
    QString lines[kLinesPerGroup];
    for (QString& line : lines) {
      // A short file returns false after earlier groups were already written into rules.
      if (in.atEnd()) return false;
      line = in.readLine();
    }
    // The first line of each group is read only to be skipped.
    rules[group].pattern = lines[1];
    bool ok = false;
    const int length = lines[2].toInt(&ok);
    // "12" gives 12; "12abc" gives 0.
    rules[group].length = ok ? length : 0;
  }
  return true;
}
