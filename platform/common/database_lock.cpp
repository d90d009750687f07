/*
 * Gives a database file one writing process at a time through an flock() on the file itself.
 * acquire() opens the file, reuses a lock this process already holds on the same inode, and
 * otherwise takes a new one; when refused, it names the holder from the description file and
 * /proc/locks. The returned object owns both descriptors, and the lock ends when its last owner
 * lets go. The mutex guards the table of held locks, whose weak pointers keep no lock alive.
 */
#include "platform/common/database_lock.h"

#include "platform/common/app_error.h"
#include "platform/common/private_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velmora {

namespace {

QMutex g_mutex;
QHash<QString, std::weak_ptr<DatabaseLock>> g_held; // device:inode -> this process's lock

QString errorText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// The description file holds the holder's process id on its first line, then who it is.
struct Description {
    qint64 pid = 0;
    QString holder;
};

Description readDescription(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.read(1024)).split(QLatin1Char('\n'));
    Description d;
    // An emptied file splits into a single line, so it counts as no description: pid 0 and no
    // holder.
    if (lines.size() >= 2) {
        d.pid = lines[0].trimmed().toLongLong();
        d.holder = lines[1].trimmed();
    }
    return d;
}

// The process that holds an flock() on the file (0 when the system does not tell).
qint64 flockHolder(const struct stat& file) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131 0 EOF": major and minor in hex, the inode.
    const QString id = QStringLiteral("%1:%2:%3")
                           .arg(major(file.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(minor(file.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(static_cast<qulonglong>(file.st_ino));
    // Read whole: a file of /proc claims to be empty, so atEnd() holds from the start.
    const QStringList lines = QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // In the sample line, fields 1, 3 and 5 are FLOCK, WRITE and 08:02:131, and field 4 is the
        // pid 1234.
        if (fields.size() >= 6 && fields[1] == QLatin1String("FLOCK") &&
            fields[3] == QLatin1String("WRITE") &&
            fields[5].compare(id, Qt::CaseInsensitive) == 0) {
            return fields[4].toLongLong();
        }
    }
    return 0;
}

QString processName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return QStringLiteral("a process");
    }
    const QString name = QString::fromUtf8(comm.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("a process") : name;
}

QString currentHolder(const QString& descriptionPath, const struct stat& file) {
    const Description described = readDescription(descriptionPath);
    const qint64 pid = flockHolder(file);
    // The description counts only if its pid is the lock holder's, or if the system names no
    // holder. With 12 left in the file while 1234 holds the lock, process 1234 is named instead.
    if (!described.holder.isEmpty() && (pid == 0 || described.pid == pid)) {
        return described.holder;
    }
    if (pid != 0) {
        return QStringLiteral("%1 (process %2)").arg(processName(pid)).arg(pid);
    }
    return QStringLiteral("another process");
}

} // namespace

DatabaseLock::DatabaseLock(int databaseFd, int descriptionFd, QString key)
    : m_databaseFd(databaseFd)
    , m_descriptionFd(descriptionFd)
    , m_key(std::move(key)) {}

DatabaseLock::~DatabaseLock() {
    // Emptied while the lock is still held; after the database's descriptor is closed, this could
    // wipe the next holder's description.
    if (m_descriptionFd >= 0) {
        if (ftruncate(m_descriptionFd, 0) != 0) {
            // Only the description stays behind; the lock ends with the database's descriptor.
        }
        close(m_descriptionFd);
    }
    close(m_databaseFd);
}

QString DatabaseLock::lockFilePath(const QString& databasePath) {
    const QFileInfo info(databasePath);
    // Empty when the file does not exist, hence the fallback to the absolute path. A symbolic link
    // to /data/a.db gives /data/a.db.lock.
    const QString resolved = info.canonicalFilePath();
    return (resolved.isEmpty() ? info.absoluteFilePath() : resolved) + QStringLiteral(".lock");
}

std::shared_ptr<DatabaseLock> DatabaseLock::acquire(const QString& databasePath,
                                                    const QString& holder) {
    // Held to the end, so that two threads cannot both miss the table entry; the second would then
    // be refused by its own process's lock.
    QMutexLocker locker(&g_mutex);
    if (!ensurePrivateFile(databasePath)) {
        throw AppError(QStringLiteral("The database %1 cannot be created.").arg(databasePath));
    }
    // Close-on-exec keeps a program started from here from inheriting the descriptor and holding
    // the lock on.
    const int fd = open(QFile::encodeName(databasePath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat file = {};
    if (fd < 0 || fstat(fd, &file) != 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        throw AppError(QStringLiteral("The database %1 cannot be opened: %2.")
                           .arg(databasePath, errorText(error)));
    }
    const QString key = QStringLiteral("%1:%2")
                            .arg(static_cast<qulonglong>(file.st_dev))
                            .arg(static_cast<qulonglong>(file.st_ino));
    // An flock() belongs to the opening it was taken on, so closing this second descriptor leaves
    // the held lock alone. The first holder's description stays as it is.
    if (std::shared_ptr<DatabaseLock> held = g_held.value(key).lock()) {
        close(fd);
        return held;
    }
    const QString descriptionPath = lockFilePath(databasePath);
    // Does not wait: a lock held elsewhere is refused at once with EWOULDBLOCK.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            throw AppError(
                QStringLiteral("The database %1 is in use by %2. Stop it first: a database has "
                               "one writer at a time.")
                    .arg(databasePath, currentHolder(descriptionPath, file)));
        }
        throw AppError(QStringLiteral("The database %1 cannot be locked: %2.")
                           .arg(databasePath, errorText(error)));
    }
    // A failure from here on costs only the description, and acquire() still succeeds.
    int descriptionFd = -1;
    if (ensurePrivateFile(descriptionPath)) {
        descriptionFd = open(QFile::encodeName(descriptionPath).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    std::shared_ptr<DatabaseLock> lock(new DatabaseLock(fd, descriptionFd, key));
    lock->describe(holder);
    // Also replaces an expired entry left by an earlier lock on the same file.
    g_held.insert(key, lock);
    return lock;
}

void DatabaseLock::describe(const QString& holder) {
    if (m_descriptionFd < 0) {
        return;
    }
    const QByteArray text =
        QByteArray::number(QCoreApplication::applicationPid()) + '\n' + holder.toUtf8() + '\n';
    // Truncated first, so that a shorter text leaves no tail of the old one; pwrite() at offset 0
    // ignores the file position, so repeated calls start at the beginning.
    if (ftruncate(m_descriptionFd, 0) != 0 ||
        pwrite(m_descriptionFd, text.constData(), static_cast<size_t>(text.size()), 0) !=
            text.size()) {
        // Only the description is missing; the lock itself is held.
    }
}

} // namespace velmora
