/*
 * Keeps a ring of numbered log files. logFileChoose picks the first missing slot; when every slot
 * exists, it deletes the file modified earliest and returns that path. logLineAppend opens the
 * chosen file on the first line written and appends timestamped lines to it. The caller owns the
 * QFile and its open flag, so one file serves every write until logCloseIfOpen, and the next write
 * after that chooses a file again.
 */
#include "r7zzoplog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "r7zzdirector.h"

namespace {
constexpr int kLogSlots = 10;
}

QString logSlotPath(const QString& folder, int slot, const QString& base) {
  // Slot 3 with base log_main gives folder/log_main_03.txt. The two-digit zero padding keeps the
  // names in slot order.
  return folder + QLatin1Char('/') + base + QStringLiteral("_%1.txt").arg(slot, 2, 10, QLatin1Char('0'));
}

QString logFileChoose(const QString& folder, const QDateTime& now, const QString& base) {
  if (!QDir().mkpath(folder)) return QString();
  QDateTime reference = now;
  QString chosen;
  bool foundOld = false;
  // The earliest of all, for the case that every file lies in the future.
  QString earliestPath;
  QDateTime earliestTime;
  bool allExist = true;
  for (int slot = 0; slot < kLogSlots; ++slot) {
    QString path = logSlotPath(folder, slot, base);
    QFileInfo info(path);
    if (!info.exists()) {
      chosen = path;
      allExist = false;
      break;
    }
    QDateTime modified = info.lastModified();
    // The reference starts at now, so only files older than now count. Strict less-than keeps the
    // lower slot among equal times.
    if (modified < reference) {
      reference = modified;
      chosen = path;
      foundOld = true;
    }
    if (earliestPath.isEmpty() || modified < earliestTime) {
      earliestPath = path;
      earliestTime = modified;
    }
  }
  if (allExist) {
    if (!foundOld) chosen = earliestPath;
    QFile::remove(chosen);
  }
  return chosen;
}

void logLineAppend(QFile& file, bool& open, const QString& folder, const QString& base, const QString& text) {
  if (!open) {
    const QString path = logFileChoose(folder, QDateTime::currentDateTime(), base);
    if (!path.isEmpty()) {
      file.setFileName(path);
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) open = true;
    }
  }
  if (!open) return;
  QTextStream stream(&file);
  stream << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss - ")) << text << '\n';
  stream.flush();
}

void r7zzDirector::logWrite(const QString& text) {
  logLineAppend(logFile, logOpen, dataFolderGet() + QStringLiteral("/log"), QStringLiteral("log_main"), text);
}

void r7zzDirector::logCloseIfOpen() {
  if (logOpen) {
    logFile.close();
    logOpen = false;
  }
}
