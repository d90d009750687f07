/*
 * Supplies the three ImageKit settings and decides whether they are usable. Defaults come from
 * environment variables or a JSON file, pass through normalized() and are then judged by prefix,
 * length and host. The tests look at the values as they stand, so raw input has to be normalised
 * first: a key with a leading space fails its prefix test. missingFields() turns failed tests into
 * labels, which notConfiguredMessage() joins into one sentence for the user.
 */
#include "platform/media/imagekit_config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::media {

namespace {

QString cleaned(const QString& value) {
    QString text = value.trimmed();
    // trimmed() reaches only the ends; this joins a key that was pasted across two lines, so
    // "public_ab\ncd" becomes "public_abcd". Inner spaces stay.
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
    // The default base ends in "/", so a longer host that merely starts with the same text does
    // not match. After normalized(), the bare base has lost its slash and fails too: an endpoint
    // needs something after the host.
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

QString ImageKitConfig::operatorDefault(const char* variable, const char* jsonField) {
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const QString file = qEnvironmentVariable("VELMORA_IMAGEKIT_DEFAULTS").trimmed();
    if (file.isEmpty()) {
        return {};
    }
    QFile defaults(file);
    if (!defaults.open(QIODevice::ReadOnly)) {
        return {};
    }
    // No separate error check is needed: malformed JSON, a missing field or a value that is not a
    // string each end as an empty string.
    return QJsonDocument::fromJson(defaults.readAll())
        .object()
        .value(QLatin1String(jsonField))
        .toString()
        .trimmed();
}

ImageKitConfig ImageKitConfig::operatorDefaults() {
    // Each value is resolved on its own, so one may come from the environment and the others from
    // the file.
    return ImageKitConfig{operatorDefault("VELMORA_IMAGEKIT_PUBLIC_KEY", "publicKey"),
                          operatorDefault("VELMORA_IMAGEKIT_PRIVATE_KEY", "privateKey"),
                          operatorDefault("VELMORA_IMAGEKIT_URL_ENDPOINT", "urlEndpoint")}
        .normalized();
}

} // namespace velmora::media
