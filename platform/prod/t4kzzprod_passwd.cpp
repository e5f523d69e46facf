// Sets the production password of the production library: reads the new
// password from standard input (twice and without echo on a terminal) and
// writes its salted hash to the configuration file. The password is 4 to 32
// decimal digits, as the production login's keypad takes it; anything else,
// or two entries that differ, is refused and the stored password stays.
//
//   t4kzzprod-passwd [--file PATH]
//
// Without --file the user's configuration file is written
// ($XDG_CONFIG_HOME/QUORVEX/t4kzzprod.conf).
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "newkeypadcode.h"
#include "t4kzzprodconf.h"

int main(int argc, char** argv) {
  QString path = t4kzzprod::userConfigPath();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
      path = QFile::decodeName(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--file PATH]  (password read from standard input)\n", argv[0]);
      return 2;
    }
  }
  if (path.isEmpty()) {
    std::fprintf(stderr, "no configuration folder (set HOME or XDG_CONFIG_HOME)\n");
    return 2;
  }
  std::string password;
  if (!readNewKeypadCode({"New production password: ", "password"}, &password)) return 1;
  QByteArray pw(password.data(), static_cast<int>(password.size()));
  std::fill(password.begin(), password.end(), '\0');
  if (!t4kzzprod::writeConfig(path, pw)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::fprintf(stderr, "production password stored in %s\n", qPrintable(path));
  return 0;
}
