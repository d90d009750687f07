// velmora-server and velmora-admin on PostgreSQL: one writer per database, the operator's
// commands on a server's database, and the README's set-up from an empty cluster.

#include "platform/common/app_error.h"
#include "platform/testing/test_support.h"
#include "server/pg_connection.h"
#include "server/postgres_lock.h"
#include "server/server.h"
#include "server/testing/postgres_database.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace velmora::server {
namespace {

using testing::connectClient;
using testing::InProcessServer;
using testing::TemporaryPostgresDatabase;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// exitCode is -1 when there is no real exit code: the program did not start, ran past the time
// limit or crashed.
struct ProgramRun {
    int exitCode = -1;
    QString output; // standard output and error
};

ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment,
                      const QString& workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    process.start(program, arguments);
    // waitForFinished() is false both after 60 seconds and when the program never started. The
    // second wait lets the killed process end before its output so far is read.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAll())};
    }
    // exitCode() means nothing after a crash; -1 cannot pass for the exit codes 0 and 1 that the
    // tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

const QString kAdmin = QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora-admin");

// PgConnection can be neither copied nor moved; this return works because C++17 builds the object
// directly in the caller's variable. A failed statement throws std::runtime_error and so ends the
// test.
PgConnection connectTo(const QString& connectionString) {
    return PgConnection(connectionString, [](const QString& message, const QString&) {
        throw std::runtime_error(message.toStdString());
    });
}

class PostgresServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp() keeps the test body from running, so connectionString() does not
        // meet a null m_database.
        if (!TemporaryPostgresDatabase::configured()) {
            GTEST_SKIP() << "VELMORA_TEST_POSTGRES is not set";
        }
        m_database = std::make_unique<TemporaryPostgresDatabase>();
    }

    QString connectionString() const { return m_database->connectionString(); }

    std::unique_ptr<TemporaryPostgresDatabase> m_database;
};

