#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <exception>

namespace velmora {

// Messages of failures of the HTTPS trust.
class SslErrorUtils {
public:
    // True when the peer's certificate could not be verified: one of the errors is a certificate
    // verification code (unknown or untrusted issuer, self-signed, expired or not yet valid,
    // revoked, bad signature, wrong host name, ...).
    static bool isCertificateVerifyFailed(const QList<QSslError>& errors);
    // True when the text, in lower case, holds "certificate_verify_failed", "unable to get local
    // issuer certificate" or "handshakeexception", or the description Qt gives of one of those
    // codes (which a failed request's error text carries, e.g. "SSL handshake failed: The
    // certificate is self-signed, and untrusted").
    static bool isCertificateVerifyFailed(const QString& errorText);
    static bool isCertificateVerifyFailed(const std::exception& error);

    // The fixed trust message for such a failure; otherwise the text with its first
    // "Exception: " removed.
    static QString userMessage(const QString& errorText);
    static QString userMessage(const std::exception& error);

    static const QString kTrustMessage;
};

} // namespace velmora
