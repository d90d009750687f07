// velmora-server as its own process with devices on 127.0.0.1: live updates across devices,
// the access rules seen from a device, and a crash in the middle of commits.

#include "platform/docstore/docstore.h"
#include "platform/remote/wire_codec.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::QuerySnapshot;
using docstore::StoreError;
using docstore::StoreErrorCode;
using testing::connectClient;
using testing::PeerProcess;
using testing::SeededDeployment;
using testing::ServerProcess;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// The seeded accounts used in these tests share this one password.
const QString kPassword = QString::fromLatin1(SeededDeployment::kPassword);

// Gives each test its own directory, seeded database and server process. Seeding comes before the
// start because a running server holds the database's lock and would refuse a second writer.
class ServerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp() keeps the test body from running, so the tests can rely on a
        // started server.
        ASSERT_TRUE(m_dir.isValid());
        m_deployment = SeededDeployment::seed(databasePath());
        m_server = std::make_unique<ServerProcess>(databasePath(), m_dir.filePath("server.log"));
        ASSERT_TRUE(m_server->start()) << "velmora-server did not start";
    }

    QString databasePath() const { return m_dir.filePath("server.db"); }

    // Gives the code of the StoreError the action throws. Without one it records a failure itself;
    // the value returned then only satisfies the compiler and does not match the permissionDenied
    // the callers expect. Exceptions of other types pass through to the test.
    StoreErrorCode codeOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const StoreError& e) {
            return e.code();
        }
        ADD_FAILURE() << "expected a StoreError";
        return StoreErrorCode::internal;
    }

    // Declared first and so destroyed last: the server process object goes before the directory
    // holding its database and log.
    QTemporaryDir m_dir;
    SeededDeployment m_deployment;
    std::unique_ptr<ServerProcess> m_server;
};

// Keeps what a live query delivers, in order of arrival. The registration is declared last and so
// destroyed first, before the lists its callbacks write to.
struct Recorder {
    QList<QuerySnapshot> snapshots;
    QList<StoreError> errors;
    docstore::ListenerRegistration registration;

    // Looks at the newest snapshot only. An empty result can mean no snapshot yet or a snapshot
    // without documents; tests that must tell them apart check snapshots.size().
    QStringList lastIds() const {
        QStringList ids;
        if (!snapshots.isEmpty()) {
            for (const auto& d : snapshots.last().docs()) {
                ids.append(d.id());
            }
        }
        return ids;
    }
};

// The callbacks hold a reference to the recorder, so it must stay in place and outlive the
// registration.
void listen(Recorder& recorder, const docstore::Query& query) {
    recorder.registration =
        query.snapshots([&](const QuerySnapshot& s) { recorder.snapshots.append(s); },
                        [&](const StoreError& e) { recorder.errors.append(e); });
}

