#include "platform/docstore/local_store.h"

#include "platform/docstore/docstore.h"
#include "platform/docstore/testing/store_contract.h"
#include "platform/testing/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velmora::docstore {
namespace {

using velmora::docstore::testing::StoreContractTest;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// A store over a file in its own temporary folder, which lives as long as the store.
std::shared_ptr<Store> openTemporaryStore() {
    struct Holder {
        std::unique_ptr<QTemporaryDir> dir;
        std::shared_ptr<LocalStore> store;
    };
    auto holder = std::make_shared<Holder>();
    holder->dir = std::make_unique<QTemporaryDir>();
    holder->store = LocalStore::open(holder->dir->filePath("velmora.db"));
    return std::shared_ptr<Store>(holder, holder->store.get());
}

std::shared_ptr<Store> connectSecond(const std::shared_ptr<Store>& first) {
    auto* local = dynamic_cast<LocalStore*>(first.get());
    auto second = LocalStore::open(local->databasePath());
    // The second client keeps the first's folder alive too.
    return std::shared_ptr<Store>(
        std::make_shared<std::pair<std::shared_ptr<Store>, std::shared_ptr<LocalStore>>>(first,
                                                                                         second),
        second.get());
}

INSTANTIATE_TEST_SUITE_P(LocalStore, StoreContractTest,
                         ::testing::Values(testing::StoreContractHost{
                             "sqlite_file", openTemporaryStore, connectSecond}),
                         testing::storeContractHostName);

QString peerPath() {
    return QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_docstore_peer");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void runSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(LocalStoreFile, RefusesForeignFilesAndLeavesThemUnchanged) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const QList<Case> cases = {
        {"text file", [](const QString& p) { writeFile(p, "name,price\nTea,20\n"); }},
        {"damaged header", [](const QString& p) { writeFile(p, QByteArray(4096, '\x17')); }},
        {"other application's tables",
         [](const QString& p) { runSql(p, "CREATE TABLE invoices (id INTEGER, total REAL)"); }},
        {"other application id", [](const QString& p) { runSql(p, "PRAGMA application_id = 42"); }},
        {"document tables without marker",
         [](const QString& p) {
             runSql(p, "CREATE TABLE docstore_meta (key TEXT PRIMARY KEY, value);"
                       "INSERT INTO docstore_meta VALUES ('format', 'something-else')");
         }},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        c.make(path);
        const QByteArray before = readFile(path);
        try {
            LocalStore::open(path);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.code(), StoreErrorCode::failedPrecondition) << c.name;
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        EXPECT_EQ(readFile(path), before) << c.name;
    }
}

TEST(LocalStoreFile, SharesTheFileWithAccountTablesAndKeepsDataAcrossOpens) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/velmora.db");
    {
        auto store = LocalStore::open(path);
        EXPECT_EQ(store->databasePath(), path);
        Firestore db(store);
        runTask(db.doc("users/u1")
                    .set({{"name", "Asha"}, {"createdAt", FieldValue::serverTimestamp()}}));
        // Another library keeps its own tables in the same file over its own connection.
        runSql(path, "PRAGMA busy_timeout = 5000; CREATE TABLE auth_accounts (uid TEXT)");
    }
    auto reopened = LocalStore::open(path);
    DocumentSnapshot snap = runTask(Firestore(reopened).doc("users/u1").get());
    EXPECT_EQ(snap.get("name"), Value("Asha"));
    EXPECT_TRUE(snap.get("createdAt").isTimestamp());
    EXPECT_EQ(reopened->lastSequence(), 1);

    // A file that so far only holds the account tables is taken over.
    const QString authFirst = dir.filePath("auth-first.db");
    runSql(authFirst, "CREATE TABLE auth_accounts (uid TEXT)");
    EXPECT_NO_THROW(LocalStore::open(authFirst));
}

// A file written before the field index existed gets its index built when opened.
TEST(LocalStoreFile, OlderFilesGetTheirFieldIndexBuilt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("db");
    {
        Firestore db(LocalStore::open(path));
        runTask(db.doc("menus/m/items/i1").set({{"inStock", true}, {"price", 20}}));
        runTask(db.doc("menus/m/items/i2").set({{"inStock", false}, {"price", 30}}));
    }
    runSql(path, "DELETE FROM docstore_field_index;"
                 "UPDATE docstore_meta SET value = 1 WHERE key = 'schema_version'");
    Firestore db(LocalStore::open(path));
    QuerySnapshot s = runTask(db.collection("menus/m/items").where("price", Op::greater, 25).get());
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s.docs().first().id(), "i2");
    EXPECT_EQ(runTask(db.collectionGroup("items").where("inStock", Op::equal, true).get()).size(),
              1);
}

