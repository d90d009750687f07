#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::auth {

// Argon2id password hashes (libsodium, interactive limits) and random secrets. The hashing
// functions are slow on purpose (tens of milliseconds) and safe to call from any thread.
namespace crypto {

// An encoded Argon2id hash of the password, salt and limits included ("$argon2id$...").
QByteArray hashPassword(const QString& password);

// True when the password matches the encoded hash (constant-time comparison inside libsodium).
bool verifyPassword(const QString& password, const QByteArray& encodedHash);

// An encoded hash of a random password, for verifying against when an account is missing so
// that a wrong e-mail costs the same time as a wrong password.
const QByteArray& decoyHash();

// A random id of the given length over [A-Za-z0-9].
QString randomId(int length);

// A random opaque token (32 random bytes, URL-safe base64 without padding).
QByteArray randomToken();

// The hex BLAKE2b-256 digest of a token: what is stored in place of the token.
QByteArray tokenDigest(const QByteArray& token);

} // namespace crypto
} // namespace velmora::auth
