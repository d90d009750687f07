#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velmora::secrets {

// Named secrets of the signed-in user of this device (the media service's private key on the
// embedded store). Values never go to logs. Failures throw AppError.
// Threading: GUI thread only.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString name, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString name) = 0;

    // The process-wide store: the keyring when a session keyring runs (a D-Bus session is
    // there and answers), else the encrypted file beside the settings file.
    static SecretStore& instance();
    // Replaces the process-wide store (not owned); nullptr restores the system one.
    static void setInstance(SecretStore* store);
};

// A JSON file of encrypted values (XSalsa20-Poly1305, a random nonce per value) under a random
// 32-byte key kept in its own file; both files are created readable and writable by the owner
// only (0600).
class EncryptedFileSecretStore final : public SecretStore {
public:
    EncryptedFileSecretStore(QString dataPath, QString keyPath);
    // Beside the device's settings file: velmora-secrets.json and velmora-secret.key.
    static std::unique_ptr<EncryptedFileSecretStore> besideSettings();

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;

    const QString& dataPath() const { return m_dataPath; }
    const QString& keyPath() const { return m_keyPath; }

private:
    QByteArray key(bool create) const;

    QString m_dataPath;
    QString m_keyPath;
};

// The operating system's keyring through QtKeychain, under the service name "Velmora".
class KeyringSecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;
};

} // namespace velmora::secrets
