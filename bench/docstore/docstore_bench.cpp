// Speed of the embedded document store: commit latency, a query over many documents, one
// commit fanned out to many live queries, and how fast another process's commit arrives.

#include "platform/docstore/docstore.h"
#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/local_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace velmora::docstore;

namespace {

// Nanoseconds on a clock that does not jump when the wall clock is set. The seconds are widened to
// 64 bits before the multiplication.
qint64 monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The document with number i, the same on each call, so the store and the plain table hold equal
// data. Multiples of 7 are out of stock: of 500 documents 72 are, which leaves 428 for the
// in-stock query. The sort order is i itself, so no two documents tie.
Map menuItem(int i) {
    return Map{{"name", QStringLiteral("Item %1").arg(i)},
               {"category", QStringLiteral("Category %1").arg(i % 12)},
               {"price", 50 + i % 400},
               {"sortOrder", i},
               {"inStock", i % 7 != 0},
               {"portions", Array{Map{{"label", "Half"}, {"price", 40}},
                                  Map{{"label", "Full"}, {"price", 70}}}},
               {"restaurantId", "r1"}};
}

// Writes the documents in commits of at most 500: 10000 documents take 20 commits, and 30
// documents go in the single commit after the loop.
void fill(LocalStore& store, const QString& collection, int count) {
    QList<Write> writes;
    for (int i = 0; i < count; ++i) {
        Write w;
        w.kind = Write::Kind::set;
        // Padding to five digits (doc00007) makes the names sort like their numbers.
        w.path = ResourcePath::parse(collection +
                                     QStringLiteral("/doc%1").arg(i, 5, 10, QLatin1Char('0')));
        w.data = menuItem(i);
        writes.append(w);
        if (writes.size() == 500) {
            store.commitNow(writes);
            writes.clear();
        }
    }
    if (!writes.isEmpty()) {
        store.commitNow(writes);
    }
}

// Processor time of all threads of this process together; time spent asleep adds nothing.
qint64 processCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Takes a copy, so sorting leaves the caller's samples in order. Of 15 values it returns the one
// at index 7, of an even count the upper of the middle two, and 0 for none.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs both in interleaved rounds and reports the medians (ms) and their ratio: the floor is
// measured in the same run, on the same machine load.
void compareWithFloor(benchmark::State& state, const std::function<void()>& ours,
                      const std::function<void()>& floor, int rounds) {
    std::vector<double> oursMs;
    std::vector<double> floorMs;
    for (int i = 0; i < rounds; ++i) {
        qint64 start = monotonicNs();
        ours();
        oursMs.push_back(static_cast<double>(monotonicNs() - start) / 1e6);
        start = monotonicNs();
        floor();
        floorMs.push_back(static_cast<double>(monotonicNs() - start) / 1e6);
    }
    const double a = median(oursMs);
    const double b = median(floorMs);
    state.counters["store_ms"] = a;
    state.counters["plain_sqlite_ms"] = b;
    // A ratio of 3 means the store needs three times as long as plain SQLite; 0 marks a floor too
    // short to measure.
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

// The same documents in a plain SQLite table with an index made for the query, in a file
// with the store's settings (WAL, synchronous=FULL): what SQLite alone needs.
class PlainTable {
public:
    explicit PlainTable(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        // An INTEGER PRIMARY KEY that is not bound on insert counts up from 1 in a new table, so
        // document i gets id i + 1. The update benchmark relies on this to address rows.
        exec("CREATE TABLE items (id INTEGER PRIMARY KEY, parent TEXT NOT NULL, path TEXT NOT "
             "NULL UNIQUE, in_stock INTEGER, sort_order INTEGER, price INTEGER, data BLOB)");
        // Both equality columns come before the sort column, so the matching rows come out of the
        // index already in order and SQLite needs no sort step. The second index does the same for
        // the query without the stock filter.
        exec("CREATE INDEX items_query ON items (parent, in_stock, sort_order)");
        exec("CREATE INDEX items_order ON items (parent, sort_order)");
    }
    ~PlainTable() {
        // Statements go before the connection, since sqlite3_close refuses to close while one is
        // still prepared. Finalizing a null pointer does nothing, so queries that were never run
        // need no check.
        sqlite3_finalize(m_query);
        sqlite3_finalize(m_all);
        sqlite3_finalize(m_update);
        sqlite3_close(m_db);
    }

    void fill(const QString& collection, int count) {
        // One transaction around all inserts; otherwise each row would be a durable commit of its
        // own.
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO items (parent, path, in_stock, sort_order, price, data) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &insert, nullptr);
        const QByteArray parent = collection.toUtf8();
        for (int i = 0; i < count; ++i) {
            const Map item = menuItem(i);
            const QByteArray path =
                (collection + QStringLiteral("/doc%1").arg(i, 5, 10, QLatin1Char('0'))).toUtf8();
            const QByteArray data = engine::encodeMap(item);
            sqlite3_bind_text(insert, 1, parent.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, item.value("inStock").toBool() ? 1 : 0);
            sqlite3_bind_int(insert, 4, i);
            // The price column is only the target of update() and starts at 0; the item's price is
            // in the encoded data.
            sqlite3_bind_int(insert, 5, 0);
            sqlite3_bind_blob(insert, 6, data.constData(), static_cast<int>(data.size()),
                              SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // Makes the statement ready for the next row. The old bindings survive a reset, but
            // all six are bound again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }

    // The in-stock rows in order, read out.
    qsizetype queryInStock(const QString& collection) {
        return read(m_query,
                    "SELECT path, data FROM items WHERE parent = ?1 AND in_stock = 1 ORDER BY "
                    "sort_order",
                    collection);
    }
    qsizetype queryAll(const QString& collection) {
        return read(m_all, "SELECT path, data FROM items WHERE parent = ?1 ORDER BY sort_order",
                    collection);
    }
    // One durable update of one row.
    void update(int row, int price) {
        // Prepared on the first call and kept, so later rounds time the update and not the SQL
        // parsing. The median hides the slower first round.
        if (!m_update) {
            sqlite3_prepare_v2(m_db, "UPDATE items SET price = ?2 WHERE id = ?1", -1, &m_update,
                               nullptr);
        }
        // Takes the write lock at once instead of at the UPDATE. With synchronous=FULL the flush
        // to disk happens in the COMMIT, which makes this comparable to a durable commit of the
        // store.
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(m_update, 1, row);
        sqlite3_bind_int(m_update, 2, price);
        sqlite3_step(m_update);
        sqlite3_reset(m_update);
        exec("COMMIT");
    }

private:
    // The statement is passed by reference so that the first call fills the caller's member and
    // later calls reuse it.
    qsizetype read(sqlite3_stmt*& stmt, const char* sql, const QString& collection) {
        if (!stmt) {
            sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        }
        const QByteArray parent = collection.toUtf8();
        sqlite3_bind_text(stmt, 1, parent.constData(), -1, SQLITE_TRANSIENT);
        QList<QPair<QString, QByteArray>> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite's column pointers are valid only until the next step, so both values are
            // copied. The copying also belongs to the floor: a caller of the store gets its
            // documents in memory too.
            rows.append(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                 QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                            sqlite3_column_bytes(stmt, 1))});
        }
        // Ends the read as well as rewinding the statement; left open, it would hold on to its
        // view of the database.
        sqlite3_reset(stmt);
        return rows.size();
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_query = nullptr;
    sqlite3_stmt* m_all = nullptr;
    sqlite3_stmt* m_update = nullptr;
};

// Runs the event loop until the condition holds or the time is up. The condition is tested before
// the deadline, so one that already holds succeeds even with a timeout of 0. It keeps polling
// without sleeping, so it is no good for measuring idle cost.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_CommitOneDocument(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("bench.db"));
    int i = 0;
    for (auto _ : state) {
        Write w;
        w.kind = Write::Kind::set;
        // Cycles through 50 paths: the first 50 commits create documents, the later ones replace
        // them. i is already incremented when the revision below reads it, so revisions start at
        // 1.
        w.path = ResourcePath::parse(QStringLiteral("restaurants/r1/tables/t%1").arg(i++ % 50));
        w.data = {
            {"name", "T1"}, {"orderRevision", i}, {"updatedAt", FieldValue::serverTimestamp()}};
        store->commitNow({w});
    }
}
BENCHMARK(BM_CommitOneDocument)->Unit(benchmark::kMicrosecond);

void BM_QueryOverDocuments(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("bench.db"));
    const int count = static_cast<int>(state.range(0));
    // Filled before the loop, so the commits are not part of the measured time.
    fill(*store, QStringLiteral("restaurants/r1/items"), count);
    Firestore db(store);
    const Query query = db.collection("restaurants/r1/items")
                            .where("inStock", Op::equal, true)
                            .orderBy("sortOrder");
    qsizetype results = 0;
    for (auto _ : state) {
        QuerySpec spec = query.spec();
        results = store->runQueryNow(spec).size();
    }
    state.counters["results"] = static_cast<double>(results);
    PlainTable plain(dir.filePath("plain.db"));
    plain.fill(QStringLiteral("restaurants/r1/items"), count);
    // Runs after the timed loop, so its 15 rounds change only the counters and not the benchmark's
    // reported time.
    compareWithFloor(
        state, [&] { results = store->runQueryNow(query.spec()).size(); },
        [&] { plain.queryInStock(QStringLiteral("restaurants/r1/items")); }, 15);
}
BENCHMARK(BM_QueryOverDocuments)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

