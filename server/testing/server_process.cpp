/*
 * Runs the server, the admin tool and the peer program as child processes and prepares the SQLite
 * file a server is started on. Seeding comes first, then ServerProcess::start(), which learns the
 * server's URL from its standard output; a PeerProcess is given that URL on its command line. The
 * waits for the children have time limits, so a hanging program fails a test instead of blocking
 * it. Destructors kill children that still run.
 */
#include "server/testing/server_process.h"

#include "platform/auth/local_auth.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <csignal>

namespace velmora::server::testing {

using velmora::testing::runTask;

AdminRun runVelmoraAdmin(const QStringList& arguments, const QString& password) {
    QProcess admin;
    // The child inherits the test's whole environment, so settings such as library paths still
    // reach it, with the password added on top.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_ADMIN_PASSWORD"), password);
    admin.setProcessEnvironment(environment);
    admin.start(QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora-admin"), arguments);
    AdminRun run;
    // An exit code means nothing after a crash, so it is read after a normal exit and otherwise
    // stays at its initial value. A child that outlasts the wait is killed by QProcess's
    // destructor when this function returns.
    if (admin.waitForFinished(30000) && admin.exitStatus() == QProcess::NormalExit) {
        run.exitCode = admin.exitCode();
    }
    run.errors = QString::fromUtf8(admin.readAllStandardError());
    return run;
}

ServerProcess::ServerProcess(QString databasePath, QString logPath)
    : m_databasePath(std::move(databasePath))
    , m_logPath(std::move(logPath)) {}

ServerProcess::~ServerProcess() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString ServerProcess::programPath() {
    return QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora-server");
}

bool ServerProcess::start(quint16 port, const QStringList& extraArguments) {
    // Each start gets a new QProcess, so an object can be started again after kill() or
    // terminate(). The log is opened for appending, which keeps the output of the earlier runs.
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(m_logPath, QIODevice::Append);
    QStringList args{QStringLiteral("--db"), m_databasePath, QStringLiteral("--port"),
                     QString::number(port)};
    args += extraArguments;
    m_process->start(programPath(), args);
    if (!m_process->waitForStarted(10000)) {
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    // Output is collected across reads, so words split between two reads still match.
    QByteArray output;
    QDeadlineTimer deadline(15000);
    // The wait goes in slices of 100 ms, so a child that exits early, for example because its port
    // is taken, ends the loop soon instead of using up the 15 s.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        output += m_process->readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_url = QUrl(match.captured(1));
            return true;
        }
    }
    // A child that runs but never printed the line is left running here; the destructor ends it.
    return false;
}

void ServerProcess::kill() {
    if (m_process) {
        ::kill(static_cast<pid_t>(m_process->processId()), SIGKILL);
        // Waiting lets the system release the process's port and files before a test starts the
        // next server on them.
        m_process->waitForFinished(5000);
    }
}

bool ServerProcess::terminate() {
    if (!m_process) {
        return false;
    }
    m_process->terminate();
    // The server has to catch SIGTERM and exit with 0 by itself: a process ended by the signal's
    // default action counts as a crash for QProcess, and the result is then false.
    return m_process->waitForFinished(10000) && m_process->exitStatus() == QProcess::NormalExit &&
           m_process->exitCode() == 0;
}

PeerProcess::PeerProcess(const QUrl& url, const QString& email, const QString& password,
                         const QStringList& command)
    : m_process(std::make_unique<QProcess>()) {
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // Connected before start(), so early output is not missed. The process is also the context
    // object, so the connection ends together with it.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [this] { readLines(); });
    m_process->start(QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora_remote_peer"),
                     QStringList{url.toString(), email, password} + command);
}

PeerProcess::~PeerProcess() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

// Moves complete lines from the buffer to m_lines and keeps the unfinished rest: "a\nb" gives the
// line "a" and leaves "b" for the next read. Cutting the bytes before decoding them keeps a UTF-8
// character split between two reads whole.
void PeerProcess::readLines() {
    m_buffer += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_buffer.left(end)));
        m_buffer.remove(0, end + 1);
    }
}

// The predicate sees the lines from the start of the process, so one printed before the call
// counts too. Lines are not used up: waiting twice with the same predicate is met by the same
// line.
bool PeerProcess::waitForLine(const std::function<bool(const QString&)>& predicate, int timeoutMs) {
    return velmora::testing::waitUntil(
        [&] {
            readLines();
            return std::any_of(m_lines.begin(), m_lines.end(), predicate);
        },
        timeoutMs);
}

SeededDeployment SeededDeployment::seed(const QString& databasePath) {
    using docstore::Map;
    SeededDeployment d;
    {
        // The scope ends LocalAuth before the store opens the same file. The accounts have to
        // exist first, because their ids become the names of the users documents below.
        auth::LocalAuthOptions options;
        options.databasePath = databasePath;
        auth::LocalAuth accounts(options);
        const QString password = QString::fromLatin1(kPassword);
        d.adminA = runTask(accounts.createAccount(QString::fromLatin1(kAdminA), password));
        d.staffA = runTask(accounts.createAccount(QString::fromLatin1(kStaffA), password));
        d.staffB = runTask(accounts.createAccount(QString::fromLatin1(kStaffB), password));
        d.root = runTask(accounts.createAccount(QString::fromLatin1(kRoot), password));
    }
    auto store = docstore::LocalStore::open(databasePath);
    auto set = [&](const QString& path, const Map& fields) {
        docstore::Write w;
        w.path = docstore::ResourcePath::parse(path);
        w.data = fields;
        store->commitNow({w});
    };
    set(QStringLiteral("restaurants/A"), Map{{"name", "Alpha"}, {"status", "active"}});
    set(QStringLiteral("restaurants/B"), Map{{"name", "Beta"}, {"status", "active"}});
    set(QStringLiteral("restaurants/B/tables/t1"), Map{{"name", "Table 1"}});
    set(QStringLiteral("users/") + d.adminA, Map{{"role", "Admin"},
                                                 {"restaurantId", "A"},
                                                 {"restaurantRoles", Map{{"A", "Admin"}}},
                                                 {"active", true},
                                                 {"email", kAdminA}});
    set(QStringLiteral("users/") + d.staffA,
        Map{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}, {"email", kStaffA}});
    set(QStringLiteral("users/") + d.staffB,
        Map{{"role", "Staff"}, {"restaurantId", "B"}, {"active", true}, {"email", kStaffB}});
    set(QStringLiteral("users/") + d.root, Map{{"role", "SuperAdmin"}, {"email", kRoot}});
    return d;
}

} // namespace velmora::server::testing
