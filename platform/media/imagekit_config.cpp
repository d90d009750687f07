#include "platform/media/imagekit_config.h"

namespace velmora::media {

namespace {

QString cleaned(const QString& value) {
    QString text = value.trimmed();
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

QString ImageKitConfig::urlEndpointBase() {
    const QString configured = qEnvironmentVariable("VELMORA_IMAGEKIT_ENDPOINT_BASE").trimmed();
    return configured.isEmpty() ? QStringLiteral("https://ik.imagekit.io/") : configured;
}

bool ImageKitConfig::publicKeyValid() const {
    return publicKey.startsWith(kPublicKeyPrefix) && publicKey.size() >= kMinPublicKeyLength;
}

bool ImageKitConfig::privateKeyValid() const {
    return privateKey.startsWith(kPrivateKeyPrefix) && privateKey.size() >= kMinPrivateKeyLength;
}

bool ImageKitConfig::urlEndpointValid() const {
    return urlEndpoint.startsWith(urlEndpointBase());
}

ImageKitConfig ImageKitConfig::normalized() const {
    ImageKitConfig result{cleaned(publicKey), cleaned(privateKey), cleaned(urlEndpoint)};
    if (result.urlEndpoint.endsWith(QLatin1Char('/'))) {
        result.urlEndpoint.chop(1);
    }
    return result;
}

QStringList ImageKitConfig::missingFields() const {
    QStringList missing;
    if (!publicKeyValid()) {
        missing.append(QStringLiteral("Public key (copy full key from ImageKit)"));
    }
    if (!privateKeyValid()) {
        missing.append(QStringLiteral("Private key (click eye icon in ImageKit, then copy)"));
    }
    if (!urlEndpointValid()) {
        missing.append(QStringLiteral("URL endpoint"));
    }
    return missing;
}

QString ImageKitConfig::notConfiguredMessage(const QStringList& missing) {
    return QStringLiteral("ImageKit is not configured (") + missing.join(QStringLiteral(", ")) +
           QStringLiteral("). Open Settings \u2192 Zomato / ImageKit, enter all three fields, and "
                          "tap Save.");
}

} // namespace velmora::media
