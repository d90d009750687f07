// The kitchen board with 200 open orders of three rounds each, offscreen at 1366 px, one card per
// order, fed by a live query of a real embedded store: one changed snapshot (a line served on one
// order) through the board model and the card redraw, the serve blink, layout and deferred
// deletions included. Target: at most 16 ms per changed snapshot, with only the changed card
// redrawn. The floor is decoding the snapshot's 200 documents alone, measured in the same run;
// beside it, the board model alone.

#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "bench/common/open_orders_bench.h"

#include <cstdio>

namespace {

using namespace velmora;
using namespace velmora::bench;

double g_floorMs = 0;
double g_changedMs = 0;
double g_boardMs = 0;
int g_redrawn = 0;

void BM_DecodeSnapshotFloor(benchmark::State& state) {
    g_floorMs = decodeFloorMs(state);
}
BENCHMARK(BM_DecodeSnapshotFloor)->Unit(benchmark::kMillisecond);

void BM_ChangedSnapshotThroughBoardAndCards(benchmark::State& state) {
    KitchenOrdersView view;
    view.resize(1366, 768);
    view.show();
    view.setActive(true);
    view.controller().handleSnapshot(openOrders()->last);
    QApplication::processEvents();
    g_changedMs = timeChangedSnapshots(state, [&](const docstore::QuerySnapshot& snapshot) {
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
    board.handleSnapshot(openOrders()->last);
    g_boardMs = timeChangedSnapshots(
        state, [&](const docstore::QuerySnapshot& snapshot) { board.handleSnapshot(snapshot); });
}
BENCHMARK(BM_ChangedSnapshotThroughBoardOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return runBoardBenchmarks(argc, argv, [] {
        auto ratio = [](double ms) { return g_floorMs > 0 ? ms / g_floorMs : 0.0; };
        std::printf("kitchen: changed snapshot of %d orders through the board and the cards %.3f "
                    "ms (target <= %.1f ms), the board alone %.3f ms; floor (decode alone) %.3f "
                    "ms; ratios to the floor %.1f and %.1f; cards redrawn %d\n",
                    kOrders, g_changedMs, kTargetMs, g_boardMs, g_floorMs, ratio(g_changedMs),
                    ratio(g_boardMs), g_redrawn);
    });
}