qint64 queryCount(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    qint64 n = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

QStringList ids(const QuerySnapshot& s) {
    QStringList out;
    for (const DocumentSnapshot& d : s.docs()) {
        out.append(d.path().toString());
    }
    return out;
}

// A file of schema version 2, whose field index named documents by path, is brought to the
// current schema when opened: documents, sequence and queries are as before, and later
// writes keep the new index exact.
TEST(LocalStoreFile, MigratesSchemaVersionTwoFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("db");
    const QByteArray dump = readFile(
        QStringLiteral(VELMORA_SOURCE_DIR "/platform/docstore/testdata/store_schema_v2.sql"));
    ASSERT_FALSE(dump.isEmpty());
    runSql(path, dump.constData());

    auto store = LocalStore::open(path);
    EXPECT_EQ(store->lastSequence(), 7);
    EXPECT_EQ(queryCount(path, "SELECT value FROM docstore_meta WHERE key = 'schema_version'"),
              LocalStore::schemaVersion());
    constexpr const char* kDangling = "SELECT count(*) FROM docstore_field_index WHERE doc_id NOT "
                                      "IN (SELECT id FROM docstore_documents)";
    EXPECT_EQ(queryCount(path, "SELECT count(*) FROM docstore_field_index"), 18);
    EXPECT_EQ(queryCount(path, kDangling), 0);

    Firestore db(store);
    auto items = db.collection("restaurants/r1/items");
    EXPECT_EQ(ids(runTask(items.where("price", Op::greater, 25).get())),
              (QStringList{"restaurants/r1/items/i3", "restaurants/r1/items/i2"}));
    EXPECT_EQ(ids(runTask(items.where("inStock", Op::equal, true).orderBy("sortOrder").get())),
              (QStringList{"restaurants/r1/items/i1", "restaurants/r1/items/i3"}));
    EXPECT_EQ(ids(runTask(db.collectionGroup("items").where("name", Op::equal, "Tea").get())),
              (QStringList{"restaurants/r1/items/i1", "restaurants/r2/items/i1"}));
    EXPECT_FALSE(runTask(items.doc("gone").get()).exists());
    EXPECT_EQ(runTask(db.doc("restaurants/r1").get()).get("name"), Value("Riverside"));

    // Writes after the migration: a changed key moves, a removed document leaves no entry,
    // and a new document may take the row id of the removed one.
    runTask(items.doc("i1").update({{"price", 40}}));
    runTask(db.doc("restaurants/r1").remove());
    runTask(items.doc("i3").remove());
    runTask(items.doc("i4").set({{"price", 26}, {"inStock", true}}));
    EXPECT_EQ(store->lastSequence(), 11);
    EXPECT_EQ(ids(runTask(items.where("price", Op::greater, 25).get())),
              (QStringList{"restaurants/r1/items/i4", "restaurants/r1/items/i2",
                           "restaurants/r1/items/i1"}));
    EXPECT_TRUE(
        runTask(db.collection("restaurants").where("active", Op::equal, true).get()).empty());
    EXPECT_EQ(queryCount(path, kDangling), 0);

    // Opened again, the migrated file serves the same answers.
    store.reset();
    EXPECT_EQ(ids(runTask(Firestore(LocalStore::open(path))
                              .collection("restaurants/r1/items")
                              .where("inStock", Op::equal, true)
                              .get())),
              (QStringList{"restaurants/r1/items/i1", "restaurants/r1/items/i4"}));
}

// The store checkpoints the write-ahead log itself (after waking the other processes): the
// log is reused instead of growing with every commit.
TEST(LocalStoreFile, WriteAheadLogIsCheckpointed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("db");
    auto store = LocalStore::open(path);
    const QString big(60000, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i) {
        Write w;
        w.kind = Write::Kind::set;
        w.path = ResourcePath::parse(QStringLiteral("bills/b%1").arg(i % 3));
        w.data = {{"text", big}, {"i", i}};
        store->commitNow({w});
    }
    // About 25 pages per commit (document and change log): without checkpoints the log
    // would hold all 5,000 of them, some 20 MB.
    EXPECT_LT(QFileInfo(path + "-wal").size(), 8 * 1024 * 1024);
    EXPECT_EQ(store->getDocumentNow(ResourcePath::parse("bills/b1"))->fields.value("i"),
              Value(199));
}

TEST(LocalStoreFile, CommitSequenceIsGapFreeAcrossClients) {
    QTemporaryDir dir;
    auto a = LocalStore::open(dir.filePath("db"));
    auto b = LocalStore::open(dir.filePath("db"));
    Firestore da(a);
    Firestore db(b);
    for (int i = 0; i < 5; ++i) {
        runTask(da.doc("c/x").set({{"i", i}}));
        runTask(db.doc("c/y").set({{"i", i}}));
    }
    EXPECT_EQ(a->lastSequence(), 9); // a has not seen b's last commit yet
    a->pollChanges();
    EXPECT_EQ(a->lastSequence(), 10);
    EXPECT_EQ(b->lastSequence(), 10);
}

// A transaction that only read (its edit turned out stale or needless) commits nothing and
// takes no sequence number; a stale read still fails it.
TEST(LocalStoreFile, TransactionThatWritesNothingCommitsNothing) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("db"));
    Firestore db(store);
    auto ref = db.doc("orders/o1");
    runTask(ref.set({{"state", "served"}}));
    const qint64 before = store->lastSequence();
    runTask(db.runTransaction<void>([&](Transaction& tx) -> QCoro::Task<void> {
        co_await tx.get(ref); // already served: nothing to change
    }));
    EXPECT_EQ(store->lastSequence(), before);

    Write verify;
    verify.kind = Write::Kind::verify;
    verify.path = ref.resourcePath();
    verify.expectedVersion = before - 1;
    EXPECT_THROW(store->commitNow({verify}), StoreError);
    verify.expectedVersion = before;
    EXPECT_EQ(store->commitNow({verify}).sequence, 0);
    EXPECT_EQ(store->lastSequence(), before);
}

