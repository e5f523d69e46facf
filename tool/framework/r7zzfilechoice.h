#pragma once
// The touch panel's choice of one existing file (the update package, a
// firmware file), starting where the last choice of its kind was made.
#include <QString>

// Lets the user choose one existing file in the program's file dialog
// (frameless, not the platform's own, styled with fileDialogStyle), starting
// in the folder of the file stored under settingsKey. The absolute path of
// the chosen file; empty when the dialog was cancelled or no file was
// chosen. Stores nothing.
QString fileChooseExisting(const QString& settingsKey);
