#include "r7zzbatchpwd.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <cstdio>
#include <cstring>

namespace {

const char kPwdSwitch[] = "-pwd=";
const char kFromStdin[] = "-";

// The arguments holding "-pwd=", in command-line order, as given.
QList<QByteArray> g_taken;

QString stdinLine() {
  static const QString line = [] {
    QByteArray text;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) text.append(static_cast<char>(c));
    if (text.endsWith('\r')) text.chop(1);
    return QString::fromLocal8Bit(text);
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
    char* value = at + sizeof kPwdSwitch - 1;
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
