#pragma once
// The salted hash kept in place of passwords and access codes:
// PBKDF2-HMAC-SHA256 with a 32-byte result, and a compare whose time does
// not tell where two hashes differ. Built into the production library and
// into the tool framework alike: the library is loaded at run time and never
// linked with the tool, so each carries its own copy of this one source.
#include <QByteArray>

namespace saltedhash {

// PBKDF2-HMAC-SHA256 of secret with salt, one 32-byte block.
QByteArray derive(const QByteArray& secret, const QByteArray& salt, int iterations);

// True when a and b are the same bytes; for equal sizes the time taken does
// not depend on the contents.
bool equal(const QByteArray& a, const QByteArray& b);

}  // namespace saltedhash
