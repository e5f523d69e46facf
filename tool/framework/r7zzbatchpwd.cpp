/*
 * Copies each argument that holds "-pwd=" at start-up and zeroes its value inside argv, then later
 * rebuilds the argument list from those copies. r7zzBatchPasswordsTake must run before
 * r7zzBatchArguments, or the list keeps the zeroed values. A value of "-" is left in argv and
 * stands for a line read from standard input.
 */
#include "r7zzbatchpwd.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "secretinput.h"

namespace {

const char kPwdSwitch[] = "-pwd=";
const char kFromStdin[] = "-";

// The arguments holding "-pwd=", in command-line order, as given.
QList<QByteArray> g_taken;

QString stdinLine() {
  // On a terminal the password is asked for and not echoed.
  static const QString line = [] {
    std::string text;
    readSecretLine("Password: ", &text);
    const QString out = QString::fromLocal8Bit(text.c_str());
    // The std::string buffer is overwritten with zeros before it goes out of scope.
    std::fill(text.begin(), text.end(), '\0');
    return out;
  }();
  return line;
}

}  // namespace

void r7zzBatchPasswordsTake(int argc, char** argv) {
  g_taken.clear();
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    char* arg = argv[i];
    if (arg == nullptr) continue;
    char* at = std::strstr(arg, kPwdSwitch);
    if (at == nullptr) continue;
    g_taken << QByteArray(arg);
    // sizeof counts the terminating zero, so the value begins one byte before arg + sizeof
    // kPwdSwitch.
    char* value = at + sizeof kPwdSwitch - 1;
    // A "-" value holds no password and is left as it stands.
    if (std::strcmp(value, kFromStdin) == 0) continue;
    std::memset(value, 0, std::strlen(value));
  }
}

QStringList r7zzBatchArguments() {
  QStringList args = QCoreApplication::arguments();
  int next = 0;
  // Index 0 is the program, as in r7zzBatchPasswordsTake.
  for (int i = 1; i < args.size() && next < g_taken.size(); ++i)
    if (args.at(i).contains(QLatin1String(kPwdSwitch))) args[i] = QString::fromLocal8Bit(g_taken.at(next++));
  return args;
}

QString r7zzBatchPasswordOf(const QString& value) {
  return value == QLatin1String(kFromStdin) ? stdinLine() : value;
}
