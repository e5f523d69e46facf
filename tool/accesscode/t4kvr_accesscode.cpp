// Sets the access code of the OEM USER or SERVICE USER level of the tool:
// reads the new code from standard input (twice and without echo on a
// terminal) and stores its salted hash in the tool's settings file, where
// it replaces the factory code of that level.
//
//   t4kvr-accesscode oem|service [--program NAME]
//
// NAME is the tool's program file name (default t4kvrtool): its settings
// file is GenericDataLocation/QUORVEX/HMIClient/<name>.xml. A code is 4 to
// 32 decimal digits, as the tool's numeric keyboard takes them.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "newkeypadcode.h"
#include "r7zzaccesscode.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

namespace {

int usage(const char* self) {
  std::fprintf(stderr, "usage: %s oem|service [--program NAME]  (the new code is read from standard input)\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int level = 0;
  QString program = QStringLiteral("t4kvrtool");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "oem") == 0 && level == 0) level = 1;
    else if (std::strcmp(argv[i], "service") == 0 && level == 0) level = 2;
    else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) program = QString::fromLocal8Bit(argv[++i]);
    else return usage(argv[0]);
  }
  if (level == 0 || program.isEmpty() || program.contains(QLatin1Char('/'))) return usage(argv[0]);

  std::string code;
  if (!readNewKeypadCode({"New access code: ", "code"}, &code)) return 1;
  const QString path = settingsFilePathFor(program);
  const bool stored = accessCodeSet(level, QByteArray::fromStdString(code), path);
  std::fill(code.begin(), code.end(), '\0');
  // A settings file that could not be read as it stood was kept aside
  // before the write: say so, the other settings it held are in that copy.
  for (const QString& kept : SettingsXml::takeKeptAside())
    std::fprintf(stderr, "settings file could not be read: %s\n", qPrintable(kept));
  if (!stored) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%s access code set in %s\n", level == 1 ? "OEM USER" : "SERVICE USER", qPrintable(path));
  return 0;
}