// A narrow range (5 % of the documents), as a report over a few days of bills reads.
void BM_RangeQueryOverDocuments(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("bench.db"));
    fill(*store, QStringLiteral("restaurants/r1/items"), 10000);
    Firestore db(store);
    // The range is half-open: 5000 to 5499, which is 500 of the 10000 documents, read from the
    // highest down.
    const Query query = db.collection("restaurants/r1/items")
                            .where("sortOrder", Op::greaterOrEqual, 5000)
                            .where("sortOrder", Op::less, 5500)
                            .orderBy("sortOrder", Direction::descending);
    qsizetype results = 0;
    for (auto _ : state) {
        results = store->runQueryNow(query.spec()).size();
    }
    state.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_RangeQueryOverDocuments)->Unit(benchmark::kMillisecond);

void BM_CommitFannedOutToLiveQueries(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("bench.db"));
    const int listeners = static_cast<int>(state.range(0));
    fill(*store, QStringLiteral("restaurants/r1/tables"), 30);
    Firestore db(store);
    int delivered = 0;
    // Declared after the store and the counter, so the registrations are destroyed before what
    // their callbacks refer to.
    std::vector<ListenerRegistration> regs;
    for (int i = 0; i < listeners; ++i) {
        regs.push_back(db.collection("restaurants/r1/tables")
                           .orderBy("sortOrder")
                           .snapshots([&](const QuerySnapshot&) { ++delivered; }));
    }
    // Each listener first gets a snapshot of the existing documents. These must be in before the
    // loop starts, or a late one would be counted as a commit's delivery.
    spinUntil([&] { return delivered == listeners; }, 10000);
    int i = 0;
    for (auto _ : state) {
        delivered = 0;
        Write w;
        w.kind = Write::Kind::update;
        w.path = ResourcePath::parse(
            QStringLiteral("restaurants/r1/tables/doc%1").arg(i % 30, 5, 10, QLatin1Char('0')));
        // The path above used i before this increment, so document and price belong to the same
        // step. Each visit writes a new price, so every commit is a real change: doc00003 starts
        // at 53, then gets 3, 33 and 63.
        w.fieldUpdates = {{FieldPath::parse("price"), Value(i++)}};
        store->commitNow({w}); // own commits reach own listeners before it returns
        // Tests for the exact number, so a listener called twice ends the run just like one that
        // was missed.
        if (delivered != listeners) {
            state.SkipWithError("not every listener got the commit");
            break;
        }
    }
    // The floor: the same durable update in plain SQLite, the result read once and handed to
    // every listener.
    PlainTable plain(dir.filePath("plain.db"));
    plain.fill(QStringLiteral("restaurants/r1/tables"), 30);
    std::vector<std::function<void(qsizetype)>> callbacks(static_cast<size_t>(listeners),
                                                          [&](qsizetype) { ++delivered; });
    compareWithFloor(
        state,
        [&] {
            Write w;
            w.kind = Write::Kind::update;
            w.path = ResourcePath::parse(
                QStringLiteral("restaurants/r1/tables/doc%1").arg(i % 30, 5, 10, QLatin1Char('0')));
            // Both lambdas advance the same i, so a round uses two steps: with i = 60 the store
            // updates doc00000, then the floor updates row 2 with price 61.
            w.fieldUpdates = {{FieldPath::parse("price"), Value(i++)}};
            store->commitNow({w});
        },
        [&] {
            // Row ids start at 1, hence the offset: steps 0 to 29 map to rows 1 to 30.
            plain.update(1 + i % 30, i);
            ++i;
            const qsizetype rows = plain.queryAll(QStringLiteral("restaurants/r1/tables"));
            for (const auto& cb : callbacks) {
                cb(rows);
            }
        },
        41);
}
BENCHMARK(BM_CommitFannedOutToLiveQueries)->Arg(100)->Unit(benchmark::kMicrosecond);

