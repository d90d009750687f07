// The kitchen board with 200 open orders of three rounds each, offscreen at 1366 px, one card per
// order, fed by a live query of a real embedded store: one changed snapshot (a line served on one
// order) through the board model and the card redraw, the serve blink, layout and deferred
// deletions included. Target: at most 16 ms per changed snapshot, with only the changed card
// redrawn. The floor is decoding the snapshot's 200 documents alone, measured in the same run;
// beside it, the board model alone.

#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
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

// The order's nine lines in three rounds, sent in the last ten minutes; the first `served`
// lines served.
Map orderData(int o, int served) {
    static const qint64 base = QDateTime::currentSecsSinceEpoch() - 600;
    Array items;
    int position = 0;
    for (int round = 0; round < 3; ++round) {
        for (int l = 0; l < 3; ++l, ++position) {
            Map line{{"name", QStringLiteral("Dish %1 (Half)").arg(l)},
                     {"qty", 1 + l},
                     {"price", 120.0},
                     {"itemId", QStringLiteral("i%1").arg(l)},
                     {"groupIndex", round},
                     {"addedAt", Value(Timestamp{base + o + round * 60, 0})}};
            if (position < served) {
                line.insert("isServed", true);
            }
            items.append(Value(line));
        }
    }
    return {{"name", QStringLiteral("Table %1").arg(o + 1)},
            {"items", Value(items)},
            {"orderRevision", served},
            {"createdAt", Value(Timestamp{base + o, 0})}};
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
double g_boardMs = 0;
int g_redrawn = 0;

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

// The same measurement with or without the page.
template <typename Handle> double runChangedSnapshots(benchmark::State& state, Handle handle) {
    int served = 0;
    QElapsedTimer timer;
    qint64 iterations = 0;
    qint64 nanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        served = served % 9 + 1;
        docstore::QuerySnapshot next = g_fixture->serve(served);
        QApplication::processEvents();
        state.ResumeTiming();
        timer.start();
        {
            const docstore::QuerySnapshot current = std::move(next);
            handle(current);
        }
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nanos += timer.nsecsElapsed();
        ++iterations;
    }
    return static_cast<double>(nanos) / 1e6 / static_cast<double>(iterations);
}

void BM_ChangedSnapshotThroughBoardAndCards(benchmark::State& state) {
    KitchenOrdersView view;
    view.resize(1366, 768);
    view.show();
    view.setActive(true);
    view.controller().handleSnapshot(g_fixture->last);
    QApplication::processEvents();
    g_changedMs = runChangedSnapshots(state, [&](const docstore::QuerySnapshot& snapshot) {
        view.controller().handleSnapshot(snapshot);
        g_redrawn = view.cardsBuiltLastTime();
    });
    state.counters["cards_redrawn"] = g_redrawn;
}
BENCHMARK(BM_ChangedSnapshotThroughBoardAndCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChangedSnapshotThroughBoardOnly(benchmark::State& state) {
    KitchenOrdersController board;
    board.start();
    board.setActive(true);
    board.handleSnapshot(g_fixture->last);
    g_boardMs = runChangedSnapshots(
        state, [&](const docstore::QuerySnapshot& snapshot) { board.handleSnapshot(snapshot); });
}
BENCHMARK(BM_ChangedSnapshotThroughBoardOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    std::printf("kitchen: changed snapshot of %d orders through the board and the cards %.3f ms "
                "(target <= %.1f ms), the board alone %.3f ms; floor (decode alone) %.3f ms; "
                "ratios to the floor %.1f and %.1f; cards redrawn %d\n",
                kOrders, g_changedMs, kTargetMs, g_boardMs, g_floorMs, ratio(g_changedMs),
                ratio(g_boardMs), g_redrawn);
    settings::SettingsStore::setLocationForTesting({});
    return 0;
}
