// RemoteStore against a server in this process: latency compensation and its rollback, the
// cache when the server is gone, and writes queued while it is away.

#include "platform/auth/local_auth.h"
#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::Source;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Value;
using testing::connectClient;
using velmora::testing::runTask;
using velmora::testing::spinFor;
using velmora::testing::waitUntil;

const QString kEmail = QStringLiteral("staff@example.com");
const QString kPassword = QStringLiteral("Staff-Pass-1");

// A staff member of restaurant A on a server that can be stopped and started again on the
// same port and file.
class RemoteStoreTest : public ::testing::Test {
protected:
    // The server starts first so that its port is known, and the account comes before the commit
    // because the users document is stored under its uid. Committing through the host needs no
    // signed-in client. The Staff role and restaurant A set here are what the permission checks in
    // the tests depend on.
    void SetUp() override {
        m_options.databasePath = m_dir.filePath("server.db");
        startServer();
        const auto uid = createAccount();
        m_uid = uid;
        m_server->host().commit(
            {setWrite("restaurants/A", Map{{"name", "A"}}),
             setWrite("users/" + uid, Map{{"role", "Staff"}, {"restaurantId", "A"}})});
    }

    void TearDown() override {
        // A test may end with the server stopped, in which case stopServer has already cleared the
        // pointer.
        if (m_server) {
            m_server->stop();
        }
    }

    void startServer() {
        m_server = std::make_unique<Server>(m_options);
        m_server->start();
        // Remembers the port actually in use. A later startServer then listens on the same one, so
        // a client that kept the old URL can reconnect.
        m_options.port = m_server->port();
    }

    void stopServer() {
        m_server->stop();
        m_server.reset();
    }

    // Works on the server's database file through a separate LocalAuth, which is closed again on
    // return. The result is the new account's uid.
    QString createAccount() {
        auth::LocalAuthOptions options;
        options.databasePath = m_options.databasePath;
        auth::LocalAuth accounts(options);
        return runTask(accounts.createAccount(kEmail, kPassword));
    }

    static docstore::Write setWrite(const QString& path, const Map& fields) {
        docstore::Write w;
        w.path = docstore::ResourcePath::parse(path);
        w.data = fields;
        return w;
    }

    // An action that throws nothing also yields internal, so a test expecting permissionDenied or
    // unavailable fails when the call unexpectedly succeeds. Exceptions of other types pass
    // through.
    static StoreErrorCode codeOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const StoreError& e) {
            return e.code();
        }
        return StoreErrorCode::internal;
    }

    // Declared first and so destroyed last: the folder is removed only after the server using the
    // database in it is gone.
    QTemporaryDir m_dir;
    ServerOptions m_options;
    std::unique_ptr<Server> m_server;
    QString m_uid;
};

TEST_F(RemoteStoreTest, RefusedWriteShowsAtOnceThenRollsBackAndReachesTheCaller) {
    auto client = connectClient(m_server->url(), kEmail, kPassword);
    auto own = client.db().doc("users/" + m_uid);
    QList<DocumentSnapshot> seen;
    auto registration = own.snapshots([&](const DocumentSnapshot& s) { seen.append(s); });
    // The first snapshot has to be in before the write starts, or the exact counts and indexes
    // checked below would not hold.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    // A role change of one's own: shown at once as pending, refused by the server.
    bool done = false;
    // These outlive the coroutine's work, because the test waits for done before it reads the
    // failure and leaves the scope.
    std::optional<StoreError> failure;
    // (Parameters, not captures: a coroutine outlives the lambda object that started it.)
    [](docstore::DocumentReference ref, bool* finished,
       std::optional<StoreError>* error) -> QCoro::Task<void> {
        try {
            const Map promotion{{"role", "Admin"}};
            co_await ref.set(promotion, docstore::SetOptions::merge());
        } catch (const StoreError& e) {
            *error = e;
        }
        *finished = true;
    }(own, &done, &failure);
    // A QCoro task runs at once up to its first suspension, and no event loop has turned since.
    // The second snapshot can therefore only come from the local write, not from an answer.
    ASSERT_EQ(seen.size(), 2); // before the server answered
    EXPECT_EQ(seen[1].get("role"), Value("Admin"));
    EXPECT_TRUE(seen[1].metadata().hasPendingWrites);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), StoreErrorCode::permissionDenied);
    // Exactly one more snapshot: the rollback restores Staff and clears the pending mark, and it
    // has been delivered by the time the caller has its error.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].get("role"), Value("Staff"));
    EXPECT_FALSE(seen[2].metadata().hasPendingWrites);
    // Asks the server itself, since the listener only shows what this client believes.
    EXPECT_EQ(runTask(own.get(Source::server)).get("role"), Value("Staff"));
}