// Each new version of a document replaces what the store kept decoded of the old one; a
// document of more top-level fields than fit in place must leave nothing behind. Run under
// a leak checker (LocalStoreMemory.UnderValgrind, the sanitizer build) this shows a leak.
TEST(LocalStoreMemory, RewritingAWideDocumentKeepsOnlyItsLatestVersion) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("db"));
    Firestore db(store);
    auto ref = db.doc("restaurants/r1/tables/t1");
    for (int round = 0; round < 200; ++round) {
        Map fields;
        for (int f = 0; f < 12; ++f) {
            fields.insert(QStringLiteral("f%1").arg(f), round * 100 + f);
        }
        runTask(ref.set(fields));
        ASSERT_EQ(runTask(ref.get()).get("f11"), Value(round * 100 + 11)) << round;
        const QuerySnapshot found = runTask(
            db.collection("restaurants/r1/tables").where("f0", Op::equal, round * 100).get());
        ASSERT_EQ(found.size(), 1) << round;
    }
}

// A process that falls behind the retained change log reads its live views afresh.
TEST(LocalStoreListeners, ViewsRecoverWhenTheChangeLogNoLongerReachesBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("db");
    auto a = LocalStore::open(path);
    auto b = LocalStore::open(path);
    QList<QuerySnapshot> seen;
    ListenerRegistration reg = Firestore(a).collection("tables").orderBy("n").snapshots(
        [&](const QuerySnapshot& s) { seen.append(s); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    a->pollChanges();
    Firestore other(b);
    runTask(other.doc("tables/t1").set({{"n", 1}}));
    runTask(other.doc("tables/t2").set({{"n", 2}}));
    runSql(path, "PRAGMA busy_timeout = 5000; DELETE FROM docstore_changes; "
                 "DELETE FROM docstore_commits;");
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1].size(), 2);
    EXPECT_EQ(seen[1].docChanges().size(), 2);
    EXPECT_EQ(a->lastSequence(), 2);
}

