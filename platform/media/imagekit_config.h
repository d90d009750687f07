#pragma once

#include <QString>
#include <QStringList>

namespace velmora::media {

// The three values every call to the media service needs, each empty when absent.
struct ImageKitConfig {
    QString publicKey;
    QString privateKey;  // authenticates every call
    QString urlEndpoint; // the account's address under which stored files are served

    static inline const QString kPublicKeyPrefix = QStringLiteral("public_");
    static inline const QString kPrivateKeyPrefix = QStringLiteral("private_");
    static constexpr int kMinPublicKeyLength = 30;
    static constexpr int kMinPrivateKeyLength = 35;

    // "https://" and the service's URL-endpoint host and "/" (VELMORA_IMAGEKIT_ENDPOINT_BASE
    // replaces it, e.g. for a stand-in of the service on this machine).
    static QString urlEndpointBase();

    bool publicKeyValid() const;
    bool privateKeyValid() const;
    bool urlEndpointValid() const;
    bool isValid() const { return publicKeyValid() && privateKeyValid() && urlEndpointValid(); }
    // Each value trimmed and stripped of every line feed and carriage return; then one trailing
    // "/" of the URL endpoint removed.
    ImageKitConfig normalized() const;
    // The fields that fail their test, in the order public key, private key, URL endpoint.
    QStringList missingFields() const;

    // "ImageKit is not configured (<missing fields>). Open Settings → Zomato / ImageKit, enter
    // all three fields, and tap Save."
    static QString notConfiguredMessage(const QStringList& missing);

    // The operator's default configuration, normalised: VELMORA_IMAGEKIT_PUBLIC_KEY,
    // VELMORA_IMAGEKIT_PRIVATE_KEY and VELMORA_IMAGEKIT_URL_ENDPOINT, each else the field
    // publicKey, privateKey or urlEndpoint of the JSON file named by VELMORA_IMAGEKIT_DEFAULTS;
    // empty values when neither gives one.
    static ImageKitConfig operatorDefaults();
    // One value of the operator's defaults (the variable, else the JSON field).
    static QString operatorDefault(const char* variable, const char* jsonField);

    friend bool operator==(const ImageKitConfig&, const ImageKitConfig&) = default;
};

} // namespace velmora::media
