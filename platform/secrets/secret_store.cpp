/*
 * Keeps named secrets in the system's keyring or, where that cannot serve, in an encrypted file. A
 * read asks the keyring first and turns to the file if the keyring is out of reach, fails or has
 * no such entry; a write reaches the file only when the keyring did not take the value. The file
 * is a JSON object that maps each name to base64 text, and its key lies in a second file made by
 * the first write. Keyring methods wait for a job's finished signal, while the file's methods run
 * through without waiting.
 */
#include "platform/secrets/secret_store.h"

#include "platform/common/app_error.h"
#include "platform/common/private_file.h"
#include "platform/settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>
#include <sodium.h>

namespace velmora::secrets {

namespace {

SecretStore* g_store = nullptr;

// Part of how the keyring finds an entry, together with its name. Entries stored under another
// service name would no longer be found.
const QString kService = QStringLiteral("Velmora");

// Must run before other libsodium calls. Repeating it does no harm: sodium_init() returns 1 when
// the library is already set up, and only a negative result is a failure.
void initSodium() {
    if (sodium_init() < 0) {
        throw AppError(QStringLiteral("The encryption library could not be started."));
    }
}

// Replaces the whole file or leaves the old content: QSaveFile writes to a temporary file and
// renames it on commit. Because the rename puts a new file in place, the owner-only permissions
// are set once more at the end.
bool writePrivately(const QString& path, const QByteArray& bytes) {
    if (!ensurePrivateFile(path)) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(bytes);
    // Also covers the write above, whose result is not looked at: commit() returns false if an
    // earlier write failed.
    if (!file.commit()) {
        return false;
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A missing file gives an empty object, so the first write can simply insert into it.
QJsonObject readEntries(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Whether a session keyring can be asked at all. Windows and macOS always have one; elsewhere
// it is reached over the D-Bus session, and without one asking would only wait for a service
// that never answers.
bool keyringReachable() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // An unset variable and an empty one both read as empty, and both lead to the file.
    return !qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty();
#endif
}

// The keyring, with the encrypted file where the keyring cannot be used.
class SystemSecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override {
        if (keyringReachable()) {
            try {
                std::optional<QString> value = co_await m_keyring.read(name);
                // No entry is not yet the answer: the value may have been written to the file
                // while the keyring could not be used.
                if (value) {
                    co_return value;
                }
            } catch (const AppError&) {
                // fall through to the file
            }
        }
        std::optional<QString> value = co_await file().read(name);
        co_return value;
    }
    QCoro::Task<void> write(QString name, QString value) override {
        if (keyringReachable()) {
            // The outcome is carried out of the handler in a flag because C++ does not allow
            // co_await inside a catch block.
            bool stored = true;
            try {
                co_await m_keyring.write(name, value);
            } catch (const AppError&) {
                stored = false;
            }
            if (stored) {
                // Drops an older copy from the file. Otherwise a later read without the keyring
                // would bring back the outdated value.
                co_await file().remove(name);
                co_return;
            }
        }
        co_await file().write(name, value);
    }
    QCoro::Task<void> remove(QString name) override {
        if (keyringReachable()) {
            try {
                co_await m_keyring.remove(name);
            } catch (const AppError&) {
            }
        }
        co_await file().remove(name);
    }

private:
    // Follows the settings file (tests and several devices on one machine move it).
    EncryptedFileSecretStore& file() {
        const QString settingsPath = settings::SettingsStore::instance().filePath();
        // Builds the file store on first use and again whenever the settings path has changed.
        // That destroys the previous store, so the returned reference should be used at once and
        // not kept.
        if (!m_file || m_filePathFor != settingsPath) {
            m_file = EncryptedFileSecretStore::besideSettings();
            m_filePathFor = settingsPath;
        }
        return *m_file;
    }

    KeyringSecretStore m_keyring;
    std::unique_ptr<EncryptedFileSecretStore> m_file;
    QString m_filePathFor;
};

} // namespace

SecretStore& SecretStore::instance() {
    // Built on the first call, even if a replacement is set, and kept until the program ends. A
    // reference a caller holds does not follow a later setInstance().
    static SystemSecretStore system;
    return g_store ? *g_store : system;
}

void SecretStore::setInstance(SecretStore* store) {
    g_store = store;
}

// ---- the encrypted file ----

EncryptedFileSecretStore::EncryptedFileSecretStore(QString dataPath, QString keyPath)
    : m_dataPath(std::move(dataPath))
    , m_keyPath(std::move(keyPath)) {}

std::unique_ptr<EncryptedFileSecretStore> EncryptedFileSecretStore::besideSettings() {
    const QString folder = QFileInfo(settings::SettingsStore::instance().filePath()).absolutePath();
    return std::make_unique<EncryptedFileSecretStore>(
        folder + QStringLiteral("/velmora-secrets.json"),
        folder + QStringLiteral("/velmora-secret.key"));
}

// Returns the stored key, or makes one if create is set. Without create, a key file that cannot be
// opened gives an empty array, which read() takes as no secret, so reading never leaves a new key
// behind.
QByteArray EncryptedFileSecretStore::key(bool create) const {
    initSodium();
    QFile file(m_keyPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray stored = file.readAll();
        if (stored.size() == crypto_secretbox_KEYBYTES) {
            return stored;
        }
        // A key of the wrong length is reported and not replaced, since values sealed under the
        // former key could not be opened with a new one.
        throw AppError(QStringLiteral("The secrets key file %1 is damaged.").arg(m_keyPath));
    }
    if (!create) {
        return {};
    }
    QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(fresh.data(), static_cast<size_t>(fresh.size()));
    // The key is on disk before anything is sealed with it; if that fails, write() ends here and
    // the data file stays as it was.
    if (!writePrivately(m_keyPath, fresh)) {
        throw AppError(
            QStringLiteral("The secrets key file %1 could not be written.").arg(m_keyPath));
    }
    return fresh;
}

QCoro::Task<std::optional<QString>> EncryptedFileSecretStore::read(QString name) {
    const QByteArray sealed =
        QByteArray::fromBase64(readEntries(m_dataPath).value(name).toString().toLatin1());
    // An unknown name gives an undefined JSON value, which becomes empty text and then empty
    // bytes.
    if (sealed.isEmpty()) {
        co_return std::nullopt;
    }
    const QByteArray secretKey = key(false);
    const qsizetype nonceBytes = crypto_secretbox_NONCEBYTES;
    // The sealed bytes are a 24-byte nonce, a 16-byte tag and the encrypted text, which is as long
    // as the plain text. Anything under 40 bytes is refused here, so the size computed below
    // cannot be negative. A 3-byte secret is stored as 43 bytes, and 43 - 24 - 16 gives 3 again.
    if (secretKey.isEmpty() || sealed.size() < nonceBytes + crypto_secretbox_MACBYTES) {
        co_return std::nullopt;
    }
    QByteArray plain(sealed.size() - nonceBytes - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), bytes + nonceBytes,
            static_cast<unsigned long long>(sealed.size() - nonceBytes), bytes,
            reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0) {
        co_return std::nullopt; // sealed under another key: unreadable, as if absent
    }
    co_return QString::fromUtf8(plain);
}

QCoro::Task<void> EncryptedFileSecretStore::write(QString name, QString value) {
    const QByteArray secretKey = key(true);
    const QByteArray plain = value.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Drawn anew on each write, even for an unchanged value, because a nonce must not be used
    // twice under one key. It is not secret and goes in front of the sealed bytes, where read()
    // expects it.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), out,
                          reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // The entries are read again so the other names are kept. Nothing is awaited between this and
    // the write, so on the one GUI thread no other call comes in between.
    QJsonObject entries = readEntries(m_dataPath);
    entries.insert(name, QString::fromLatin1(sealed.toBase64()));
    if (!writePrivately(m_dataPath, QJsonDocument(entries).toJson(QJsonDocument::Compact))) {
        throw AppError(QStringLiteral("The secrets file %1 could not be written.").arg(m_dataPath));
    }
    co_return;
}

QCoro::Task<void> EncryptedFileSecretStore::remove(QString name) {
    QJsonObject entries = readEntries(m_dataPath);
    // Nothing to remove means nothing is written. The system store calls this after each write the
    // keyring accepts, so no data file is created just for that.
    if (!entries.contains(name)) {
        co_return;
    }
    entries.remove(name);
    if (!writePrivately(m_dataPath, QJsonDocument(entries).toJson(QJsonDocument::Compact))) {
        throw AppError(QStringLiteral("The secrets file %1 could not be written.").arg(m_dataPath));
    }
}

// ---- the keyring ----

QCoro::Task<std::optional<QString>> KeyringSecretStore::read(QString name) {
    QKeychain::ReadPasswordJob job(kService);
    // The job is a local variable, so it must not delete itself when it finishes. The same holds
    // for the other two jobs.
    job.setAutoDelete(false);
    job.setKey(name);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Told apart from errors: a missing entry is an ordinary answer, while the errors below throw
    // and make the system store try the file.
    if (job.error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job.error() != QKeychain::NoError) {
        throw AppError(QStringLiteral("The keyring could not be read: ") + job.errorString());
    }
    co_return job.textData();
}

QCoro::Task<void> KeyringSecretStore::write(QString name, QString value) {
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(name);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError) {
        throw AppError(QStringLiteral("The keyring could not be written: ") + job.errorString());
    }
}

QCoro::Task<void> KeyringSecretStore::remove(QString name) {
    QKeychain::DeletePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(name);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A missing entry counts as success, so removing a name twice is no error.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        throw AppError(QStringLiteral("The keyring entry could not be removed: ") +
                       job.errorString());
    }
}

} // namespace velmora::secrets
