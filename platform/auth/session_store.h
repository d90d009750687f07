#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::auth {

// Where the session token of the signed-in user of this OS account is kept between runs.
class SessionStore {
public:
    virtual ~SessionStore() = default;

    virtual std::optional<QByteArray> load() = 0;
    virtual void save(const QByteArray& token) = 0;
    virtual void clear() = 0;
};

// Keeps the token in memory only (nothing survives the process).
class MemorySessionStore final : public SessionStore {
public:
    std::optional<QByteArray> load() override { return m_token; }
    void save(const QByteArray& token) override { m_token = token; }
    void clear() override { m_token.reset(); }

private:
    std::optional<QByteArray> m_token;
};

// Keeps the token in a file readable only by the OS user (0600, in a 0700 folder), replaced
// atomically on every save.
class FileSessionStore final : public SessionStore {
public:
    explicit FileSessionStore(QString filePath);

    // The file for the accounts database at databasePath: one file per database, under the
    // user's application data folder ("sessions/<digest of the database path>.session").
    static QString defaultPath(const QString& databasePath);

    const QString& filePath() const { return m_filePath; }

    std::optional<QByteArray> load() override;
    void save(const QByteArray& token) override;
    void clear() override;

private:
    QString m_filePath;
};

} // namespace velmora::auth
