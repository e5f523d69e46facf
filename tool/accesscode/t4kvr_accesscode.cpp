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
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <string>

#include "r7zzaccesscode.h"
#include "r7zzsettings.h"

namespace {

bool readLine(std::string* out) {
  out->clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') out->push_back(static_cast<char>(c));
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return c != EOF || !out->empty();
}

// Reads a code, with the prompt and without echo when standard input is a
// terminal.
bool readCode(const char* prompt, bool tty, std::string* code) {
  termios saved{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool ok = readLine(code);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  }
  return ok;
}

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

  const bool tty = isatty(STDIN_FILENO) != 0;
  std::string code, again;
  if (!readCode("New access code: ", tty, &code)) {
    std::fprintf(stderr, "no code given\n");
    return 1;
  }
  if (tty && (!readCode("The same code again: ", tty, &again) || again != code)) {
    std::fprintf(stderr, "the two codes differ; nothing was changed\n");
    return 1;
  }
  static const QRegularExpression digits(QStringLiteral("^[0-9]{4,32}$"));
  if (!digits.match(QString::fromStdString(code)).hasMatch()) {
    std::fprintf(stderr, "a code is 4 to 32 decimal digits; nothing was changed\n");
    return 1;
  }
  const QString path = settingsFilePathFor(program);
  if (!accessCodeSet(level, QByteArray::fromStdString(code), path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%s access code set in %s\n", level == 1 ? "OEM USER" : "SERVICE USER", qPrintable(path));
  return 0;
}
