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
#include "bench/common/open_orders_bench.h"

#include <cstdio>

namespace {

using namespace velmora;
using namespace velmora::bench;

double g_floorMs = 0;
double g_changedMs = 0;
double g_freshMs = 0;
int g_rebuilt = 0;

void BM_DecodeSnapshotFloor(benchmark::State& state) {
    g_floorMs = decodeFloorMs(state);
}
BENCHMARK(BM_DecodeSnapshotFloor)->Unit(benchmark::kMillisecond);

// The snapshot with every document's data made anew (equal values, nothing shared), as a read
// over the network hands them over.
docstore::QuerySnapshot madeAnew(const docstore::QuerySnapshot& snapshot, int served) {
    QList<docstore::DocumentSnapshot> docs;
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        docstore::StoredDocument stored = *doc.stored();
        const int o = doc.id().mid(3).toInt();
        stored.fields = openOrderData(o, o == kChangedOrder ? served : 0);
        docs.append(docstore::DocumentSnapshot(nullptr, doc.path(), stored, doc.metadata()));
    }
    return docstore::QuerySnapshot(docs, {}, snapshot.metadata());
}

// fresh: no document of the snapshot is the one seen before.
double runChangedSnapshots(benchmark::State& state, bool fresh) {
    TableDashboardView view;
    view.resize(1366, 768);
    view.show();
    view.controller().handleSnapshot(openOrders()->last);
    QApplication::processEvents();
    const double ms = timeChangedSnapshots(
        state,
        [&](const docstore::QuerySnapshot& snapshot) {
            view.controller().handleSnapshot(snapshot);
            g_rebuilt = view.cardsBuiltLastTime();
        },
        fresh ? madeAnew : std::function<docstore::QuerySnapshot(docstore::QuerySnapshot, int)>());
    state.counters["cards_redrawn"] = g_rebuilt;
    return ms;
}

void BM_ChangedSnapshotThroughModelAndCards(benchmark::State& state) {
    g_changedMs = runChangedSnapshots(state, false);
}
BENCHMARK(BM_ChangedSnapshotThroughModelAndCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChangedSnapshotReadAfresh(benchmark::State& state) {
    g_freshMs = runChangedSnapshots(state, true);
}
BENCHMARK(BM_ChangedSnapshotReadAfresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return runBoardBenchmarks(argc, argv, [] {
        auto ratio = [](double ms) { return g_floorMs > 0 ? ms / g_floorMs : 0.0; };
        std::printf("changed snapshot of %d orders (live query): %.3f ms (target <= %.1f ms), "
                    "floor (decode of the %d documents alone) %.3f ms, ratio to floor %.2f, "
                    "cards redrawn %d\n",
                    kOrders, g_changedMs, kTargetMs, kOrders, g_floorMs, ratio(g_changedMs),
                    g_rebuilt);
        std::printf("the same change read afresh (every document new): %.3f ms, ratio to floor "
                    "%.2f\n",
                    g_freshMs, ratio(g_freshMs));
    });
}
