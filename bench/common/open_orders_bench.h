#pragma once

// What the board benchmarks (the dashboard's, the kitchen's) share: 200 open orders of three
// rounds each in a real embedded store, a live query of them, one order served line by line,
// the floor (decoding the snapshot's documents alone) and the timing of one changed snapshot
// handed to a board, its posted events and deferred deletions included.

#include "app/records/table_order.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace velmora::bench {

constexpr int kOrders = 200;
constexpr int kChangedOrder = 7;
constexpr double kTargetMs = 16.0;

// The order's nine lines in three rounds, sent in the last ten minutes; the first `served`
// lines served.
inline docstore::Map openOrderData(int o, int served) {
    static const qint64 base = QDateTime::currentSecsSinceEpoch() - 600;
    docstore::Array items;
    int position = 0;
    for (int round = 0; round < 3; ++round) {
        for (int l = 0; l < 3; ++l, ++position) {
            docstore::Map line{
                {"name", QStringLiteral("Dish %1 (Half)").arg(l)},
                {"qty", 1 + l},
                {"price", 120.0},
                {"category", QStringLiteral("Mains")},
                {"categoryId", QStringLiteral("c1")},
                {"itemId", QStringLiteral("i%1").arg(l)},
                {"groupIndex", round},
                {"addedAt", docstore::Value(docstore::Timestamp{base + o + round * 60, 0})}};
            if (position < served) {
                line.insert("isServed", true);
            }
            items.append(docstore::Value(line));
        }
    }
    return {{"name", QStringLiteral("Table %1").arg(o + 1)},
            {"items", docstore::Value(items)},
            {"orderRevision", served},
            {"createdAt", docstore::Value(docstore::Timestamp{base + o, 0})}};
}

// The store, its open orders, a live query of them and the last snapshot it delivered.
struct OpenOrdersFixture {
    OpenOrdersFixture() {
        store = docstore::LocalStore::open(dir.filePath(QStringLiteral("bench.db")));
        docstore::Firestore db(store);
        tables = db.collection(QStringLiteral("restaurants/r1/tables"));
        docstore::WriteBatch batch = db.batch();
        for (int o = 0; o < kOrders; ++o) {
            batch.set(tables.doc(QStringLiteral("doc%1").arg(o)), openOrderData(o, 0));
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
        const docstore::Map data = openOrderData(kChangedOrder, served);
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

// The fixture of the running benchmarks (set by runBoardBenchmarks).
inline OpenOrdersFixture*& openOrders() {
    static OpenOrdersFixture* fixture = nullptr;
    return fixture;
}

// The mean time to decode the snapshot's documents, in ms, over the benchmark's iterations.
inline double decodeFloorMs(benchmark::State& state) {
    const docstore::QuerySnapshot snapshot = openOrders()->last;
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
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(iterations);
}

// The mean time, in ms, of handing one changed snapshot to `handle` (the next line of the
// changed order served each time; `prepare` may make it over first, outside the time), with the
// posted events and the deferred deletions it leaves.
inline double timeChangedSnapshots(
    benchmark::State& state, const std::function<void(const docstore::QuerySnapshot&)>& handle,
    const std::function<docstore::QuerySnapshot(docstore::QuerySnapshot, int served)>& prepare =
        {}) {
    int served = 0;
    QElapsedTimer timer;
    qint64 iterations = 0;
    qint64 nanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        served = served % 9 + 1;
        docstore::QuerySnapshot next = openOrders()->serve(served);
        if (prepare) {
            next = prepare(std::move(next), served);
        }
        QApplication::processEvents();
        state.ResumeTiming();
        timer.start();
        {
            // The snapshot goes with the iteration, inside the time: what it alone held is
            // freed here.
            const docstore::QuerySnapshot current = std::move(next);
            handle(current);
        }
        QApplication::sendPostedEvents();
        // The rows a card replaced go too (deferred deletions are not among the posted events
        // sent above).
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nanos += timer.nsecsElapsed();
        ++iterations;
    }
    return static_cast<double>(nanos) / 1e6 / static_cast<double>(iterations);
}

// Runs the registered benchmarks offscreen over a fresh fixture and settings file, then `report`.
inline int runBoardBenchmarks(int argc, char** argv, const std::function<void()>& report) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    settings::SettingsStore::setLocationForTesting(dir.filePath(QStringLiteral("settings.json")));
    {
        OpenOrdersFixture fixture;
        openOrders() = &fixture;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        openOrders() = nullptr;
    }
    report();
    settings::SettingsStore::setLocationForTesting({});
    return 0;
}

} // namespace velmora::bench
