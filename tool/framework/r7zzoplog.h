#pragma once
// The operation log: a ring of ten files log_main_00.txt .. log_main_09.txt
// in the per-application data folder + "/log", one file per connect or
// disconnect; the oldest file is reused when all ten exist.
#include <QDateTime>
#include <QString>

class QFile;

// Path of ring slot 0..9 in folder: folder + "/" + base + "_NN.txt" (the
// update page keeps its own ring, "log_update").
QString logSlotPath(const QString& folder, int slot, const QString& base = QStringLiteral("log_main"));

// Chooses the file for the next log: the first free slot; when all ten
// exist, the one modified earliest before `now` (the lower slot among equal
// times), which is deleted. When every file is dated at or after `now` (a
// clock set back), the one modified earliest is reused all the same, so
// logging goes on. Creates the folder when missing. Returns an empty path
// only when the folder cannot be made.
QString logFileChoose(const QString& folder, const QDateTime& now, const QString& base = QStringLiteral("log_main"));

// Appends "dd.MM.yyyy hh:mm:ss - text" to file, first choosing and opening
// the next file of the ring folder/base (open tells whether it is open).
// Without a file the line is dropped.
void logLineAppend(QFile& file, bool& open, const QString& folder, const QString& base, const QString& text);
