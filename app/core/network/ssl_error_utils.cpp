#include "app/core/network/ssl_error_utils.h"

namespace velmora {

const QString SslErrorUtils::kTrustMessage = QStringLiteral(
    "Secure connection failed on this PC (SSL certificate trust issue). Restart the app after "
    "updating Windows, or run Windows Update to refresh root certificates. If this laptop is on "
    "office Wi\u2011Fi, try another network.");

bool SslErrorUtils::isCertificateVerifyFailed(const QString& errorText) {
    const QString lower = errorText.toLower();
    return lower.contains(QLatin1String("certificate_verify_failed")) ||
           lower.contains(QLatin1String("unable to get local issuer certificate")) ||
           lower.contains(QLatin1String("handshakeexception"));
}

bool SslErrorUtils::isCertificateVerifyFailed(const std::exception& error) {
    return isCertificateVerifyFailed(QString::fromUtf8(error.what()));
}

QString SslErrorUtils::userMessage(const QString& errorText) {
    if (isCertificateVerifyFailed(errorText)) {
        return kTrustMessage;
    }
    QString text = errorText;
    const int at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0) {
        text.remove(at, 11);
    }
    return text;
}

QString SslErrorUtils::userMessage(const std::exception& error) {
    return userMessage(QString::fromUtf8(error.what()));
}

} // namespace velmora