TEST_F(RemoteStoreTest, WithoutTheServerReadsComeFromTheCacheAndListenersEndUnavailable) {
    auto client = connectClient(m_server->url(), kEmail, kPassword);
    auto db = client.db();
    const Map order{{"name", "Table 1"}};
    // Stored and read back while the server is up, so that the cache holds the document for the
    // reads made after the stop.
    runTask(db.doc("restaurants/A/tables/t1").set(order));
    EXPECT_TRUE(runTask(db.doc("restaurants/A/tables/t1").get(Source::server)).exists());
    std::optional<StoreError> ended;
    int snapshots = 0;
    auto registration = db.collection("restaurants/A/tables")
                            .snapshots([&](const docstore::QuerySnapshot&) { ++snapshots; },
                                       [&](const StoreError& e) { ended = e; });
    ASSERT_TRUE(waitUntil([&] { return snapshots == 1; }));

    stopServer();
    // Stopping the server is not noticed at once. Without this wait the reads below could still
    // start on a connection that looks ready.
    ASSERT_TRUE(waitUntil([&] { return !client.connection->isReady(); }));
    EXPECT_EQ(runTask(db.doc("restaurants/A/tables/t1").get(Source::cache)).get("name"),
              Value("Table 1"));
    // A get without a source falls back to the cache when the server is away, while the explicit
    // Source::server below fails.
    EXPECT_EQ(runTask(db.doc("restaurants/A/tables/t1").get()).get("name"), Value("Table 1"));
    EXPECT_EQ(runTask(db.collection("restaurants/A/tables").get(Source::cache)).size(), 1);
    EXPECT_EQ(codeOf([&] { runTask(db.doc("restaurants/A/tables/t1").get(Source::server)); }),
              StoreErrorCode::unavailable);
    // A document the cache has never seen gives an error rather than a snapshot that does not
    // exist: the client cannot tell a missing document from an unknown one.
    EXPECT_EQ(codeOf([&] { runTask(db.doc("restaurants/A/tables/never").get(Source::cache)); }),
              StoreErrorCode::unavailable);

    // The listener is not ended at the moment of disconnection but after a grace period, so the
    // wait covers that period plus 5000 for slow machines.
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); },
                          static_cast<int>(remote::RemoteStore::kListenerGrace.count()) + 5000));
    EXPECT_EQ(ended->code(), StoreErrorCode::unavailable);
}

