#pragma once

// A stand-in of the media service and an encrypted secrets file in a temporary folder (in place
// of the user's keyring), installed for one test, with a valid configuration for the stand-in.

#include "platform/media/imagekit_config.h"
#include "platform/media/testing/imagekit_stand_in.h"
#include "platform/secrets/secret_store.h"

#include <QTemporaryDir>

namespace velmora::testing {

class MediaTestEnvironment {
public:
    static inline const QString kPrivateKey =
        QStringLiteral("private_") + QString(32, QLatin1Char('s'));
    static inline const QString kPublicKey =
        QStringLiteral("public_") + QString(30, QLatin1Char('p'));

    MediaTestEnvironment()
        : m_standIn(kPrivateKey)
        , m_secrets(m_dir.filePath(QStringLiteral("secrets.json")),
                    m_dir.filePath(QStringLiteral("secret.key"))) {
        m_standIn.installEnvironment();
        secrets::SecretStore::setInstance(&m_secrets);
    }
    ~MediaTestEnvironment() { secrets::SecretStore::setInstance(nullptr); }
    MediaTestEnvironment(const MediaTestEnvironment&) = delete;
    MediaTestEnvironment& operator=(const MediaTestEnvironment&) = delete;

    media::ImageKitConfig config(const QString& privateKey = kPrivateKey) const {
        return {kPublicKey, privateKey, m_standIn.urlEndpoint()};
    }
    media::testing::ImageKitStandIn& standIn() { return m_standIn; }
    secrets::EncryptedFileSecretStore& secrets() { return m_secrets; }

private:
    QTemporaryDir m_dir;
    media::testing::ImageKitStandIn m_standIn;
    secrets::EncryptedFileSecretStore m_secrets;
};

} // namespace velmora::testing