// A second server (or velmora-admin) on a served database is refused and told who serves it;
// another database is not held back.
TEST_F(PostgresServerTest, ASecondWriterIsRefusedNamingTheServerThatHoldsTheDatabase) {
    ServerOptions options;
    options.postgres = connectionString();
    InProcessServer first(options);
    // Left without its closing parenthesis, this is the start of the description expected once the
    // server knows its address. The in-process server shares the test's process id.
    const QString holder = QStringLiteral("velmora-server (process %1, listening on %2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(first.url().toString());

    Server second(options);
    try {
        second.start();
        ADD_FAILURE() << "a second server started on a served database";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains("is in use by " + holder))
            << error.message().toStdString();
    }
    // A separate process meets the same lock. Exit code 1 is a refusal the program reported
    // itself; a crash or a timeout would show as -1.
    const ProgramRun admin = runProgram(kAdmin, {"init", "--postgres", connectionString()},
                                        QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(admin.exitCode, 1) << admin.output.toStdString();
    EXPECT_TRUE(admin.output.contains(holder)) << admin.output.toStdString();

    // The lock key is the same in both databases, but advisory locks are scoped per database, so
    // here it is free.
    TemporaryPostgresDatabase otherDatabase;
    ServerOptions other;
    other.postgres = otherDatabase.connectionString();
    Server elsewhere(other);
    EXPECT_NO_THROW(elsewhere.start());
    elsewhere.stop();
}

// The lock ends with its session: a server whose lock session was ended takes the lock again,
// and stops serving when another writer took it meanwhile.
TEST_F(PostgresServerTest, AServerWhoseLockSessionEndsTakesItAgainOrStops) {
    ServerOptions options;
    options.postgres = connectionString();
    options.lockCheckInterval = std::chrono::milliseconds(50);
    InProcessServer server(options);
    bool failed = false;
    QObject::connect(&server.server(), &Server::failed, [&] { failed = true; });

    PgConnection watcher = connectTo(connectionString());
    // Finds the session by its application_name, which PostgresLock::describe() sets; connectTo()
    // sets no such name, so the watcher is not aimed at. count(*) gives the number of sessions
    // matched, not of successful terminations.
    auto endLockSession = [&] {
        const PgConnection::Result r =
            watcher.exec("SELECT count(*)::int8 FROM (SELECT pg_terminate_backend(pid) FROM "
                         "pg_stat_activity WHERE datname = current_database() AND "
                         "application_name LIKE 'velmora-server%') AS ended");
        return r.integer(0, 0);
    };
    // The session holding the server's lock (0: none). A terminated session can linger in
    // pg_locks for a moment, so a lock taken again is told apart by its session.
    auto lockHolder = [&] {
        // max() over no rows is NULL, hence coalesce. The cast matters: pid is a 4-byte int4,
        // which integer() would read as 0, and 0 means here that nobody holds the lock.
        const PgConnection::Result r = watcher.exec(
            "SELECT coalesce(max(a.pid), 0)::int8 FROM pg_locks l JOIN pg_stat_activity a "
            "ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.granted AND "
            "a.datname = current_database() AND a.application_name LIKE 'velmora-server%'");
        return r.integer(0, 0);
    };
    const qint64 first = lockHolder();
    ASSERT_NE(first, 0);
    ASSERT_EQ(endLockSession(), 1);
    EXPECT_TRUE(waitUntil(
        [&] {
            const qint64 holder = lockHolder();
            // Say first is 4211: 0 means the lock is free, 4211 is the old session still fading
            // out, and another pid is the server's new session.
            return holder != 0 && holder != first;
        },
        10000));
    EXPECT_FALSE(failed);

    // Ended again, and taken by another writer before the server looks (the server may be
    // quicker: then its new session is ended and the writer tries again).
    std::unique_ptr<PostgresLock> intruder;
    // At most 50 rounds of 100 tries with 2 ms pauses, about 10 seconds of pauses in all. Each
    // round first ends the server's current lock session, since a server that won the race would
    // otherwise hold the lock through all 100 tries.
    for (int attempt = 0; attempt < 50 && !intruder && !failed; ++attempt) {
        endLockSession();
        for (int tries = 0; tries < 100 && !intruder; ++tries) {
            try {
                intruder = PostgresLock::acquire(connectionString(),
                                                 QStringLiteral("velmora-admin (elsewhere)"));
            } catch (const PostgresLockHeld&) {
                QThread::msleep(2);
            }
        }
    }
    ASSERT_TRUE(intruder);
    // intruder lives until the test returns, so the server cannot get the lock back while this
    // waits for it to give up.
    EXPECT_TRUE(waitUntil([&] { return failed; }, 10000));
    EXPECT_TRUE(server.server().url().isEmpty()) << "it still serves";
}

// Every velmora-admin command works on a server's PostgreSQL database; the super admin it
// makes signs in on the server started afterwards. The connection string (with its password)
// is never printed.
TEST_F(PostgresServerTest, VelmoraAdminCommandsWorkOnTheServersDatabase) {
    // Appending like this needs a connection string in keyword=value form. The value doubles as a
    // marker to search the output for.
    const QString connection = connectionString() + QStringLiteral(" password=Never-Printed-9");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELMORA_ADMIN_PASSWORD", "Root-Pass-1");
    struct Step {
        QStringList arguments;
        const char* says;
        const char* password = nullptr; // VELMORA_ADMIN_PASSWORD for this step
    };
    // Order matters: the account is made before it is changed, and it is enabled again after being
    // disabled so that it can sign in below.
    const Step steps[] = {
        {{"init"}, "The database is ready: PostgreSQL database"},
        {{"create-superadmin", "--email", "root@example.com"}, "Created the super admin"},
        {{"reset-password", "--email", "root@example.com"}, "Changed the password", "Root-Pass-2"},
        {{"disable-account", "--email", "root@example.com"}, "Disabled the account"},
        {{"enable-account", "--email", "root@example.com"}, "Enabled the account"},
        {{"seed-demo"}, "Created the demo restaurant"},
    };
    QString demo;
    for (const Step& step : steps) {
        QProcessEnvironment env = environment;
        if (step.password) {
            env.insert("VELMORA_ADMIN_PASSWORD", step.password);
        }
        const ProgramRun run =
            runProgram(kAdmin, step.arguments + QStringList{"--postgres", connection}, env);
        const std::string name = step.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(step.says)) << name << ": " << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("Never-Printed-9")) << name;
        demo += run.output;
    }
    const QRegularExpressionMatch adminPassword =
        QRegularExpression(QStringLiteral("admin@demo\\.velmora\\.example  password: (\\S+)"))
            .match(demo);
    ASSERT_TRUE(adminPassword.hasMatch()) << demo.toStdString();

    // Started after the commands, because the server and velmora-admin take the same lock and
    // would refuse each other.
    ServerOptions options;
    options.postgres = connectionString();
    InProcessServer server(options);
    // Uses the password set by reset-password, so this sign-in shows that the reset and the
    // enabling both took effect.
    auto root = connectClient(server.url(), "root@example.com", "Root-Pass-2");
    const QString uid = root.auth->currentUser()->uid;
    EXPECT_EQ(runTask(root.db().doc("users/" + uid).get()).get("role"),
              docstore::Value("SuperAdmin"));
    auto demoAdmin =
        connectClient(server.url(), "admin@demo.velmora.example", adminPassword.captured(1));
    EXPECT_TRUE(runTask(demoAdmin.db().doc("restaurants/demo-restaurant").get()).exists());
}

