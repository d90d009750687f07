/*
 * Decides whether a failure is about certificate trust and picks the text to show for it.
 * Structured errors are compared by code, while plain texts and exceptions are searched for known
 * markers. Both ways rest on one list of codes, from which most of the markers are generated.
 */
#include "app/core/network/ssl_error_utils.h"

#include <QStringList>

namespace velmora {

namespace {

// The codes of a certificate that could not be verified.
const QList<QSslError::SslError>& verificationCodes() {
    // Adding a code here also extends the text search, because `verificationMarkers` turns each
    // code into Qt's description of it.
    static const QList<QSslError::SslError> codes = {
        QSslError::UnableToGetIssuerCertificate,
        QSslError::UnableToDecryptCertificateSignature,
        QSslError::UnableToDecodeIssuerPublicKey,
        QSslError::CertificateSignatureFailed,
        QSslError::CertificateNotYetValid,
        QSslError::CertificateExpired,
        QSslError::InvalidNotBeforeField,
        QSslError::InvalidNotAfterField,
        QSslError::SelfSignedCertificate,
        QSslError::SelfSignedCertificateInChain,
        QSslError::UnableToGetLocalIssuerCertificate,
        QSslError::UnableToVerifyFirstCertificate,
        QSslError::CertificateRevoked,
        QSslError::InvalidCaCertificate,
        QSslError::PathLengthExceeded,
        QSslError::InvalidPurpose,
        QSslError::CertificateUntrusted,
        QSslError::CertificateRejected,
        QSslError::SubjectIssuerMismatch,
        QSslError::AuthorityIssuerSerialNumberMismatch,
        QSslError::HostNameMismatch,
        QSslError::CertificateBlacklisted,
    };
    return codes;
}

// What a failure's text holds when it is one of them, in lower case: the texts Qt writes for
// the codes, and the markers other TLS layers use.
const QStringList& verificationMarkers() {
    // Built once, on first use. The entries are in lower case because the searched text is lowered
    // too; a marker with a capital letter would not match.
    static const QStringList markers = [] {
        QStringList texts = {QStringLiteral("certificate_verify_failed"),
                             QStringLiteral("unable to get local issuer certificate"),
                             QStringLiteral("handshakeexception")};
        for (const QSslError::SslError code : verificationCodes()) {
            texts.append(QSslError(code).errorString().toLower());
        }
        return texts;
    }();
    return markers;
}

} // namespace

// The escape is a non-breaking hyphen, which keeps "Wi-Fi" from being split across two lines.
const QString SslErrorUtils::kTrustMessage = QStringLiteral(
    "Secure connection failed on this PC (SSL certificate trust issue). Restart the app after "
    "updating Windows, or run Windows Update to refresh root certificates. If this laptop is on "
    "office Wi\u2011Fi, try another network.");

bool SslErrorUtils::isCertificateVerifyFailed(const QList<QSslError>& errors) {
    for (const QSslError& error : errors) {
        if (verificationCodes().contains(error.error())) {
            return true;
        }
    }
    return false;
}

bool SslErrorUtils::isCertificateVerifyFailed(const QString& errorText) {
    const QString lower = errorText.toLower();
    for (const QString& marker : verificationMarkers()) {
        // Each string contains the empty string, so an empty marker would turn any text into a
        // trust failure.
        if (!marker.isEmpty() && lower.contains(marker)) {
            return true;
        }
    }
    return false;
}

bool SslErrorUtils::isCertificateVerifyFailed(const std::exception& error) {
    return isCertificateVerifyFailed(QString::fromUtf8(error.what()));
}

QString SslErrorUtils::userMessage(const QString& errorText) {
    // The trust check sees the whole text, so a trust failure that carries the prefix still gets
    // the fixed message.
    if (isCertificateVerifyFailed(errorText)) {
        return kTrustMessage;
    }
    QString text = errorText;
    const int at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0) {
        // 11 is the length of "Exception: " with its trailing space: "Exception: Upload failed"
        // becomes "Upload failed". The search is not tied to the start of the text.
        text.remove(at, 11);
    }
    return text;
}

QString SslErrorUtils::userMessage(const std::exception& error) {
    return userMessage(QString::fromUtf8(error.what()));
}

} // namespace velmora
