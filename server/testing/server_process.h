#pragma once

#include "platform/docstore/value.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmora::server::testing {

// The velmora-server program as a child process on a loopback port.
class ServerProcess {
public:
    explicit ServerProcess(QString databasePath, QString logPath);
    ~ServerProcess();

    // Starts it (port 0: a free one) and waits until it prints where it listens.
    bool start(quint16 port = 0, const QStringList& extraArguments = {});
    void kill();      // SIGKILL, as a crash would
    bool terminate(); // SIGTERM; true when it ended cleanly in time
    QUrl url() const { return m_url; }
    quint16 port() const { return static_cast<quint16>(m_url.port()); }
    QProcess& process() { return *m_process; }

    static QString programPath();

private:
    QString m_databasePath;
    QString m_logPath;
    std::unique_ptr<QProcess> m_process;
    QUrl m_url;
};

// velmora-admin run to its end with VELMORA_ADMIN_PASSWORD set to `password`: its exit code
// (-1 when it crashed or did not end within 30 s) and what it wrote to standard error.
struct AdminRun {
    int exitCode = -1;
    QString errors;
};
AdminRun runVelmoraAdmin(const QStringList& arguments, const QString& password);

// velmora_remote_peer as a child process: a second device.
class PeerProcess {
public:
    PeerProcess(const QUrl& url, const QString& email, const QString& password,
                const QStringList& command);
    ~PeerProcess();

    // Waits (bounded) for an output line that satisfies the predicate.
    bool waitForLine(const std::function<bool(const QString&)>& predicate, int timeoutMs);
    const QStringList& lines() const { return m_lines; }
    qint64 processId() const { return m_process->processId(); }

private:
    void readLines();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

// The accounts and documents of a small deployment: restaurants A and B, an admin and a staff
// member of A, a staff member of B and a super admin. Every password is kPassword.
struct SeededDeployment {
    static constexpr auto kPassword = "Seeded-Pass-1";
    static constexpr auto kAdminA = "admin.a@example.com";
    static constexpr auto kStaffA = "staff.a@example.com";
    static constexpr auto kStaffB = "staff.b@example.com";
    static constexpr auto kRoot = "root@example.com";

    QString adminA;
    QString staffA;
    QString staffB;
    QString root;

    // Writes them into the SQLite file (before the server opens it).
    static SeededDeployment seed(const QString& databasePath);
};

} // namespace velmora::server::testing
