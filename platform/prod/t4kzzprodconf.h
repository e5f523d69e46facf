#pragma once
// The production password configuration.
//
// The library holds no password. It compares against a salted
// PBKDF2-HMAC-SHA256 hash (saltedhash.h) kept in a small text file
// "t4kzzprod.conf":
//   salt=<hex>
//   hash=<hex, 32 bytes>
//   iterations=<count>
// Lines starting with '#' are comments. The file is looked for first in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config, then
// "QUORVEX/t4kzzprod.conf"), then beside the library itself. When neither
// exists, every password is refused.
#include <QByteArray>
#include <QString>

namespace t4kzzprod {

struct PasswordConfig {
  QByteArray salt;
  QByteArray hash;
  int iterations = 0;
};

constexpr int kDefaultIterations = 50000;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 5000000;

// The configuration file in the user's configuration folder.
QString userConfigPath();

// Reads a configuration file; false when it is missing or damaged.
bool readConfig(const QString& path, PasswordConfig* out);

// Makes a configuration for password with a fresh salt and writes it to
// path (folders created, file mode 0600). False on failure.
bool writeConfig(const QString& path, const QByteArray& password, int iterations = kDefaultIterations);

// True when password matches the configuration (constant-time compare).
bool matches(const PasswordConfig& config, const QByteArray& password);

}  // namespace t4kzzprod
