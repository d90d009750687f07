/*
 * Wraps libsodium for password hashing, random ids and tokens, and token digests. Callers need no
 * set-up step, because the functions start the library themselves through ensureSodium. Passwords
 * go through the slow salted hash, whereas tokens get a fast unkeyed digest that comes out the
 * same each time and so can serve as a lookup key.
 */
#include "platform/auth/password_hash.h"

#include "platform/auth/auth_error.h"

#include <sodium.h>

#include <array>
#include <mutex>

namespace velmora::auth::crypto {

namespace {

void ensureSodium() {
    // The static is initialised once, even when several threads arrive together, and keeps its
    // result, so a failed start makes later calls throw too. Only negative values mean failure:
    // sodium_init returns 1 when it has already run.
    static const int kResult = sodium_init();
    if (kResult < 0) {
        throw AuthError(AuthErrorCode::kInternalError,
                        QStringLiteral("The cryptography library could not be initialised."));
    }
}

} // namespace

QByteArray hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(
            out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw AuthError(AuthErrorCode::kInternalError,
                        QStringLiteral("Out of memory while protecting the password."));
    }
    // The encoded hash is zero-terminated, so this copies up to the terminator and leaves out the
    // padding.
    return QByteArray(out.data());
}

bool verifyPassword(const QString& password, const QByteArray& encodedHash) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // Salt and limits are read from encodedHash, so hashes made with other limits still verify. A
    // malformed hash gives false, just like a wrong password.
    return crypto_pwhash_str_verify(encodedHash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

const QByteArray& decoyHash() {
    static std::once_flag once;
    static QByteArray hash;
    // The first call pays for a full hashing. If that throws, the flag stays unset and the next
    // call tries again.
    std::call_once(once, [] { hash = hashPassword(QString::fromLatin1(randomToken())); });
    return hash;
}

QString randomId(int length) {
    ensureSodium();
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(length);
    for (int i = 0; i < length; ++i) {
        // sizeof counts the terminating zero: 63 - 1 = 62, giving indexes 0 to 61 with equal
        // probability.
        id.append(QLatin1Char(kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)]));
    }
    return id;
}

QByteArray randomToken() {
    ensureSodium();
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    const QByteArray token =
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return token;
}

QByteArray tokenDigest(const QByteArray& token) {
    ensureSodium();
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(token.constData()),
                       static_cast<unsigned long long>(token.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char*>(digest.data()), digest.size()).toHex();
}

} // namespace velmora::auth::crypto