// A commit in another process reaching this process's listener (the peer stamps each write
// with the monotonic clock, which both processes share). The listener waits in a blocking
// event loop, as the application does. Arg 0: a temporary folder on disk; arg 1: a folder in
// /dev/shm, where a commit's flush to disk costs nothing, so what is left is the store's own
// way from one process to the other.
void BM_CrossProcessNotification(benchmark::State& state) {
    const bool inMemory = state.range(0) == 1;
    // Skipped with an error instead of falling back to a disk folder, whose flush times would be
    // reported as the in-memory result.
    if (inMemory && !QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    QTemporaryDir dir(inMemory ? QStringLiteral("/dev/shm/velmora-bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    const QString path = dir.filePath("shared.db");
    auto store = LocalStore::open(path);
    Firestore db(store);
    const int count = 100;
    std::vector<double> latenciesMs;   // stamp to snapshot
    std::vector<double> commitMs;      // how long the writer's commits took (durable on return)
    std::vector<double> afterCommitMs; // writer's commit returned to snapshot
    // One slot more than there are writes, so write n is found at index n and slot 0 stays unused.
    // -1 means that no snapshot with that number came.
    std::vector<double> sinceStamp(count + 1, -1);
    qint64 lastN = 0;
    QEventLoop loop;
    ListenerRegistration reg = db.doc("pings/p").snapshots([&](const DocumentSnapshot& s) {
        // The document does not exist until the peer's first write, so the opening snapshot has
        // nothing to time.
        if (!s.exists()) {
            return;
        }
        const qint64 n = s.get("n").toInt();
        // Counts a number once, at its first arrival, and keeps the index inside the vector. If
        // one snapshot covers several writes, the skipped numbers keep their -1 and drop out of
        // the statistics.
        if (n != lastN && n >= 1 && n <= count) {
            lastN = n;
            sinceStamp[static_cast<size_t>(n)] =
                static_cast<double>(monotonicNs() - s.get("sentAtNs").toInt()) / 1e6;
            // The last write ends the wait at once; the timers below only matter when it does not
            // arrive.
            if (n == count) {
                loop.quit();
            }
        }
    });
    // The condition never holds, so this simply handles events for 20 ms, time for the listener to
    // settle before the peer starts.
    spinUntil([] { return false; }, 20);
    const QString peer = QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_docstore_peer");
    for (auto _ : state) {
        std::fill(sinceStamp.begin(), sinceStamp.end(), -1);
        lastN = 0;
        QProcess writer;
        QObject::connect(&writer, &QProcess::finished, &loop, [&] {
            QTimer::singleShot(1000, &loop, &QEventLoop::quit); // the last snapshot may follow
        });
        writer.start(peer, {path, "write", "pings/p", QString::number(count), "3"});
        if (!writer.waitForStarted(5000)) {
            state.SkipWithError("peer process did not start");
            break;
        }
        // Upper limit for the whole exchange, in case the peer hangs and its finished signal never
        // comes.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        writer.waitForFinished(5000);
        // The peer prints one line for each write, the nanoseconds its commit took, so line n - 1
        // of the list belongs to write n.
        QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
        for (int n = 1; n <= count; ++n) {
            const double took = n <= lines.size() ? lines[n - 1].toDouble() / 1e6 : -1;
            const double latency = sinceStamp[static_cast<size_t>(n)];
            // A write counts only when both its times are known, which keeps the three lists the
            // same length and in step.
            if (latency < 0 || took < 0) {
                continue;
            }
            latenciesMs.push_back(latency);
            commitMs.push_back(took);
            // A snapshot 1.5 ms after the stamp of a commit that took 2 ms gives -0.5 ms.
            afterCommitMs.push_back(latency - took);
        }
    }
    // Without samples the percentile function below would index an empty vector.
    if (latenciesMs.empty()) {
        return;
    }
    // Sorts a copy and picks by rank: of 100 samples p50 is index 50 and p99 is index 99, the
    // largest. The upper bound keeps p = 1 inside the vector.
    auto pct = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
    };
    // From the writer taking the commit's stamp to the listener's snapshot: the commit's
    // own durable write (commit_*) is part of it.
    state.counters["p50_ms"] = pct(latenciesMs, 0.50);
    state.counters["p99_ms"] = pct(latenciesMs, 0.99);
    state.counters["commit_p50_ms"] = pct(commitMs, 0.50);
    state.counters["commit_p99_ms"] = pct(commitMs, 0.99);
    // From the writer's commit call returning: below zero when the snapshot came first (the
    // others are woken before the call returns).
    state.counters["after_commit_p50_ms"] = pct(afterCommitMs, 0.50);
    state.counters["after_commit_p99_ms"] = pct(afterCommitMs, 0.99);
    // Less than the 100 writes sent when snapshots were merged or did not arrive; the percentiles
    // then rest on fewer samples.
    state.counters["received"] = static_cast<double>(latenciesMs.size());

    // Idle, with the listener open: the processor time this process spends waiting.
    QEventLoop idle;
    // A blocking loop runs for one second, so the difference reads directly as milliseconds per
    // second. Background threads count too, so any polling would show up here.
    const qint64 cpuBefore = processCpuNs();
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
    state.counters["idle_cpu_ms_per_s"] = static_cast<double>(processCpuNs() - cpuBefore) / 1e6;
}
// Keep this at one iteration, which already sends 100 writes: the 30 s timer stays pending on the
// shared loop and could end a second iteration's wait early.
BENCHMARK(BM_CrossProcessNotification)
    ->ArgName("in_memory")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The event loops, timers and the peer process in the benchmarks need the application object,
    // so it is created first and outlives them all.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
