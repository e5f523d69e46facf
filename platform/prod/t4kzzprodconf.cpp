#include "t4kzzprodconf.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cstdlib>

namespace t4kzzprod {

QString userConfigPath() {
  QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  if (base.isEmpty() || !QFileInfo(base).isAbsolute()) {
    QString home = QFile::decodeName(qgetenv("HOME"));
    if (home.isEmpty()) return QString();
    base = home + QStringLiteral("/.config");
  }
  return base + QStringLiteral("/QUORVEX/t4kzzprod.conf");
}

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
  QByteArray block = salt;
  block.append('\0').append('\0').append('\0').append('\1');
  mac.addData(block);
  QByteArray u = mac.result();
  QByteArray t = u;
  for (int i = 1; i < iterations; ++i) {
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int j = 0; j < t.size(); ++j) t[j] = static_cast<char>(t[j] ^ u[j]);
  }
  return t;
}

bool readConfig(const QString& path, PasswordConfig* out) {
  if (path.isEmpty()) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (f.size() > 4096) return false;
  PasswordConfig c;
  bool haveIterations = false;
  for (const QByteArray& rawLine : f.readAll().split('\n')) {
    QByteArray line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    int eq = line.indexOf('=');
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
  if (c.salt.size() < 8 || c.hash.size() != 32) return false;
  if (!haveIterations) c.iterations = kDefaultIterations;
  if (c.iterations < kMinIterations || c.iterations > kMaxIterations) return false;
  *out = c;
  return true;
}

bool writeConfig(const QString& path, const QByteArray& password, int iterations) {
  if (path.isEmpty() || password.isEmpty() || iterations < kMinIterations || iterations > kMaxIterations) return false;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QByteArray salt(16, '\0');
  QRandomGenerator* rng = QRandomGenerator::system();
  for (int i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(rng->bounded(256));
  QByteArray text = "# production password (salted PBKDF2-HMAC-SHA256)\n";
  text += "salt=" + salt.toHex() + "\n";
  text += "hash=" + derive(password, salt, iterations).toHex() + "\n";
  text += "iterations=" + QByteArray::number(iterations) + "\n";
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
  if (password.isEmpty() || config.hash.size() != 32) return false;
  QByteArray given = derive(password, config.salt, config.iterations);
  unsigned char diff = 0;
  for (int i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ config.hash[i]);
  return diff == 0;
}

}  // namespace t4kzzprod
