// Speed of the embedded document store: commit latency, a query over many documents, one
// commit fanned out to many live queries, and how fast another process's commit arrives.

#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

using namespace velmora::docstore;

namespace {

qint64 monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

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

void fill(LocalStore& store, const QString& collection, int count) {
    QList<Write> writes;
    for (int i = 0; i < count; ++i) {
        Write w;
        w.kind = Write::Kind::set;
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
}
BENCHMARK(BM_QueryOverDocuments)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

// A narrow range (5 % of the documents), as a report over a few days of bills reads.
void BM_RangeQueryOverDocuments(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("bench.db"));
    fill(*store, QStringLiteral("restaurants/r1/items"), 10000);
    Firestore db(store);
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
    std::vector<ListenerRegistration> regs;
    for (int i = 0; i < listeners; ++i) {
        regs.push_back(db.collection("restaurants/r1/tables")
                           .orderBy("sortOrder")
                           .snapshots([&](const QuerySnapshot&) { ++delivered; }));
    }
    spinUntil([&] { return delivered == listeners; }, 10000);
    int i = 0;
    for (auto _ : state) {
        delivered = 0;
        Write w;
        w.kind = Write::Kind::update;
        w.path = ResourcePath::parse(
            QStringLiteral("restaurants/r1/tables/doc%1").arg(i % 30, 5, 10, QLatin1Char('0')));
        w.fieldUpdates = {{FieldPath::parse("price"), Value(i++)}};
        store->commitNow({w}); // own commits reach own listeners before it returns
        if (delivered != listeners) {
            state.SkipWithError("not every listener got the commit");
            break;
        }
    }
}
BENCHMARK(BM_CommitFannedOutToLiveQueries)->Arg(100)->Unit(benchmark::kMicrosecond);

// A commit in another process reaching this process's listener (the peer stamps each write
// with the monotonic clock, which both processes share).
void BM_CrossProcessNotification(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.db");
    auto store = LocalStore::open(path);
    Firestore db(store);
    std::vector<double> latenciesMs;
    qint64 lastN = 0;
    ListenerRegistration reg = db.doc("pings/p").snapshots([&](const DocumentSnapshot& s) {
        if (!s.exists()) {
            return;
        }
        const qint64 n = s.get("n").toInt();
        if (n != lastN) {
            lastN = n;
            latenciesMs.push_back(static_cast<double>(monotonicNs() - s.get("sentAtNs").toInt()) /
                                  1e6);
        }
    });
    spinUntil([] { return false; }, 20);
    const QString peer = QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_docstore_peer");
    for (auto _ : state) {
        latenciesMs.clear();
        lastN = 0;
        QProcess writer;
        const int count = 100;
        writer.start(peer, {path, "write", "pings/p", QString::number(count), "3"});
        if (!writer.waitForStarted(5000)) {
            state.SkipWithError("peer process did not start");
            break;
        }
        spinUntil([&] { return lastN == count || writer.state() == QProcess::NotRunning; }, 30000);
        spinUntil([&] { return lastN == count; }, 1000);
        writer.waitForFinished(5000);
    }
    if (latenciesMs.empty()) {
        return;
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    auto pct = [&](double p) {
        return latenciesMs[std::min(
            latenciesMs.size() - 1,
            static_cast<size_t>(p * static_cast<double>(latenciesMs.size())))];
    };
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["received"] = static_cast<double>(latenciesMs.size());
}
BENCHMARK(BM_CrossProcessNotification)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