// A PostgreSQL cluster of the test's own, from initdb, reached through a socket in its folder.
class PrivateCluster {
public:
    static QString binaries() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }

    // Empty when it is up; else why not.
    QString start() {
        // A reason returned from here makes the test skip, so a machine without the server
        // programs does not fail it.
        if (!QFileInfo::exists(binaries() + "/initdb")) {
            return QStringLiteral("PostgreSQL 15's server programs are not installed");
        }
        if (!m_dir.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        if (::geteuid() == 0) {
            // initdb refuses to run as root: the cluster belongs to postgres.
            const passwd* postgres = ::getpwnam("postgres");
            if (!postgres) {
                return QStringLiteral("there is no postgres user to run initdb as");
            }
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther |
                                                    QFile::ExeOther);
            // The folder is still empty, so changing its own owner is enough: initdb creates the
            // rest as postgres.
            if (::chown(QFile::encodeName(m_dir.path()).constData(), postgres->pw_uid,
                        postgres->pw_gid) != 0) {
                return QStringLiteral("the cluster's folder cannot be given to postgres");
            }
            m_runAs = {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
        }
        // trust lets local connections in without a password, which is why the test sets PGUSER
        // but no password. --no-sync skips flushing to disk for data that is thrown away.
        const ProgramRun init = run("initdb", {"-D", dataPath(), "-U", "postgres", "-A", "trust",
                                               "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"});
        if (init.exitCode != 0) {
            return QStringLiteral("initdb failed: ") + init.output;
        }
        // -w waits until the cluster accepts connections, so commands can follow at once. With
        // listen_addresses empty there is no TCP port to clash with another cluster; -k places the
        // socket in this folder. The -o text is split at spaces, so the folder's path must have
        // none.
        const ProgramRun up =
            run("pg_ctl", {"-D", dataPath(), "-l", m_dir.filePath("log"), "-w", "-o",
                           "-k " + m_dir.path() + " -c listen_addresses= -c fsync=off", "start"});
        if (up.exitCode != 0) {
            return QStringLiteral("the cluster did not start: ") + up.output;
        }
        m_started = true;
        return {};
    }

    ~PrivateCluster() {
        // The destructor body runs before m_dir is destroyed, so the cluster is stopped before its
        // folder is removed. immediate skips the orderly shutdown, as nothing here is kept.
        if (m_started) {
            run("pg_ctl", {"-D", dataPath(), "-m", "immediate", "stop"});
        }
    }

    QString socketFolder() const { return m_dir.path(); }

private:
    QString dataPath() const { return m_dir.filePath("data"); }

    ProgramRun run(const QString& program, const QStringList& arguments) {
        if (m_runAs.isEmpty()) {
            return runProgram(binaries() + "/" + program, arguments,
                              QProcessEnvironment::systemEnvironment());
        }
        return runProgram(QStringLiteral("runuser"),
                          m_runAs + QStringList{binaries() + "/" + program} + arguments,
                          QProcessEnvironment::systemEnvironment());
    }

    QTemporaryDir m_dir;
    QStringList m_runAs;
    bool m_started = false;
};

