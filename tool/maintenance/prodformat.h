#pragma once
// The production format file "t4kzzprod.ini": the entry rules of the five
// production fields, provided by the production site. Plain text, five
// groups of three lines in field order (product code, serial number, MAC
// address, data-matrix code with serial number, data-matrix MAC address):
// a line that is ignored, the pattern (a QRegExp regular expression, taken
// whole), the required length (a decimal number; anything else counts as
// 0). Lines after the fifteenth are not read.
//
// The file is looked for in the program's own folder, then in the folder
// of the settings file; never in the folder the program was started from,
// whose files nobody vouches for.
#include <QString>

// The entry rule of one field.
struct ProdFieldFormatT {
  QString pattern;
  int length = 0;
};

// Field groups of the file, in file order.
enum ProdFieldE {
  prodFieldCode = 0,
  prodFieldSerial = 1,
  prodFieldMac = 2,
  prodFieldMatrixCodeSn = 3,
  prodFieldMatrixMac = 4,
  prodFieldCount = 5
};

constexpr const char* kProdFormatFileName = "t4kzzprod.ini";

// The file to read: "<programFolder>/t4kzzprod.ini" when it exists, else
// "<settingsFolder>/t4kzzprod.ini" when that exists, else empty. Empty
// folders are skipped.
QString prodFormatFilePath(const QString& programFolder, const QString& settingsFolder);
// The same with the program's folder and the settings file's folder.
QString prodFormatFilePath();

// Reads the five rules from path. False when the file cannot be opened or
// ends before its fifteenth line: a rule the site did not give is no rule
// at all, so the caller takes no entry then.
bool prodFormatRead(const QString& path, ProdFieldFormatT rules[prodFieldCount]);
