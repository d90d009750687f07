#include "platform/common/database_lock.h"

#include "platform/common/app_error.h"
#include "platform/common/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {

namespace {

QMutex g_mutex;
QHash<QString, std::weak_ptr<DatabaseLock>> g_held; // lock file -> this process's lock

QString readHolder(int fd) {
    QByteArray text(512, '\0');
    const ssize_t n = pread(fd, text.data(), static_cast<size_t>(text.size()), 0);
    return n > 0 ? QString::fromUtf8(text.left(n)).trimmed() : QString();
}

} // namespace

DatabaseLock::DatabaseLock(int fd, QString path)
    : m_fd(fd)
    , m_path(std::move(path)) {}

DatabaseLock::~DatabaseLock() {
    if (m_fd >= 0) {
        if (ftruncate(m_fd, 0) != 0) {
            // The lock ends with the descriptor either way.
        }
        close(m_fd);
    }
}

QString DatabaseLock::lockFilePath(const QString& databasePath) {
    return QFileInfo(databasePath).absoluteFilePath() + QStringLiteral(".lock");
}

std::shared_ptr<DatabaseLock> DatabaseLock::acquire(const QString& databasePath,
                                                    const QString& holder) {
    const QString path = lockFilePath(databasePath);
    QMutexLocker locker(&g_mutex);
    if (std::shared_ptr<DatabaseLock> held = g_held.value(path).lock()) {
        return held;
    }
    ensurePrivateFile(path);
    const int fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw AppError(QStringLiteral("The lock file %1 cannot be opened: %2.")
                           .arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const QString current = readHolder(fd);
        close(fd);
        if (error == EWOULDBLOCK) {
            throw AppError(
                QStringLiteral("The database %1 is in use by %2. Stop it first: a database has "
                               "one writer at a time.")
                    .arg(databasePath,
                         current.isEmpty() ? QStringLiteral("another process") : current));
        }
        throw AppError(QStringLiteral("The database %1 cannot be locked: %2.")
                           .arg(databasePath, QString::fromLocal8Bit(strerror(error))));
    }
    std::shared_ptr<DatabaseLock> lock(new DatabaseLock(fd, path));
    lock->describe(holder);
    g_held.insert(path, lock);
    return lock;
}

void DatabaseLock::describe(const QString& holder) {
    const QByteArray text = holder.toUtf8() + '\n';
    if (ftruncate(m_fd, 0) != 0 ||
        pwrite(m_fd, text.constData(), static_cast<size_t>(text.size()), 0) != text.size()) {
        // Only the description is missing; the lock itself is held.
    }
}

} // namespace velmora
