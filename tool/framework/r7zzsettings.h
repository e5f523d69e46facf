#pragma once
// The program's settings file: where it lies, the start-up defaults and the
// user-interface scale.
#include <QRect>
#include <QString>

// GenericDataLocation + "/QUORVEX/HMIClient/" + the lower-case base name of
// the running program file + ".xml". Named after the program file, not after
// the "-apnam=" application name. Computed anew on every call.
QString settingsFilePath();
// The settings file of the program named `program` (its file's base name).
QString settingsFilePathFor(const QString& program);

// "options/rescalePercent" as an integer; 0 or less (missing or not a
// number included) gives 100. No upper bound.
int rescalePercentGet();

// The main-window geometry defaults for a screen's available area:
// x = (left + right) / 2 - 399, y = (top + bottom) / 2 - 239 (right and
// bottom inclusive, halved toward zero), 800 x 480.
QRect settingsGeometryDefault(const QRect& available);
