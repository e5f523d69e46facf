/*
 * Computes the first PBKDF2 block: U1 is the HMAC of salt followed by index 1, each further U is
 * the HMAC of the one before, and the result is the XOR of all of them.
 */
#include "saltedhash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace saltedhash {

QByteArray derive(const QByteArray& secret, const QByteArray& salt, int iterations) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret);
  QByteArray block = salt;
  block.append('\0').append('\0').append('\0').append('\1');  // block index 1, big-endian
  mac.addData(block);
  QByteArray u = mac.result();
  QByteArray t = u;
  // With iterations of 1 or less the result is U1 alone.
  for (int i = 1; i < iterations; ++i) {
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int j = 0; j < t.size(); ++j) t[j] = static_cast<char>(t[j] ^ u[j]);
  }
  return t;
}

bool equal(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Every byte is visited and the differences are ORed together, with no early exit at the first
  // mismatch.
  for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace saltedhash
