// The tables dashboard with 200 open orders of three rounds each, offscreen at 1366 px, fed by a
// live query of a real embedded store: one changed snapshot (a line served on one order) through
// the board model and the card rebuild, layout and painting included.
// Target: at most 16 ms per changed snapshot, and only the changed card redrawn. The floor is
// decoding the snapshot's 200 documents alone, measured in the same run; beside it, the same
// change with every document handed over anew (as a read over the network after a refresh or a
// reconnect gives them).

#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/models/dashboard_board.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace velmora;
using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

constexpr int kOrders = 200;
constexpr int kChangedOrder = 7;
constexpr double kTargetMs = 16.0;

// The order's nine lines in three rounds; the first `served` lines served.
Map orderData(int o, int served) {
    Array items;
    int position = 0;
    for (int round = 0; round < 3; ++round) {
        for (int l = 0; l < 3; ++l, ++position) {
            Map line{{"name", QStringLiteral("Dish %1 (Half)").arg(l)},
                     {"qty", 1 + l},
                     {"price", 120.0},
                     {"category", QStringLiteral("Mains")},
                     {"categoryId", QStringLiteral("c1")},
                     {"itemId", QStringLiteral("i%1").arg(l)},
                     {"groupIndex", round},
                     {"addedAt", Value(Timestamp{1'700'000'000 + round * 600, 0})}};
            if (position < served) {
                line.insert("isServed", true);
            }
            items.append(Value(line));
        }
    }
    return {{"name", QStringLiteral("Table %1").arg(o + 1)},
            {"items", Value(items)},
            {"orderRevision", served},
            {"createdAt", Value(Timestamp{1'700'000'000 + o, 0})}};
}

// The store, its open orders, a live query of them and the last snapshot it delivered.
struct Fixture {
    Fixture() {
        store = docstore::LocalStore::open(dir.filePath(QStringLiteral("bench.db")));
        docstore::Firestore db(store);
        tables = db.collection(QStringLiteral("restaurants/r1/tables"));
        docstore::WriteBatch batch = db.batch();
        for (int o = 0; o < kOrders; ++o) {
            batch.set(tables.doc(QStringLiteral("doc%1").arg(o)), orderData(o, 0));
        }
        testing::runTask(batch.commit());
        live = tables.orderBy(QStringLiteral("createdAt"))
                   .snapshots([this](const docstore::QuerySnapshot& s) {
                       last = s;
                       ++delivered;
                   });
        testing::waitUntil([this] { return delivered > 0 && last.size() == kOrders; });
    }

    // Serves the changed order's first `served` lines and waits for the live query's snapshot.
    const docstore::QuerySnapshot& serve(int served) {
        const int before = delivered;
        const Map data = orderData(kChangedOrder, served);
        testing::runTask(tables.doc(QStringLiteral("doc%1").arg(kChangedOrder)).set(data));
        testing::waitUntil([&] { return delivered > before; });
        return last;
    }

    QTemporaryDir dir;
    std::shared_ptr<docstore::LocalStore> store;
    docstore::CollectionReference tables;
    docstore::ListenerRegistration live;
    docstore::QuerySnapshot last;
    int delivered = 0;
};

Fixture* g_fixture = nullptr;
double g_floorMs = 0;
double g_changedMs = 0;
double g_freshMs = 0;
int g_rebuilt = 0;

void BM_DecodeSnapshotFloor(benchmark::State& state) {
    const docstore::QuerySnapshot snapshot = g_fixture->last;
    QElapsedTimer timer;
    qint64 iterations = 0;
    timer.start();
    for (auto _ : state) {
        QList<TableOrder> decoded;
        for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
            decoded.append(TableOrder::decode(doc.id(), doc.data()));
        }
        benchmark::DoNotOptimize(decoded);
        ++iterations;
    }
    g_floorMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(iterations);
}
BENCHMARK(BM_DecodeSnapshotFloor)->Unit(benchmark::kMillisecond);

// The snapshot with every document's data made anew (equal values, nothing shared), as a read
// over the network hands them over.
docstore::QuerySnapshot madeAnew(const docstore::QuerySnapshot& snapshot, int served) {
    QList<docstore::DocumentSnapshot> docs;
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        docstore::StoredDocument stored = *doc.stored();
        const int o = doc.id().mid(3).toInt();
        stored.fields = orderData(o, o == kChangedOrder ? served : 0);
        docs.append(docstore::DocumentSnapshot(nullptr, doc.path(), stored, doc.metadata()));
    }
    return docstore::QuerySnapshot(docs, {}, snapshot.metadata());
}

// fresh: no document of the snapshot is the one seen before.
void runChangedSnapshots(benchmark::State& state, bool fresh, double& resultMs) {
    TableDashboardView view;
    view.resize(1366, 768);
    view.show();
    view.controller().handleSnapshot(g_fixture->last);
    QApplication::processEvents();
    int served = 0;
    QElapsedTimer timer;
    qint64 iterations = 0;
    qint64 nanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        served = served % 9 + 1;
        docstore::QuerySnapshot next = g_fixture->serve(served);
        if (fresh) {
            next = madeAnew(next, served);
        }
        QApplication::processEvents();
        state.ResumeTiming();
        timer.start();
        {
            // The snapshot goes with the iteration, inside the time: what it alone held is
            // freed here.
            const docstore::QuerySnapshot current = std::move(next);
            view.controller().handleSnapshot(current);
        }
        QApplication::sendPostedEvents();
        // The rows a card replaced go too (deferred deletions are not among the posted events
        // sent above).
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nanos += timer.nsecsElapsed();
        ++iterations;
        g_rebuilt = view.cardsBuiltLastTime();
    }
    resultMs = static_cast<double>(nanos) / 1e6 / static_cast<double>(iterations);
    state.counters["cards_redrawn"] = g_rebuilt;
}

void BM_ChangedSnapshotThroughModelAndCards(benchmark::State& state) {
    runChangedSnapshots(state, false, g_changedMs);
}
BENCHMARK(BM_ChangedSnapshotThroughModelAndCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChangedSnapshotReadAfresh(benchmark::State& state) {
    runChangedSnapshots(state, true, g_freshMs);
}
BENCHMARK(BM_ChangedSnapshotReadAfresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    settings::SettingsStore::setLocationForTesting(dir.filePath(QStringLiteral("settings.json")));
    {
        Fixture fixture;
        g_fixture = &fixture;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_fixture = nullptr;
    }
    auto ratio = [](double ms) { return g_floorMs > 0 ? ms / g_floorMs : 0.0; };
    std::printf("changed snapshot of %d orders (live query): %.3f ms (target <= %.1f ms), floor "
                "(decode of the %d documents alone) %.3f ms, ratio to floor %.2f, cards redrawn "
                "%d\n",
                kOrders, g_changedMs, kTargetMs, kOrders, g_floorMs, ratio(g_changedMs), g_rebuilt);
    std::printf("the same change read afresh (every document new): %.3f ms, ratio to floor %.2f\n",
                g_freshMs, ratio(g_freshMs));
    settings::SettingsStore::setLocationForTesting({});
    return 0;
}
