#pragma once

#include <QByteArray>
#include <QString>

class QSslCertificate;
class QSslKey;

namespace velmora::server {

// The server's private key from a PEM file's text: RSA, EC or Ed25519, in any PEM form
// OpenSSL reads (PKCS#8 or the older per-algorithm forms), encrypted ones with the
// passphrase. Throws AppError saying what is wrong: not PEM, no private key, encrypted but no
// or the wrong passphrase, a key type that is not supported, or a key that does not belong to
// the certificate. keyPath and certificatePath only name the files in those messages.
QSslKey loadTlsPrivateKey(const QByteArray& pem, const QByteArray& passphrase,
                          const QSslCertificate& certificate, const QString& keyPath,
                          const QString& certificatePath);

} // namespace velmora::server
