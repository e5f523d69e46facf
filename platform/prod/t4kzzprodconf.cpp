/*
 * Holds the production-password configuration: where the user's file lives, parsing it into salt,
 * hash and iteration count, and writing a fresh salt and hash. matches() derives from the given
 * password with the stored salt and count and compares the result to the stored hash.
 */
#include "t4kzzprodconf.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cstdlib>

#include "saltedhash.h"

namespace t4kzzprod {

QString userConfigPath() {
  QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  // A relative XDG_CONFIG_HOME is ignored; with HOME=/home/u the path is
  // /home/u/.config/QUORVEX/t4kzzprod.conf.
  if (base.isEmpty() || !QFileInfo(base).isAbsolute()) {
    QString home = QFile::decodeName(qgetenv("HOME"));
    if (home.isEmpty()) return QString();
    base = home + QStringLiteral("/.config");
  }
  return base + QStringLiteral("/QUORVEX/t4kzzprod.conf");
}

bool readConfig(const QString& path, PasswordConfig* out) {
  if (path.isEmpty()) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Files over 4096 bytes are refused without parsing.
  if (f.size() > 4096) return false;
  PasswordConfig c;
  bool haveIterations = false;
  for (const QByteArray& rawLine : f.readAll().split('\n')) {
    QByteArray line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    int eq = line.indexOf('=');
    // A line with no '=' or with an empty key fails the whole file; unknown keys are skipped, and
    // a repeated key keeps its last value.
    if (eq <= 0) return false;
    QByteArray key = line.left(eq).trimmed();
    QByteArray value = line.mid(eq + 1).trimmed();
    if (key == "salt") {
      c.salt = QByteArray::fromHex(value);
    } else if (key == "hash") {
      c.hash = QByteArray::fromHex(value);
    } else if (key == "iterations") {
      bool ok = false;
      c.iterations = value.toInt(&ok);
      if (!ok) return false;
      haveIterations = true;
    }
  }
  // The salt must be at least 8 bytes and the hash exactly 32, the size of a SHA-256 output.
  if (c.salt.size() < 8 || c.hash.size() != 32) return false;
  if (!haveIterations) c.iterations = kDefaultIterations;
  if (c.iterations < kMinIterations || c.iterations > kMaxIterations) return false;
  *out = c;
  return true;
}

bool writeConfig(const QString& path, const QByteArray& password, int iterations) {
  if (path.isEmpty() || password.isEmpty() || iterations < kMinIterations || iterations > kMaxIterations) return false;
  // Creates the missing parent folders first.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QByteArray salt(16, '\0');
  QRandomGenerator* rng = QRandomGenerator::system();
  // 16 salt bytes from the system random generator, one bounded draw per byte.
  for (int i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(rng->bounded(256));
  QByteArray text = "# production password (salted PBKDF2-HMAC-SHA256)\n";
  text += "salt=" + salt.toHex() + "\n";
  text += "hash=" + saltedhash::derive(password, salt, iterations).toHex() + "\n";
  text += "iterations=" + QByteArray::number(iterations) + "\n";
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old configuration in place.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (out.write(text) != text.size()) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) return false;
  ::chmod(QFile::encodeName(path).constData(), 0600);
  return true;
}

bool matches(const PasswordConfig& config, const QByteArray& password) {
  // An empty password never matches, whatever is configured.
  if (password.isEmpty() || config.hash.size() != 32) return false;
  return saltedhash::equal(saltedhash::derive(password, config.salt, config.iterations), config.hash);
}

}  // namespace t4kzzprod