// One database, one writer: a second server, or velmora-admin, on the database of a running
// server refuses to start and names the server that holds it, whatever name it is given
// (a symbolic or hard link), and also once the description beside it is deleted.
TEST_F(ServerProcessTest, ASecondWriterOfTheDatabaseIsRefusedWithTheRunningServersName) {
    // The bracket is left open because the server's description goes on with either ")" or its
    // address after the process id; this start matches both.
    const QString holder =
        QStringLiteral("velmora-server (process %1").arg(m_server->process().processId());
    const QString symlink = m_dir.filePath("symlink.db");
    const QString hardLink = m_dir.filePath("hardlink.db");
    ASSERT_TRUE(QFile::link(databasePath(), symlink));
    // QFile::link() makes a symbolic link here, so the hard link needs the system call. It is a
    // second name for the same file, and resolving its path does not lead back to the first name.
    ASSERT_EQ(::link(QFile::encodeName(databasePath()).constData(),
                     QFile::encodeName(hardLink).constData()),
              0);
    struct Case {
        QString program;
        QStringList arguments;
        bool namesTheAddress; // the description beside the database names it
        // Removes the description before this case runs. It stays removed for the cases after it.
        bool deleteDescription = false;
    };
    const QString admin = QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora-admin");
    const QString server = ServerProcess::programPath();
    // The order matters: the row that deletes the description comes next to last, so the rows
    // above still find it and the last one does not. The servers ask for port 0, so they cannot
    // fail over a port in use and the lock has to be what stops them.
    const Case cases[] = {
        {server, {"--db", databasePath(), "--port", "0"}, true},
        {admin, {"init", "--db", databasePath()}, true},
        {admin, {"seed-demo", "--db", databasePath()}, true},
        {server, {"--db", symlink, "--port", "0"}, true},
        {admin, {"init", "--db", symlink}, true},
        {server, {"--db", hardLink, "--port", "0"}, false},
        {admin, {"create-superadmin", "--email", "x@example.com", "--db", hardLink}, false},
        {server, {"--db", databasePath(), "--port", "0"}, false, true},
        {admin, {"seed-demo", "--db", databasePath()}, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        if (c.deleteDescription) {
            ASSERT_TRUE(QFile::remove(databasePath() + ".lock")) << name;
        }
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Supplies a password to the admin program, so that a missing one cannot be the reason it
        // fails.
        environment.insert("VELMORA_ADMIN_PASSWORD", "Second-Writer-1");
        second.setProcessEnvironment(environment);
        second.start(c.program, c.arguments);
        // A second server that was wrongly let in would keep running, so the time limit is part of
        // the check.
        ASSERT_TRUE(second.waitForFinished(20000)) << name;
        // Both channels are joined, as it does not matter to the test which one carries the
        // message.
        const QString output =
            QString::fromUtf8(second.readAllStandardError() + second.readAllStandardOutput());
        EXPECT_NE(second.exitCode(), 0) << name << ": " << output.toStdString();
        // A non-zero exit code could have other causes; the name and process id of the running
        // server show that its lock was the reason.
        EXPECT_TRUE(output.contains(holder)) << name << ": " << output.toStdString();
        if (c.namesTheAddress) {
            EXPECT_TRUE(output.contains(m_server->url().toString()))
                << name << ": " << output.toStdString();
        }
    }
    // A refused start through the hard link must not leave a description of its own beside that
    // name.
    EXPECT_FALSE(QFileInfo::exists(hardLink + ".lock"));
    // Once the server is stopped the database is free again.
    ASSERT_TRUE(m_server->terminate());
    // The database is already seeded, so this also shows that init accepts an existing one once
    // the lock is gone.
    QProcess init;
    init.start(admin, {"init", "--db", databasePath()});
    ASSERT_TRUE(init.waitForFinished(20000));
    EXPECT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
}

TEST_F(ServerProcessTest, CommitOnOneDeviceReachesAnothersLiveQuery) {
    auto staff = connectClient(m_server->url(), SeededDeployment::kStaffA, kPassword);
    Recorder tables;
    listen(tables, staff.db().collection("restaurants/A/tables"));
    // Waits for the first, empty snapshot before anything is written. Otherwise t9 could already
    // be in it, and the test would pass without any live update.
    ASSERT_TRUE(waitUntil([&] { return tables.snapshots.size() == 1; }, 10000));
    EXPECT_TRUE(tables.snapshots[0].empty());

    // The write comes from another process with its own connection, so the listener here can learn
    // of it only through the server.
    PeerProcess admin(m_server->url(), SeededDeployment::kAdminA, kPassword,
                      {"write", "restaurants/A/tables/t9"});
    ASSERT_TRUE(admin.waitForLine([](const QString& l) { return l == "acked"; }, 20000))
        << admin.lines().join('\n').toStdString();
    // Compares the whole list, so a stray second document would keep the wait from ending.
    ASSERT_TRUE(waitUntil([&] { return tables.lastIds() == QStringList{"t9"}; }, 10000));
    const auto& last = tables.snapshots.last();
    EXPECT_EQ(last.docs().first().get("writer"), docstore::Value("peer"));
    EXPECT_FALSE(last.metadata().hasPendingWrites);
    EXPECT_TRUE(tables.errors.isEmpty());
}

TEST_F(ServerProcessTest, StaffOfOneRestaurantIsKeptOutOfAnother) {
    auto staff = connectClient(m_server->url(), SeededDeployment::kStaffA, kPassword);
    auto db = staff.db();
    const Map order{{"name", "Table 2"}};
    // A read, a write and a query are tried one by one, as each is a separate request to the
    // server.
    EXPECT_EQ(codeOf([&] { runTask(db.doc("restaurants/B/tables/t1").get()); }),
              StoreErrorCode::permissionDenied);
    EXPECT_EQ(codeOf([&] { runTask(db.doc("restaurants/B/tables/t2").set(order)); }),
              StoreErrorCode::permissionDenied);
    EXPECT_EQ(codeOf([&] { runTask(db.collection("restaurants/B/tables").get()); }),
              StoreErrorCode::permissionDenied);
    // This and the next request stay within the staff member's own restaurant: here it is the role
    // that is refused, not the place.
    const Map promotion{{"role", "Admin"}};
    EXPECT_EQ(codeOf([&] { runTask(db.doc("users/" + m_deployment.staffA).update(promotion)); }),
              StoreErrorCode::permissionDenied);
    const Map tax{{"cgstPercentage", 9}};
    EXPECT_EQ(codeOf([&] { runTask(db.doc("restaurants/A").update(tax)); }),
              StoreErrorCode::permissionDenied);

    Recorder other;
    // A refused listener reports through its error callback and does not throw, so codeOf() cannot
    // be used. The empty snapshot list shows that no data came before the refusal.
    listen(other, db.collection("restaurants/B/tables"));
    ASSERT_TRUE(waitUntil([&] { return !other.errors.isEmpty(); }, 10000));
    EXPECT_EQ(other.errors.first().code(), StoreErrorCode::permissionDenied);
    EXPECT_TRUE(other.snapshots.isEmpty());

    // The staff member's own restaurant and device session are fine; nothing of B changed.
    runTask(db.doc("restaurants/A/tables/t1").set(order));
    // The same user document that refused a new role accepts this field, so the rule looks at what
    // changes and not just at the path. The merge leaves the other fields as they are.
    const Map session{{"activeSessionId", "abc"}};
    runTask(db.doc("users/" + m_deployment.staffA).set(session, docstore::SetOptions::merge()));
    // Read through another account, to see what the server stored and not what the staff client
    // believes.
    auto root = connectClient(m_server->url(), SeededDeployment::kRoot, kPassword);
    EXPECT_EQ(runTask(root.db().doc("users/" + m_deployment.staffA).get()).get("role"),
              docstore::Value("Staff"));
    auto staffB = connectClient(m_server->url(), SeededDeployment::kStaffB, kPassword);
    // One table means that the refused write of t2 left nothing behind; with it there would be
    // two.
    EXPECT_EQ(runTask(staffB.db().collection("restaurants/B/tables").get()).size(), 1);
}

TEST_F(ServerProcessTest, DeactivatedUserLosesTheirListenerAtOnce) {
    auto staff = connectClient(m_server->url(), SeededDeployment::kStaffA, kPassword);
    Recorder tables;
    listen(tables, staff.db().collection("restaurants/A/tables"));
    // The listener has to be accepted first. If the user were deactivated before that, a refusal
    // at registration would give the same error and prove less.
    ASSERT_TRUE(waitUntil([&] { return tables.snapshots.size() == 1; }, 10000));

    auto admin = connectClient(m_server->url(), SeededDeployment::kAdminA, kPassword);
    const Map deactivate{{"active", false}};
    runTask(admin.db().doc("users/" + m_deployment.staffA).update(deactivate));
    ASSERT_TRUE(waitUntil([&] { return !tables.errors.isEmpty(); }, 10000));
    EXPECT_EQ(tables.errors.first().code(), StoreErrorCode::permissionDenied);
    // The text is compared because many refusals share the code; only the message shows that the
    // deactivation was the cause.
    EXPECT_EQ(tables.errors.first().message(),
              "Your account has been deactivated. Contact your restaurant admin.");
    // New requests over the same signed-in client are refused too, not just the listener that was
    // open.
    EXPECT_EQ(codeOf([&] { runTask(staff.db().collection("restaurants/A/tables").get()); }),
              StoreErrorCode::permissionDenied);
    // The account still reads its own profile, so the application can say why.
    EXPECT_TRUE(runTask(staff.db().doc("users/" + m_deployment.staffA).get()).exists());

    // A deactivated restaurant closes its admin's listeners too.
    Recorder adminTables;
    // The admin's own account stays active; this time only the restaurant's status changes, which
    // has to reach the listeners of its users.
    listen(adminTables, admin.db().collection("restaurants/A/tables"));
    ASSERT_TRUE(waitUntil([&] { return adminTables.snapshots.size() == 1; }, 10000));
    auto root = connectClient(m_server->url(), SeededDeployment::kRoot, kPassword);
    const Map status{{"status", "deactivated"}};
    runTask(root.db().doc("restaurants/A").update(status));
    ASSERT_TRUE(waitUntil([&] { return !adminTables.errors.isEmpty(); }, 10000));
    EXPECT_EQ(adminTables.errors.first().message(),
              "This restaurant has been deactivated. Please contact Super Admin.");
}

TEST_F(ServerProcessTest, StopsCleanlyOnSigterm) {
    // Keeps a device connected during the shutdown, so the server has an open connection to deal
    // with when the signal arrives.
    auto staff = connectClient(m_server->url(), SeededDeployment::kStaffA, kPassword);
    EXPECT_TRUE(m_server->terminate());
}

// The server dies (SIGKILL) while a device commits batches and another listens; once it is
// back on the same port every acknowledged batch is there whole, and the listener carries on
// by itself.
TEST_F(ServerProcessTest, KilledServerKeepsEveryAcknowledgedCommitAndListenersResume) {
    // Each batch writes two documents, b0x and b0y up to b39x and b39y, so a complete run leaves
    // 80.
    constexpr int kBatches = 40;
    auto staff = connectClient(m_server->url(), SeededDeployment::kStaffA, kPassword);
    Recorder tables;
    listen(tables, staff.db().collection("restaurants/A/tables"));
    ASSERT_TRUE(waitUntil([&] { return tables.snapshots.size() == 1; }, 10000));

    PeerProcess writer(m_server->url(), SeededDeployment::kAdminA, kPassword,
                       {"batches", "restaurants/A/tables", QString::number(kBatches)});
    // Waiting for this line puts the kill after some batches have been acknowledged, while the
    // limit of 40 leaves more to come.
    ASSERT_TRUE(writer.waitForLine([](const QString& l) { return l == "acked 10"; }, 30000))
        << writer.lines().join('\n').toStdString();
    // Read before the kill, because the clients reconnect to the address they were given and the
    // new process must be found there.
    const quint16 port = m_server->port();
    m_server->kill();
    // Taken between the kill and the restart, so each acknowledgement in it came from the process
    // that died.
    const QStringList ackedBeforeCrash = writer.lines();
    ASSERT_TRUE(m_server->start(port)) << "velmora-server did not come back on port " << port;

    // The writer gets no help from the test: to reach "done" it has to reconnect and finish its
    // batches by itself.
    ASSERT_TRUE(writer.waitForLine([](const QString& l) { return l == "done"; }, 60000))
        << writer.lines().join('\n').toStdString();
    // The listener from before the crash must catch up to 80 documents without a new listen()
    // call. The check after it shows that the break was not reported as an error.
    ASSERT_TRUE(waitUntil([&] { return tables.lastIds().size() == 2 * kBatches; }, 20000))
        << tables.lastIds().size();
    EXPECT_TRUE(tables.errors.isEmpty());

    // Every batch acknowledged before the crash is stored whole, and no batch is half there.
    const QuerySnapshot stored = runTask(staff.db().collection("restaurants/A/tables").get());
    QSet<QString> ids;
    for (const auto& d : stored.docs()) {
        ids.insert(d.id());
    }
    // The anchors let only whole lines such as "acked 10" match, which gives "10" and the document
    // b10x. Other lines, such as "done", are skipped.
    static const QRegularExpression acked(QStringLiteral("^acked (\\d+)$"));
    for (const QString& line : ackedBeforeCrash) {
        const auto m = acked.match(line);
        if (m.hasMatch()) {
            // Looking for the x document is enough here, because the loop below requires its y
            // partner to be there too.
            EXPECT_TRUE(ids.contains("b" + m.captured(1) + "x")) << line.toStdString();
        }
    }
    for (int i = 0; i < kBatches; ++i) {
        // Both halves or neither: b7x without b7y would mean that a batch was stored in part.
        EXPECT_EQ(ids.contains(QStringLiteral("b%1x").arg(i)),
                  ids.contains(QStringLiteral("b%1y").arg(i)))
            << i;
    }
    EXPECT_EQ(ids.size(), 2 * kBatches);
}

// A device that sends frames by hand: it signs in, sends one commit and waits for its answer.
class HandDevice {
public:
    // Blocks until the sign-in is answered or the wait runs out. The result is left in signedIn,
    // since a constructor cannot return it; tests check it before they go on.
    HandDevice(const QUrl& url, const QString& email) {
        // Connected before the socket is opened, so that no frame can arrive unheard. Frames that
        // do not decode are left out.
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, &m_socket,
                         [this](const QByteArray& bytes) {
                             if (auto frame = remote::wire::decodeFrame(bytes, nullptr)) {
                                 m_frames.append(*frame);
                             }
                         });
        m_socket.open(url);
        waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
        QCborMap signIn;
        signIn.insert(QStringLiteral("op"), QStringLiteral("signIn"));
        signIn.insert(QStringLiteral("id"), 1);
        signIn.insert(QStringLiteral("email"), email);
        signIn.insert(QStringLiteral("password"), kPassword);
        m_socket.sendBinaryMessage(remote::wire::encodeFrame(signIn));
        signedIn = answer(1).has_value();
    }

    // The commit's acknowledgement (a commit event carrying "ack"), if one came.
    std::optional<QCborMap> commit(qint64 id, const QString& commitId,
                                   const docstore::Write& write) {
        // The caller chooses both ids, which makes it possible to send a batch twice. "id" pairs
        // the answer with this request; "cid" names the batch itself and keeps its meaning across
        // connections and restarts.
        QCborMap frame;
        frame.insert(QStringLiteral("op"), QStringLiteral("commit"));
        frame.insert(QStringLiteral("id"), id);
        frame.insert(QStringLiteral("cid"), commitId);
        frame.insert(QStringLiteral("writes"), QCborArray{remote::wire::encodeWrite(write)});
        m_socket.sendBinaryMessage(remote::wire::encodeFrame(frame));
        return answer(id);
    }

    bool signedIn = false;

private:
    // Waits up to 20 seconds for a frame whose "re" or "ack" equals id, and gives nothing if none
    // comes. Frames for other requests stay in the list.
    std::optional<QCborMap> answer(qint64 id) {
        std::optional<QCborMap> found;
        waitUntil(
            [&] {
                for (qsizetype i = 0; i < m_frames.size(); ++i) {
                    const QCborMap& f = m_frames[i];
                    // A missing key reads as -1, so a frame without "re" or "ack" cannot match the
                    // ids used here, which are positive.
                    if (f.value(QStringLiteral("re")).toInteger(-1) == id ||
                        f.value(QStringLiteral("ack")).toInteger(-1) == id) {
                        // Taken out of the list, so that a later wait for the same id cannot be
                        // given this old answer.
                        found = m_frames.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            20000);
        return found;
    }

    QWebSocket m_socket;
    QList<QCborMap> m_frames;
};

// The server is killed right after it stored a batch, before the device read the answer. The
// device sends the batch again to the restarted server: it is acknowledged with the first
// commit's sequence number and applied once.
TEST_F(ServerProcessTest, ABatchResentAfterACrashIsAppliedOnce) {
    // An increment shows how often it was applied, which a plain value would not: written twice, a
    // plain value looks the same as written once.
    docstore::Write bump;
    bump.kind = docstore::Write::Kind::merge;
    bump.path = docstore::ResourcePath::parse("restaurants/A/daily_stats/today");
    bump.data = {{"orders", docstore::FieldValue::increment(1)}};
    qint64 firstSequence = 0;
    {
        // The first device lives only in this block, so the batch is sent again over a new
        // connection, like a device that lost its old one.
        HandDevice device(m_server->url(), QString::fromLatin1(SeededDeployment::kAdminA));
        ASSERT_TRUE(device.signedIn);
        // The answer is awaited to learn the sequence number and to be sure that the batch was
        // stored before the kill. The second device then acts as if it had never come.
        const auto ack = device.commit(2, QStringLiteral("batch-1"), bump);
        ASSERT_TRUE(ack && ack->contains(QStringLiteral("seq")));
        firstSequence = ack->value(QStringLiteral("seq")).toInteger();
        const quint16 port = m_server->port();
        m_server->kill();
        ASSERT_TRUE(m_server->start(port));
    }
    HandDevice device(m_server->url(), QString::fromLatin1(SeededDeployment::kAdminA));
    ASSERT_TRUE(device.signedIn);
    // Same batch id and same write as before; only the connection and the server process are new.
    const auto again = device.commit(2, QStringLiteral("batch-1"), bump);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->contains(QStringLiteral("error")));
    // A batch applied a second time would get a later number, so an equal one shows that the
    // stored result was found again.
    EXPECT_EQ(again->value(QStringLiteral("seq")).toInteger(), firstSequence);
    // Another batch under a new id is applied as usual.
    const auto next = device.commit(3, QStringLiteral("batch-2"), bump);
    ASSERT_TRUE(next);
    // The write is the same as before, so a higher number shows that batches are told apart by
    // their id and not by their content.
    EXPECT_GT(next->value(QStringLiteral("seq")).toInteger(), firstSequence);

    auto admin = connectClient(m_server->url(), SeededDeployment::kAdminA, kPassword);
    // batch-1 counts once and batch-2 once, which makes 2. If the resent batch had been applied
    // again, this would be 3.
    EXPECT_EQ(runTask(admin.db().doc("restaurants/A/daily_stats/today").get()).get("orders"),
              docstore::Value(2));
}

} // namespace
} // namespace velmora::server
