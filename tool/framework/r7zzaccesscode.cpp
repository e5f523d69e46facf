/*
 * Checks and stores per-level access codes as salted PBKDF2 hashes in the settings file. keysOf
 * maps a level to its settings keys and its built-in factory salt and hash. accessCodeMatches
 * reads the stored pair, falls back to the factory pair only when both keys are absent, and
 * compares the derived hash with the expected one. accessCodeSet derives a hash from a fresh
 * 16-byte salt and writes the salt, then the hash.
 */
#include "r7zzaccesscode.h"

#include <QRandomGenerator>
#include <QString>
#include <QtDebug>
#include <cstring>

#include "r7zzsettings.h"
#include "saltedhash.h"
#include "settingsxml.h"

namespace {

struct LevelKeys {
  const char* saltKey;
  const char* hashKey;
  // Salt and hash of the factory code of the level.
  const char* defaultSaltHex;
  const char* defaultHashHex;
};

// Levels other than 1 and 2 have no keys, and every function that takes a level then returns
// false.
const LevelKeys* keysOf(int level) {
  static const LevelKeys oem{"security/oemSalt", "security/oemHash", "66042e4289f7c6794c56117db76abf59",
                             "e355881a9edacba6e6f7442ce940aa93bea18103007d2450e8058c432f011abe"};
  static const LevelKeys service{"security/serviceSalt", "security/serviceHash", "c2cee13c715541095312150c0d8e5def",
                                 "74ca642412247e2b46e4924de2cafe5210670d2670da400aeb5a986b4561c86f"};
  if (level == 1) return &oem;
  if (level == 2) return &service;
  return nullptr;
}

bool isHex(const QString& s) {
  // Only a non-empty text of hex digits with even length converts to whole bytes: "a1f" and "" are
  // both refused.
  if (s.isEmpty() || s.size() % 2 != 0) return false;
  for (QChar c : s) {
    if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
        !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
      return false;
  }
  return true;
}

}  // namespace

QByteArray accessCodeDerive(const QByteArray& code, const QByteArray& salt, int iterations) {
  return saltedhash::derive(code, salt, iterations);
}

bool accessCodeMatches(int level, const char* code) {
  const LevelKeys* keys = keysOf(level);
  if (keys == nullptr || code == nullptr || *code == '\0') return false;
  SettingsXml settings(settingsFilePath());
  QVariant saltValue = settings.value(QString::fromLatin1(keys->saltKey));
  QVariant hashValue = settings.value(QString::fromLatin1(keys->hashKey));
  QString saltHex, hashHex;
  // Only a level with neither key takes the factory pair. With one key alone, the other reads as
  // an empty text, which isHex refuses, so the level accepts no code.
  if (!saltValue.isValid() && !hashValue.isValid()) {
    saltHex = QString::fromLatin1(keys->defaultSaltHex);
    hashHex = QString::fromLatin1(keys->defaultHashHex);
  } else {
    saltHex = saltValue.toString();
    hashHex = hashValue.toString();
    // 64 hex digits make the 32-byte hash; the salt may have any whole number of bytes.
    if (!isHex(saltHex) || !isHex(hashHex) || hashHex.size() != 64) {
      qWarning("access code of level %d is damaged in the settings; no code is accepted", level);
      return false;
    }
  }
  QByteArray salt = QByteArray::fromHex(saltHex.toLatin1());
  QByteArray expected = QByteArray::fromHex(hashHex.toLatin1());
  // The code's bytes up to its terminating zero are hashed, and saltedhash::equal decides the
  // match.
  QByteArray given = accessCodeDerive(QByteArray(code, static_cast<int>(std::strlen(code))), salt, kAccessCodeIterations);
  return saltedhash::equal(given, expected);
}

bool accessCodeSet(int level, const QByteArray& code) { return accessCodeSet(level, code, settingsFilePath()); }

bool accessCodeSet(int level, const QByteArray& code, const QString& settingsPath) {
  const LevelKeys* keys = keysOf(level);
  // A code with a zero byte is refused, because accessCodeMatches reads a code only up to its
  // first zero.
  if (keys == nullptr || code.isEmpty() || code.contains('\0')) return false;
  QByteArray salt(16, '\0');
  QRandomGenerator* rng = QRandomGenerator::system();
  // Each of the 16 salt bytes is drawn from the system generator, in the range 0 to 255.
  for (int i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(rng->bounded(256));
  QByteArray hash = accessCodeDerive(code, salt, kAccessCodeIterations);
  SettingsXml settings(settingsPath);
  // The && skips the hash write when the salt write fails, and the result is then false.
  return settings.setValue(QString::fromLatin1(keys->saltKey), QString::fromLatin1(salt.toHex())) &&
         settings.setValue(QString::fromLatin1(keys->hashKey), QString::fromLatin1(hash.toHex()));
}
