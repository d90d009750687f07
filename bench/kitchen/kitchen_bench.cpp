// The kitchen board with 200 open orders of three rounds each, offscreen at 1366 px, one card per
// order: one changed snapshot (a line served on one order) through the board model and the card
// rebuild, the serve blink included. Target: at most 16 ms per changed snapshot, with only the
// changed card rebuilt. The floor is decoding the snapshot's 200 documents alone, measured in the
// same run.

#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "platform/settings/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace velmora;
using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

constexpr int kOrders = 200;
constexpr double kTargetMs = 16.0;

QList<Map> documents(int servedOrder, int servedCount) {
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 600;
    QList<Map> docs;
    for (int o = 0; o < kOrders; ++o) {
        Array items;
        int position = 0;
        for (int round = 0; round < 3; ++round) {
            for (int l = 0; l < 3; ++l, ++position) {
                Map line{{"name", QStringLiteral("Dish %1 (Half)").arg(l)},
                         {"qty", 1 + l},
                         {"price", 120.0},
                         {"groupIndex", round},
                         {"addedAt", Value(Timestamp{base + o + round * 60, 0})}};
                if (o == servedOrder && position < servedCount) {
                    line.insert("isServed", true);
                }
                items.append(Value(line));
            }
        }
        docs.append({{"name", QStringLiteral("Table %1").arg(o + 1)},
                     {"items", Value(items)},
                     {"createdAt", Value(Timestamp{base + o, 0})}});
    }
    return docs;
}

QList<TableOrder> decode(const QList<Map>& docs) {
    QList<TableOrder> orders;
    orders.reserve(docs.size());
    for (qsizetype i = 0; i < docs.size(); ++i) {
        orders.append(TableOrder::decode(QStringLiteral("doc%1").arg(i), docs[i]));
    }
    return orders;
}

double g_floorMs = 0;
double g_changedMs = 0;
int g_rebuilt = 0;
int g_cards = 0;

void BM_DecodeSnapshotFloor(benchmark::State& state) {
    const QList<Map> docs = documents(-1, 0);
    QElapsedTimer timer;
    qint64 iterations = 0;
    timer.start();
    for (auto _ : state) {
        QList<TableOrder> orders = decode(docs);
        benchmark::DoNotOptimize(orders);
        ++iterations;
    }
    g_floorMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(iterations);
}
BENCHMARK(BM_DecodeSnapshotFloor)->Unit(benchmark::kMillisecond);

void BM_ChangedSnapshotThroughBoardAndCards(benchmark::State& state) {
    KitchenOrdersView view;
    view.resize(1366, 768);
    view.show();
    view.setActive(true);
    view.controller().handleOrders(decode(documents(-1, 0)));
    QApplication::processEvents();
    // One changed snapshot before timing: the first one after the board was built also settles
    // the layout of all cards.
    view.controller().handleOrders(decode(documents(3, 1)));
    QApplication::processEvents();
    int served = 0;
    QElapsedTimer timer;
    qint64 iterations = 0;
    qint64 nanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        served = served % 9 + 1;
        const QList<Map> docs = documents(7, served);
        state.ResumeTiming();
        timer.start();
        view.controller().handleOrders(decode(docs));
        g_rebuilt = view.cardsBuiltLastTime();
        QApplication::sendPostedEvents();
        nanos += timer.nsecsElapsed();
        ++iterations;
        g_cards = static_cast<int>(view.cards().size());
    }
    g_changedMs = static_cast<double>(nanos) / 1e6 / static_cast<double>(iterations);
    state.counters["cards_rebuilt"] = g_rebuilt;
}
BENCHMARK(BM_ChangedSnapshotThroughBoardAndCards)->Unit(benchmark::kMillisecond);

// The board model alone (no screen): where the snapshot's time goes that is not the cards'.
void BM_ChangedSnapshotThroughBoardOnly(benchmark::State& state) {
    KitchenOrdersController board;
    board.start();
    board.setActive(true);
    board.handleOrders(decode(documents(-1, 0)));
    int served = 0;
    for (auto _ : state) {
        state.PauseTiming();
        served = served % 9 + 1;
        const QList<Map> docs = documents(7, served);
        state.ResumeTiming();
        board.handleOrders(decode(docs));
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_ChangedSnapshotThroughBoardOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    settings::SettingsStore::setLocationForTesting(dir.filePath(QStringLiteral("settings.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("kitchen: changed snapshot of %d orders: %.3f ms (target <= %.1f ms), floor "
                "(decode alone) %.3f ms, ratio to floor %.1f, cards rebuilt %d of %d\n",
                kOrders, g_changedMs, kTargetMs, g_floorMs,
                g_floorMs > 0 ? g_changedMs / g_floorMs : 0.0, g_rebuilt, g_cards);
    settings::SettingsStore::setLocationForTesting({});
    return 0;
}
