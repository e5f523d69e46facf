// Second process for the settings-file tests.
//   settingsxml_helper get <path> <key>        prints "<type>:<text>" or "missing"
//   settingsxml_helper set <path> <key> <int>  stores an int
//   settingsxml_helper fill <path> <prefix> <n> stores <prefix>/0 .. <prefix>/<n-1> = index
#include <QString>
#include <QVariant>
#include <cstdio>
#include <cstring>

#include "settingsxml.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  SettingsXml s(QString::fromLocal8Bit(argv[2]));
  if (std::strcmp(argv[1], "get") == 0) {
    QVariant v = s.value(QString::fromUtf8(argv[3]));
    if (!v.isValid())
      std::printf("missing\n");
    else
      std::printf("%s:%s\n", v.typeName(), v.toString().toUtf8().constData());
    return 0;
  }
  if (std::strcmp(argv[1], "set") == 0 && argc >= 5) {
    return s.setValue(QString::fromUtf8(argv[3]), QVariant(QString::fromUtf8(argv[4]).toInt())) ? 0 : 1;
  }
  if (std::strcmp(argv[1], "fill") == 0 && argc >= 5) {
    int n = std::atoi(argv[4]);
    for (int i = 0; i < n; ++i) {
      if (!s.setValue(QString::fromUtf8(argv[3]) + QStringLiteral("/%1").arg(i), QVariant(i))) return 1;
    }
    return 0;
  }
  return 2;
}
