/*
 * Keeps the login level in file-local state for the life of the process. userLevelLogin checks the
 * code for the chosen level: accessCodeMatches for the OEM and service levels, or
 * checkProdPassword from a library opened with dlopen for the production level. On success
 * accept() records the level and the changed flag. After each refused code there is a pause that
 * doubles from kLoginBackoffBaseMs up to kLoginBackoffMaxMs, and a test hook can replace that
 * pause.
 */
#include "r7zzuserlevel.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "r7zzaccesscode.h"
#include "r7zzfwtiming.h"

namespace {

// accept() sets userLevelChanged, and only userLevelChangedClr or userLevelReset clear it.
// refusedInARow counts the refused codes since the last accepted login.
int userLevel = userLevelEnd;
int userLevelChanged = 0;
int refusedInARow = 0;
QString prodLibraryOverride;
std::function<void(int)> backoffHook;

using CheckProdPasswordF = int (*)(const char*);

void accept(int level) {
  if (userLevel != level) userLevelChanged = 1;
  userLevel = level;
  refusedInARow = 0;
}

// The delay doubles once for each earlier refusal in a row and then is capped. With base b, the
// third refusal waits 4b unless that exceeds the maximum. The loop stops doubling once the cap is
// reached. Without a hook, the pause sleeps the calling thread.
void refusedCode() {
  int delay = r7zzfw::kLoginBackoffBaseMs;
  for (int i = 0; i < refusedInARow && delay < r7zzfw::kLoginBackoffMaxMs; ++i) delay *= 2;
  delay = std::min(delay, r7zzfw::kLoginBackoffMaxMs);
  ++refusedInARow;
  if (backoffHook)
    backoffHook(delay);
  else
    QThread::msleep(static_cast<unsigned long>(delay));
}

QString programFolder() {
  // Without a QCoreApplication, the folder comes from the /proc/self/exe link. readlink writes no
  // terminator, so its length n is passed on explicitly.
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return QString();
  return QFileInfo(QFile::decodeName(QByteArray(buf, static_cast<int>(n)))).absolutePath();
}

// 0 accepted; -1 library or export missing; any other value refused.
int prodCheck(const char* password) {
  void* lib = prodLibraryOpen();
  if (lib == nullptr) return -1;
  auto check = reinterpret_cast<CheckProdPasswordF>(dlsym(lib, "checkProdPassword"));
  if (check == nullptr) return -1;
  int rc = check(password);
  // A checker that returns -1 is counted as a refusal (1). That way -1 from prodCheck only means
  // the library or export is missing, and userLevelLogin does not answer that case with a pause.
  return rc == -1 ? 1 : rc;
}

}  // namespace

int userLevelGet() { return userLevel; }

bool userLevelLogin(int choice, const char* password, bool entryConfirmed) {
  switch (choice) {
    case 1:
      accept(userLevelEnd);
      return true;
    case 2:
    case 3: {
      if (!entryConfirmed || password == nullptr) return false;
      // Choice 2 gives level 1 (OEM) and choice 3 gives level 2 (service).
      int level = choice - 1;
      if (accessCodeMatches(level, password)) {
        accept(level);
        return true;
      }
      refusedCode();
      return false;
    }
    case 4: {
      if (!entryConfirmed || password == nullptr) return false;
      int rc = prodCheck(password);
      if (rc == 0) {
        accept(userLevelProd);
        return true;
      }
      if (rc != -1) refusedCode();
      return false;
    }
    default:
      return false;
  }
}

void userLevelReset() {
  userLevel = userLevelEnd;
  userLevelChanged = 0;
}

int userLevelChangedGet() { return userLevelChanged; }

void userLevelChangedClr() { userLevelChanged = 0; }

QString userLevelName(int level) {
  switch (level) {
    case userLevelEnd:
      return QStringLiteral("END USER");
    case userLevelOem:
      return QStringLiteral("OEM USER");
    case userLevelService:
      return QStringLiteral("SERVICE USER");
    case userLevelProd:
      return QStringLiteral("PROD USER");
    default:
      return QString();
  }
}

QString prodLibraryPath() {
  QString folder = programFolder();
  if (folder.isEmpty()) return QString();
  return folder + QStringLiteral("/libt4kzzprod.so");
}

void* prodLibraryOpen() {
  const QString path = prodLibraryOverride.isEmpty() ? prodLibraryPath() : prodLibraryOverride;
  // A relative path is refused, so dlopen never searches the library search path.
  if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return nullptr;
  // Loaded anew at each use and never released, as a library whose code may
  // still be referenced must not be unloaded.
  return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

void userLevelProdLibrarySet(const QString& path) { prodLibraryOverride = path; }

void userLevelBackoffHookSet(std::function<void(int)> hook) { backoffHook = std::move(hook); }