TEST_F(RemoteStoreTest, WritesMadeWhileDisconnectedAreSentInOrderOnReconnect) {
    auto client = connectClient(m_server->url(), kEmail, kPassword);
    auto db = client.db();
    auto counter = db.doc("restaurants/A/tables/today");
    // Starts from known values so that the end result can be checked exactly: 0 and an empty log.
    const Map start{{"value", 0}, {"log", docstore::Array{}}};
    runTask(counter.set(start));
    QList<DocumentSnapshot> seen;
    auto registration = counter.snapshots([&](const DocumentSnapshot& s) { seen.append(s); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    stopServer();
    // The updates must begin after the client has noticed the loss; otherwise the first could go
    // out on the dying connection instead of into the queue.
    ASSERT_TRUE(waitUntil([&] { return !client.connection->isReady(); }));
    QList<int> finished;
    for (int i = 1; i <= 3; ++i) {
        [](docstore::DocumentReference ref, int step, QList<int>* done) -> QCoro::Task<void> {
            // The two transforms check different things: the increments show how many times each
            // update was applied, and the log shows in which order.
            const Map change{{"value", docstore::FieldValue::increment(1)},
                             {"log", docstore::FieldValue::arrayUnion({step})}};
            co_await ref.update(change);
            done->append(step);
        }(counter, i, &finished);
    }
    // Shown at once, marked pending.
    ASSERT_FALSE(seen.isEmpty());
    // Each queued increment is laid over the one before it: 0 + 1 + 1 + 1 = 3, without any answer
    // from the server.
    EXPECT_EQ(seen.last().get("value"), Value(3));
    EXPECT_TRUE(seen.last().metadata().hasPendingWrites);
    EXPECT_EQ(client.store->pendingWriteCount(), 3);
    // Lets the event loop run for a while to show that no update reports success while it is
    // merely queued.
    spinFor(300);
    EXPECT_TRUE(finished.isEmpty());

    startServer();
    // The longer limit leaves time for the client to find the restarted server by itself; nothing
    // in the test asks it to reconnect.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 3; }, 15000));
    EXPECT_EQ(finished, (QList<int>{1, 2, 3}));
    const DocumentSnapshot stored = runTask(counter.get(Source::server));
    // A value of 3 means that each update was applied once. A lost one would give 2, one sent
    // twice 4.
    EXPECT_EQ(stored.get("value"), Value(3));
    // arrayUnion appends elements that are not there yet, so 1, 2, 3 is the order in which the
    // server applied the updates.
    EXPECT_EQ(stored.get("log"), Value(docstore::Array{1, 2, 3}));
    EXPECT_EQ(client.store->pendingWriteCount(), 0);
    // The listener registered before the stop is still the one being read, and the confirmed
    // updates are not counted on top of their pending versions.
    EXPECT_EQ(seen.last().get("value"), Value(3));
}

TEST_F(RemoteStoreTest, AStaffDeletionOrEditOfABillIsRefusedWhole) {
    const Map bill{{"billId", "BILL-20260309-0001"},
                   {"table", "Table 1"},
                   {"items", docstore::Array{Map{{"name", "Tea"}, {"qty", 1}, {"price", 20}}}},
                   {"total", 20},
                   {"cashAmount", 20},
                   {"onlineAmount", 0}};
    // The figures agree with the single bill of 20 paid in cash, so any part of a refused batch
    // that got through would show up as a changed number.
    const Map day{{"revenue", 20}, {"totalCash", 20}, {"totalOnline", 0}, {"transactions", 1}};
    m_server->host().commit({setWrite("restaurants/A/transactions/t1", bill),
                             setWrite("restaurants/A/daily_stats/2026-03-09", day),
                             setWrite("restaurants/A/stats/summary",
                                      Map{{"totalRevenue", 20}, {"totalTransactions", 1}})});
    auto client = connectClient(m_server->url(), kEmail, kPassword);
    auto db = client.db();
    const auto billRef = db.doc("restaurants/A/transactions/t1");
    const auto dayRef = db.doc("restaurants/A/daily_stats/2026-03-09");
    const auto summaryRef = db.doc("restaurants/A/stats/summary");

    // The deletion as the bill store writes it: the bill and both aggregates in one commit.
    docstore::WriteBatch deletion(db.store());
    deletion.remove(billRef);
    // Were it accepted, the day would go from revenue 20, cash 20 and one transaction to zero in
    // all three.
    deletion.set(dayRef,
                 Map{{"revenue", docstore::FieldValue::increment(-20)},
                     {"totalCash", docstore::FieldValue::increment(-20)},
                     {"transactions", docstore::FieldValue::increment(-1)}},
                 docstore::SetOptions::merge());
    deletion.set(summaryRef,
                 Map{{"totalRevenue", docstore::FieldValue::increment(-20)},
                     {"totalTransactions", docstore::FieldValue::increment(-1)}},
                 docstore::SetOptions::merge());
    EXPECT_EQ(codeOf([&] { runTask(deletion.commit()); }), StoreErrorCode::permissionDenied);

    // An edit: the bill's total and the day's revenue.
    docstore::WriteBatch edit(db.store());
    // Would lower the bill from 20 to 10 and, through the increments of -10, the day's revenue and
    // cash to 10 as well. The summary is not part of this batch.
    edit.set(billRef, Map{{"total", 10}, {"cashAmount", 10}}, docstore::SetOptions::merge());
    edit.set(dayRef,
             Map{{"revenue", docstore::FieldValue::increment(-10)},
                 {"totalCash", docstore::FieldValue::increment(-10)}},
             docstore::SetOptions::merge());
    EXPECT_EQ(codeOf([&] { runTask(edit.commit()); }), StoreErrorCode::permissionDenied);

    // Read from the server to show what is really stored. The bill's existence and the count of 1
    // speak against the deletion, the totals of 20 against both batches, and the summary against
    // the deletion alone.
    const DocumentSnapshot stored = runTask(billRef.get(Source::server));
    ASSERT_TRUE(stored.exists());
    EXPECT_EQ(stored.get("total"), Value(20));
    EXPECT_EQ(runTask(dayRef.get(Source::server)).get("transactions"), Value(1));
    EXPECT_EQ(runTask(dayRef.get(Source::server)).get("revenue"), Value(20));
    EXPECT_EQ(runTask(summaryRef.get(Source::server)).get("totalRevenue"), Value(20));
}

} // namespace
} // namespace velmora::server
