#pragma once

class QSslCertificate;
class QSslKey;

namespace velmora::server {

// Whether the private key belongs to the certificate (its public key is the certificate's).
bool tlsKeyMatchesCertificate(const QSslKey& privateKey, const QSslCertificate& certificate);

} // namespace velmora::server
