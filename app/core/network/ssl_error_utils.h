#pragma once

#include <QString>

#include <exception>

namespace velmora {

// Messages of failures of the HTTPS trust.
class SslErrorUtils {
public:
    // True when the text, in lower case, holds "certificate_verify_failed", "unable to get
    // local issuer certificate" or "handshakeexception".
    static bool isCertificateVerifyFailed(const QString& errorText);
    static bool isCertificateVerifyFailed(const std::exception& error);

    // The fixed trust message for such a failure; otherwise the text with its first
    // "Exception: " removed.
    static QString userMessage(const QString& errorText);
    static QString userMessage(const std::exception& error);

    static const QString kTrustMessage;
};

} // namespace velmora
