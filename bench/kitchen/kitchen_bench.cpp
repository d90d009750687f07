// The kitchen page as the shell builds it (the board, its filter controls, menu filter and
// pending index) with 200 open orders of three rounds each, offscreen at 1366 px, fed by a live
// query of a real embedded store: one changed snapshot (a line served on one order) through the
// board model and the redraw, the serve blink, layout and deferred deletions included, once with
// the order cards and once with the preparation view. Target: at most 16 ms per changed snapshot
// for each, with only the changed card redrawn. A blink tick (the delayed rounds' 450 ms phase,
// the preparation view's item blink) repaints and builds no widget: the widgets created per tick
// are counted. The floor is decoding the snapshot's 200 documents alone, measured in the same
// run; beside it, the board model alone.

#include "app/core/services/kitchen_settings.h"
#include "app/features/kitchen/bindings/kitchen_binding.h"
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/views/kitchen_display_controls.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"
#include "bench/common/open_orders_bench.h"

#include <cstdio>

namespace {

using namespace velmora;
using namespace velmora::bench;

double g_floorMs = 0;
double g_changedMs = 0;
double g_preparationMs = 0;
double g_boardMs = 0;
int g_redrawn = 0;
int g_widgetsPerTick = -1;
int g_widgetsPerPreparationTick = -1;

// Counts the widgets made while it lives.
class WidgetBirths : public QObject {
public:
    WidgetBirths() { qApp->installEventFilter(this); }
    ~WidgetBirths() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType() &&
            !m_seen.contains(watched)) {
            m_seen.insert(watched);
            ++count;
        }
        return false;
    }

private:
    QSet<QObject*> m_seen;
};

// The page as the shell builds it, shown, with the first snapshot on it.
struct KitchenPage {
    explicit KitchenPage(bool preparation) {
        testing::runTask(KitchenSettings::setPreparationViewEnabled(preparation));
        // The kitchen's own parts (its pending badge on order lines).
        KitchenBinding::dependencies();
        view.resize(1366, 768);
        KitchenDisplayControls::attach(&view);
        view.show();
        view.setActive(true);
        view.controller().handleSnapshot(openOrders()->last);
        QApplication::processEvents();
    }
    ~KitchenPage() { testing::runTask(KitchenSettings::setPreparationViewEnabled(false)); }
    // The widgets made by one blink tick, its posted events included.
    int widgetsPerTick(const std::function<void()>& tick) {
        QApplication::processEvents();
        WidgetBirths births;
        tick();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return births.count;
    }
    KitchenOrdersView view;
};

void BM_DecodeSnapshotFloor(benchmark::State& state) {
    g_floorMs = decodeFloorMs(state);
}
BENCHMARK(BM_DecodeSnapshotFloor)->Unit(benchmark::kMillisecond);

void BM_ChangedSnapshotThroughBoardAndCards(benchmark::State& state) {
    KitchenPage page(false);
    g_changedMs = timeChangedSnapshots(state, [&](const docstore::QuerySnapshot& snapshot) {
        page.view.controller().handleSnapshot(snapshot);
        g_redrawn = page.view.cardsBuiltLastTime();
    });
    state.counters["cards_redrawn"] = g_redrawn;
    g_widgetsPerTick =
        page.widgetsPerTick([&] { emit page.view.controller().decorationsChanged(); });
    state.counters["widgets_per_blink_tick"] = g_widgetsPerTick;
}
BENCHMARK(BM_ChangedSnapshotThroughBoardAndCards)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChangedSnapshotThroughThePreparationView(benchmark::State& state) {
    KitchenPage page(true);
    g_preparationMs = timeChangedSnapshots(state, [&](const docstore::QuerySnapshot& snapshot) {
        page.view.controller().handleSnapshot(snapshot);
    });
    // The delayed rounds' phase, and an item blinking on and off.
    g_widgetsPerPreparationTick = page.widgetsPerTick([&] {
        emit page.view.controller().decorationsChanged();
        if (auto* list = page.view.findChild<KitchenPreparationOrdersList*>()) {
            list->setBlinkingItems({QStringLiteral("dish 1 (half)")}, QColor(0xCC, 0xFF, 0x90));
            list->setBlinkingItems({}, QColor(0xCC, 0xFF, 0x90));
        }
    });
    state.counters["widgets_per_blink_tick"] = g_widgetsPerPreparationTick;
}
BENCHMARK(BM_ChangedSnapshotThroughThePreparationView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
        std::printf("kitchen: changed snapshot of %d orders through the page with the cards %.3f "
                    "ms and with the preparation view %.3f ms (target <= %.1f ms each), the board "
                    "alone %.3f ms; floor (decode alone) %.3f ms; ratios to the floor %.1f, %.1f "
                    "and %.1f; cards redrawn %d; widgets created per blink tick %d (cards) and %d "
                    "(preparation view), target 0\n",
                    kOrders, g_changedMs, g_preparationMs, kTargetMs, g_boardMs, g_floorMs,
                    ratio(g_changedMs), ratio(g_preparationMs), ratio(g_boardMs), g_redrawn,
                    g_widgetsPerTick, g_widgetsPerPreparationTick);
    });
}
