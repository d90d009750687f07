// The tables dashboard with 200 open orders of three rounds each, offscreen at 1366 px: one
// changed snapshot (a line served on one order) through the board model and the card rebuild.
// Target: at most 16 ms per changed snapshot, and only the changed card rebuilt. The floor is
// decoding the snapshot's 200 documents alone, measured in the same run.

#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/models/dashboard_board.h"
#include "app/features/tables/views/table_dashboard_view.h"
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

QList<TableOrder> ordersWith(int servedOrder, int servedCount) {
    QList<TableOrder> orders;
    for (int o = 0; o < kOrders; ++o) {
        Array items;
        int position = 0;
        for (int round = 0; round < 3; ++round) {
            for (int l = 0; l < 3; ++l, ++position) {
                Map line{{"name", QStringLiteral("Dish %1 (Half)").arg(l)},
                         {"qty", 1 + l},
                         {"price", 120.0},
                         {"groupIndex", round},
                         {"addedAt", Value(Timestamp{1'700'000'000 + round * 600, 0})}};
                if (o == servedOrder && position < servedCount) {
                    line.insert("isServed", true);
                }
                items.append(Value(line));
            }
        }
        orders.append(TableOrder::decode(QStringLiteral("doc%1").arg(o),
                                         {{"name", QStringLiteral("Table %1").arg(o + 1)},
                                          {"items", Value(items)},
                                          {"orderRevision", o == servedOrder ? servedCount : 0},
                                          {"createdAt", Value(Timestamp{1'700'000'000 + o, 0})}}));
    }
    return orders;
}

double g_floorMs = 0;
double g_changedMs = 0;
int g_rebuilt = 0;

void BM_DecodeSnapshotFloor(benchmark::State& state) {
    QList<Map> documents;
    for (const TableOrder& order : ordersWith(-1, 0)) {
        docstore::Array items;
        for (const OrderLine& line : order.lines()) {
            items.append(line.toValue());
        }
        documents.append({{"name", order.name}, {"items", Value(items)}});
    }
    QElapsedTimer timer;
    qint64 iterations = 0;
    timer.start();
    for (auto _ : state) {
        QList<TableOrder> decoded;
        for (qsizetype i = 0; i < documents.size(); ++i) {
            decoded.append(TableOrder::decode(QString::number(i), documents[i]));
        }
        benchmark::DoNotOptimize(decoded);
        ++iterations;
    }
    g_floorMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(iterations);
}
BENCHMARK(BM_DecodeSnapshotFloor)->Unit(benchmark::kMillisecond);

void BM_ChangedSnapshotThroughModelAndCards(benchmark::State& state) {
    TableDashboardView view;
    view.resize(1366, 768);
    view.show();
    view.controller().handleBoard(DashboardBoard::fromOrders(ordersWith(-1, 0)));
    QApplication::processEvents();
    int served = 0;
    QElapsedTimer timer;
    qint64 iterations = 0;
    qint64 nanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        served = served % 9 + 1;
        DashboardBoard next = DashboardBoard::fromOrders(ordersWith(7, served));
        state.ResumeTiming();
        timer.start();
        view.controller().handleBoard(std::move(next));
        QApplication::sendPostedEvents();
        nanos += timer.nsecsElapsed();
        ++iterations;
        g_rebuilt = view.cardsBuiltLastTime();
    }
    g_changedMs = static_cast<double>(nanos) / 1e6 / static_cast<double>(iterations);
    state.counters["cards_rebuilt"] = g_rebuilt;
}
BENCHMARK(BM_ChangedSnapshotThroughModelAndCards)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    settings::SettingsStore::setLocationForTesting(dir.filePath(QStringLiteral("settings.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("changed snapshot of %d orders: %.3f ms (target <= %.1f ms), floor (decode alone) "
                "%.3f ms, ratio to floor %.1f, cards rebuilt %d\n",
                kOrders, g_changedMs, kTargetMs, g_floorMs,
                g_floorMs > 0 ? g_changedMs / g_floorMs : 0.0, g_rebuilt);
    settings::SettingsStore::setLocationForTesting({});
    return 0;
}
