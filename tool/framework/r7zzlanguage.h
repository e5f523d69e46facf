#pragma once
// User-interface language and fonts.
//
// Translation databases are read from the process's current directory +
// "/language", font files from its "/font/" folder (the program is started
// from its installation folder).
#include <QString>

// QDir::currentPath() + "/language".
QString languageDirectory();

// The user-interface font file for an upper-case language code: "JAP",
// "CHN" and "KOR" (exact, case-sensitive) have a CJK font, every other code
// the Latin one.
QString fontUiFileName(const QString& code);

// Replaces the loaded user-interface font by the one for code (upper case):
// removes the previous application font, adds current directory + "/font/"
// + the file. Returns the new font id, -1 when the file could not be loaded.
int fontUiLoad(const QString& code);

// The application-font id of the loaded user-interface font, -1 for none.
int fontUiIdGet();

// Adds the code font (current directory + "/font/SourceCodePro-Semibold.ttf")
// as an application font.
void fontCodeLoad();
