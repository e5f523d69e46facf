#pragma once
// Access codes of the OEM USER and SERVICE USER levels.
//
// The codes are never held in clear: the settings file keeps, per level, a
// random salt and the PBKDF2-HMAC-SHA256 hash of the code (hex texts under
// "security/oemSalt" and "security/oemHash", "security/serviceSalt" and
// "security/serviceHash"). While a level has neither key, the factory code
// of that level is accepted; only its salted hash is built into the program.
// A level whose keys are present but damaged accepts no code at all.
#include <QByteArray>
#include <QString>

// Number of PBKDF2 iterations of every stored access-code hash.
constexpr int kAccessCodeIterations = 20000;

// PBKDF2-HMAC-SHA256 with a 32-byte result.
QByteArray accessCodeDerive(const QByteArray& code, const QByteArray& salt, int iterations);

// True when code (a zero-terminated byte string) is exactly the access code
// of level 1 (OEM USER) or 2 (SERVICE USER). False for any other level, a
// null or empty code. Never logs the code.
bool accessCodeMatches(int level, const char* code);

// Stores a new access code for level 1 or 2: a fresh random salt and the
// hash of code. Returns false for another level, an empty code or when the
// settings file cannot be written.
bool accessCodeSet(int level, const QByteArray& code);
// The same in the given settings file (the command that sets the codes of
// an installed program writes that program's file).
bool accessCodeSet(int level, const QByteArray& code, const QString& settingsPath);
