/*
 * Checks a password against the stored salted hash. The user's configuration file is used when it
 * exists; otherwise t4kzzprod.conf in the folder of this loaded library is read. The result is 0
 * on a match, 2 when no readable configuration is found, and 1 otherwise.
 */
#include "t4kzzprod.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "t4kzzprodconf.h"

namespace {

// The folder this library was loaded from.
QString libraryFolder() {
  Dl_info info{};
  // dladdr on a function of this library yields the path of the shared object it was loaded from.
  if (dladdr(reinterpret_cast<void*>(&checkProdPassword), &info) == 0 || info.dli_fname == nullptr) return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

}  // namespace

extern "C" int checkProdPassword(const char* password) {
  if (password == nullptr || *password == '\0') return 1;
  t4kzzprod::PasswordConfig config;
  QString user = t4kzzprod::userConfigPath();
  bool found = false;
  // An existing user file that cannot be read gives 2; the library folder is not tried then.
  if (!user.isEmpty() && QFileInfo::exists(user)) {
    found = t4kzzprod::readConfig(user, &config);
  } else {
    QString folder = libraryFolder();
    if (!folder.isEmpty()) found = t4kzzprod::readConfig(folder + QStringLiteral("/t4kzzprod.conf"), &config);
  }
  if (!found) return 2;  // no (readable) production password configured
  // The bytes are hashed exactly as given, with no trimming.
  QByteArray given(password, static_cast<int>(std::strlen(password)));
  return t4kzzprod::matches(config, given) ? 0 : 1;
}