// Another process commits; this process's live query sees it, and increments made by both
// processes at the same time all count.
TEST(LocalStoreProcesses, SecondProcessCommitsArriveLive) {
    ASSERT_TRUE(QFile::exists(peerPath())) << peerPath().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.db");
    auto store = LocalStore::open(path);
    Firestore db(store);

    QList<QuerySnapshot> seen;
    ListenerRegistration reg =
        db.collection("pings").snapshots([&](const QuerySnapshot& s) { seen.append(s); },
                                         [](const StoreError& e) { ADD_FAILURE() << e.what(); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    QProcess writer;
    writer.start(peerPath(), {path, "write", "pings/p1", "3", "20"});
    ASSERT_TRUE(writer.waitForStarted(5000));
    ASSERT_TRUE(waitUntil(
        [&] {
            return !seen.isEmpty() && !seen.last().empty() &&
                   seen.last().docs().first().get("n") == Value(3);
        },
        10000));
    writer.waitForFinished(5000);
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    // One snapshot per commit: added, then two modifications.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[1].docChanges().first().type(), DocumentChange::Type::added);
    EXPECT_EQ(seen[3].docChanges().first().type(), DocumentChange::Type::modified);

    QProcess incrementer;
    incrementer.start(peerPath(), {path, "increment", "counters/c", "value", "100"});
    ASSERT_TRUE(incrementer.waitForStarted(5000));
    for (int i = 0; i < 100; ++i) {
        runTask(
            db.doc("counters/c").set({{"value", FieldValue::increment(1)}}, SetOptions::merge()));
    }
    ASSERT_TRUE(incrementer.waitForFinished(30000));
    EXPECT_EQ(incrementer.exitCode(), 0) << incrementer.readAllStandardError().toStdString();
    EXPECT_EQ(runTask(db.doc("counters/c").get()).get("value"), Value(200));
}

TEST(LocalStoreListeners, RemovingAListenerFromItsOwnCallbackIsSafe) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("db"));
    Firestore db(store);
    int calls = 0;
    ListenerRegistration reg;
    reg = db.collection("x").snapshots([&](const QuerySnapshot&) {
        ++calls;
        reg.remove();
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    runTask(db.doc("x/1").set({{"a", 1}}));
    velmora::testing::spinFor(20);
    EXPECT_EQ(calls, 1);

    // A callback that writes: its own write reaches the listener right after.
    QList<int> sizes;
    ListenerRegistration writer = db.collection("y").snapshots([&](const QuerySnapshot& s) {
        sizes.append(s.size());
        if (s.size() == 1) {
            runTask(db.doc("y/2").set({{"a", 2}}));
        }
    });
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 1; }));
    runTask(db.doc("y/1").set({{"a", 1}}));
    EXPECT_EQ(sizes, (QList<int>{0, 1, 2}));
}

TEST(LocalStoreDefaultInstance, InstanceIsTheStoreThatWasSet) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("db"));
    Firestore::setInstance(store);
    runTask(Firestore::instance().collection("restaurants").doc("r1").set({{"name", "A"}}));
    EXPECT_EQ(runTask(Firestore(store).doc("restaurants/r1").get()).get("name"), Value("A"));
    Firestore::setInstance(nullptr);
    try {
        Firestore::instance();
        ADD_FAILURE() << "no instance expected";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreErrorCode::failedPrecondition);
    }
}

// A store belongs to the thread that opened it: a worker may open one and use it there, and a
// call from any other thread fails the check (and with it the running test).
LocalStore* g_workerStore = nullptr;

void readTheWorkersStoreHere() {
    g_workerStore->getDocumentNow(ResourcePath::parse("x/1"));
}

TEST(LocalStoreThreads, AStoreIsUsedOnTheThreadThatOpenedIt) {
    QTemporaryDir dir;
    QSemaphore opened;
    QSemaphore called;
    Value readBack;
    QThread* worker = QThread::create([&] {
        auto store = LocalStore::open(dir.filePath("db"));
        runTask(Firestore(store).doc("x/1").set({{"a", 1}}));
        readBack = runTask(Firestore(store).doc("x/1").get()).get("a");
        g_workerStore = store.get();
        opened.release();
        called.acquire();
        g_workerStore = nullptr;
    });
    worker->start();
    opened.acquire();
    EXPECT_NONFATAL_FAILURE(readTheWorkersStoreHere(), "Check failed: (m_thread).isCurrent()");
    called.release();
    worker->wait();
    delete worker;
    EXPECT_EQ(readBack, Value(1));
}

} // namespace
} // namespace velmora::docstore