// The shell block under the README's "On PostgreSQL", line by line.
QStringList readmePostgresSetup() {
    QFile readme(QStringLiteral(VELMORA_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("\n### On PostgreSQL\n"));
    if (section < 0) {
        return {};
    }
    const qsizetype begin = text.indexOf(QStringLiteral("```sh\n"), section);
    // The opening fence with its newline is 6 characters. With begin at 100 and end at 150, the
    // block is the 44 characters from 106. A missing opening fence gives begin -1; the search from
    // 5 is then harmless, as the check below returns an empty list.
    const qsizetype end = text.indexOf(QStringLiteral("\n```"), begin + 6);
    if (begin < 0 || end < 0) {
        return {};
    }
    return text.mid(begin + 6, end - begin - 6).split(QLatin1Char('\n'));
}

// The README's PostgreSQL set-up, as it stands, from an empty cluster to a signed-in super
// admin: its commands run in a folder where build/ is this build.
TEST(PostgresSetup, TheReadmesStepsLeadFromAnEmptyClusterToASignedInSuperAdmin) {
    const QStringList lines = readmePostgresSetup();
    ASSERT_FALSE(lines.isEmpty()) << "README.md has no \"On PostgreSQL\" shell block";
    PrivateCluster cluster;
    if (const QString why = cluster.start(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    QTemporaryDir work;
    // The README's commands use relative paths such as build/bin/velmora-server; the link makes
    // them work in this folder.
    ASSERT_TRUE(QFile::link(QStringLiteral(VELMORA_BINARY_DIR), work.filePath("build")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A PGHOST that is a folder makes libpq use the socket in it, and PGPORT then only picks the
    // socket's file name. PGDATABASE is removed so that a value from outside cannot stand in for a
    // name the README leaves out.
    environment.insert("PGHOST", cluster.socketFolder());
    environment.insert("PGPORT", "5432");
    environment.insert("PGUSER", "postgres"); // the superuser, for the steps done as it
    environment.insert("PATH", PrivateCluster::binaries() + ":" + environment.value("PATH"));
    environment.remove("PGDATABASE");
    const QString password = QStringLiteral("Readme-Root-1");

    // Declared after cluster, so an early return from a failed ASSERT kills the server before the
    // cluster stops.
    QProcess server;
    QUrl url;
    int commands = 0;
    // Each command gets its own bash: a cd, an export or a line continued with a backslash does
    // not carry over to the next line, which the README's block has to respect.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        ++commands;
        line.replace(QStringLiteral("VELMORA_ADMIN_PASSWORD=..."),
                     QStringLiteral("VELMORA_ADMIN_PASSWORD=") + password);
        // Only a line beginning with this path is kept running. Other lines go to runProgram(),
        // which would kill a server after 60 seconds and so fail the test.
        if (line.startsWith(QLatin1String("build/bin/velmora-server "))) {
            // The server keeps running: any free port, and its address from what it prints.
            line.replace(QRegularExpression(QStringLiteral("--port \\d+")),
                         QStringLiteral("--port 0"));
            server.setProcessEnvironment(environment);
            server.setWorkingDirectory(work.path());
            // exec replaces bash with the server, so terminate() below reaches the server itself
            // and not a shell around it.
            server.start(QStringLiteral("bash"), {"-c", "exec " + line});
            ASSERT_TRUE(server.waitForStarted(10000));
            // Ending the wait on exit too avoids the full 20 seconds for a server that died; the
            // match below then fails and shows its error output.
            ASSERT_TRUE(waitUntil(
                [&] { return server.canReadLine() || server.state() != QProcess::Running; },
                20000));
            const QString printed = QString::fromUtf8(server.readLine());
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("listening on (\\S+)")).match(printed);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString() << ": " << printed.toStdString()
                                      << server.readAllStandardError().toStdString();
            url = QUrl(m.captured(1));
            continue;
        }
        const ProgramRun run =
            runProgram(QStringLiteral("bash"), {"-c", line}, environment, work.path());
        ASSERT_EQ(run.exitCode, 0) << line.toStdString() << ": " << run.output.toStdString();
    }
    ASSERT_GE(commands, 3);
    ASSERT_TRUE(url.isValid()) << "the README's steps start no server";
    auto root = connectClient(url, "root@example.com", password);
    ASSERT_TRUE(root.auth->currentUser());
    const QString uid = root.auth->currentUser()->uid;
    EXPECT_EQ(runTask(root.db().doc("users/" + uid).get()).get("role"),
              docstore::Value("SuperAdmin"));
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
}

} // namespace
} // namespace velmora::server
