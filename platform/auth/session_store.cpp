/*
 * Keeps one session token in a file whose name is derived from the path of the accounts database.
 * save writes a temporary sibling and renames it over the real file, while load treats a missing,
 * oversized, unopenable or blank file as having no session. Only save reports failure to the
 * caller by throwing; load and clear at most write a log line.
 */
#include "platform/auth/session_store.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/password_hash.h"
#include "platform/common/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <utility>

namespace velmora::auth {

namespace {

constexpr auto kTag = "FileSessionStore";
constexpr qint64 kMaxTokenFileSize = 4096;

} // namespace

FileSessionStore::FileSessionStore(QString filePath)
    : m_filePath(std::move(filePath)) {}

QString FileSessionStore::defaultPath(const QString& databasePath) {
    // Relative and absolute forms of a path lead to one session file; symbolic links are not
    // resolved, so a linked path gets its own.
    const QString canonical = QFileInfo(databasePath).absoluteFilePath();
    // Keeps 32 of the 64 hex digits, which is 128 bits of the digest.
    const QString digest = QString::fromLatin1(crypto::tokenDigest(canonical.toUtf8()).left(32));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(QStringLiteral("sessions/%1.session").arg(digest));
}

std::optional<QByteArray> FileSessionStore::load() {
    QFile file(m_filePath);
    if (!file.exists()) {
        return std::nullopt;
    }
    // The size is tested before opening, so an oversized file is never read into memory.
    if (file.size() > kMaxTokenFileSize || !file.open(QIODevice::ReadOnly)) {
        debugLog(QString::fromLatin1(kTag), QStringLiteral("Ignoring an unreadable session file."));
        return std::nullopt;
    }
    const QByteArray token = file.readAll().trimmed();
    if (token.isEmpty()) {
        return std::nullopt;
    }
    return token;
}

void FileSessionStore::save(const QByteArray& token) {
    const QFileInfo info(m_filePath);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!dir.mkpath(QStringLiteral("."))) {
            throw AuthError(AuthErrorCode::kInternalError,
                            QStringLiteral("Cannot create the folder %1.").arg(dir.path()));
        }
        // Runs only for a folder created here; one that already exists keeps its permissions.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
    const QString tempPath = m_filePath + QStringLiteral(".tmp");
    // NewOnly refuses to open an existing file, so a leftover from an interrupted save has to go
    // first.
    QFile::remove(tempPath);
    QFile file(tempPath);
    // Created with owner-only permissions so the token is never readable by others, not even
    // for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(token) != token.size() || !file.flush()) {
        file.close();
        QFile::remove(tempPath);
        throw AuthError(AuthErrorCode::kInternalError,
                        QStringLiteral("Cannot write the session file %1.").arg(m_filePath));
    }
    file.close();
    // rename(2) replaces the old file atomically: a reader sees the old or the new token.
    if (std::rename(QFile::encodeName(tempPath).constData(),
                    QFile::encodeName(m_filePath).constData()) != 0) {
        // The previous session file is still in place here; only the temporary copy is dropped.
        QFile::remove(tempPath);
        throw AuthError(AuthErrorCode::kInternalError,
                        QStringLiteral("Cannot write the session file %1.").arg(m_filePath));
    }
}

void FileSessionStore::clear() {
    // A file that is already gone counts as cleared. A failed removal is logged and not thrown.
    if (QFile::exists(m_filePath) && !QFile::remove(m_filePath)) {
        debugLog(QString::fromLatin1(kTag), QStringLiteral("Cannot remove the session file."));
    }
}

} // namespace velmora::auth
