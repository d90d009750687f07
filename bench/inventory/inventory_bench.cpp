// Inventory reports over a restaurant's history: an embedded store with 100,000 bills of three
// to six lines each, a menu of 500 items with stored stock figures, and a few thousand stock
// movements. Times the item consumption and the current stock reports over the whole range
// (both read every bill; the current stock also lowers each item's stock by what was sold
// since its last stock-in), next to the floor of merely reading the same bills through the
// store's query. Target: at most 1 s each and within 3x of the floor.

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/records/bill.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/service_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace velmora;
using docstore::Map;
using docstore::Value;

// At 400 bills a day, the 100,000 bills fill 250 days. The 3,000 movements, two hours apart, fill
// the same 250 days, so changing one count alone makes the two histories end on different dates.
constexpr int kBills = 100000;
constexpr int kCategories = 25;
constexpr int kItemsPerCategory = 20;
constexpr int kMovements = 3000;
// Number of writes gathered before a commit. The 500 stock figures are queued without a check
// against this limit, so a larger menu would make that first batch bigger than the others.
constexpr int kBatch = 500;
constexpr auto kRestaurant = "r1";

// The stock figures are dated two hours before the first day, so every generated bill and movement
// is later than the figure it may affect.
const QDateTime kFirstDay(QDate(2025, 1, 1), QTime(0, 0));
const QDateTime kStockTakenAt(QDate(2024, 12, 31), QTime(22, 0));

// Menu, bills and movements must all take their names from here: a bill line is given no item id,
// which leaves the name as its link to the menu.
QString dishName(int category, int item) {
    return QStringLiteral("Dish %1-%2 with a longer name").arg(category).arg(item);
}

// A bill of three to six lines, spread over 250 days of service.
Bill billNumber(int n) {
    Bill bill;
    // The middle part grows by one per 400 bills and the last part restarts at 0001, so n = 401
    // gives BILL-20250102-0002. The middle part is a plain count, not calendar arithmetic.
    bill.billId =
        QStringLiteral("BILL-%1-%2").arg(20250101 + n / 400).arg(n % 400 + 1, 4, 10, QChar(u'0'));
    bill.table = QStringLiteral("Table %1").arg(n % 24 + 1);
    const int lines = 3 + n % 4;
    for (int l = 0; l < lines; ++l) {
        // The multipliers scatter the dishes while keeping the data the same on each run. Within a
        // bill l * 3 is at most 15, below 25, so no category comes up twice and no dish repeats.
        // For n = 1 and l = 1 the result is category 10, item 18, with quantity 3 at 300, a line
        // total of 900.
        const int category = (n * 7 + l * 3) % kCategories;
        const int item = (n * 13 + l * 5) % kItemsPerCategory;
        BillLine line;
        line.name = dishName(category, item);
        line.qty = 1 + (n + l) % 3;
        line.price = 120 + item * 10;
        line.total = line.qty * line.price;
        if ((n + l) % 9 == 0) {
            line.remarks = QStringLiteral("less spicy");
        }
        bill.items.append(line);
        bill.subtotal += line.total;
    }
    bill.cgstPercentage = 2.5;
    bill.sgstPercentage = 2.5;
    // A fortieth is the 2.5 percent stated above. A subtotal of 4000 gives 100 for each of the two
    // taxes and a total of 4200.
    bill.cgstAmount = bill.subtotal / 40;
    bill.sgstAmount = bill.subtotal / 40;
    bill.tax = bill.cgstAmount + bill.sgstAmount;
    bill.total = bill.subtotal + bill.tax;
    (n % 3 == 0 ? bill.onlineAmount : bill.cashAmount) = bill.total;
    bill.completedBy = QStringLiteral("Staff %1").arg(n % 5);
    // 216 seconds times 400 is one day of 86,400 seconds. Bill 0 falls exactly on the start of the
    // reported range, so the lower bound of a query has to be inclusive to count it.
    const QDateTime at = kFirstDay.addSecs(qint64(n) * 216); // 400 bills a day
    bill.createdAt = docstore::Timestamp::fromDateTime(at);
    bill.updatedAt = bill.createdAt;
    return bill;
}

// The store, the menu cache and the session of one restaurant, built once per process.
struct History {
    History() {
        // Settings and store are pointed at the temporary directory before anything below reads or
        // writes through their global instances.
        settings::SettingsStore::setLocationForTesting(dir.filePath("settings.ini"));
        store = docstore::LocalStore::open(dir.filePath("store.sqlite"));
        docstore::Firestore::setInstance(store);
        ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
        ui::Registry::find<RestaurantSession>().selectedRestaurantId =
            QString::fromLatin1(kRestaurant);

        // Item ids restart at item0 in each category, so an id identifies a dish only together
        // with its category id. That is why the stock figures and movements are keyed by both.
        QList<MenuCacheItem> menu;
        for (int c = 0; c < kCategories; ++c) {
            for (int i = 0; i < kItemsPerCategory; ++i) {
                menu.append(Map{{MenuCacheKeys::category, QStringLiteral("Category %1").arg(c)},
                                {MenuCacheKeys::categoryId, QStringLiteral("cat%1").arg(c)},
                                {MenuCacheKeys::itemId, QStringLiteral("item%1").arg(i)},
                                {MenuCacheKeys::name, dishName(c, i)}});
            }
        }
        settings::SettingsStore::instance().setString(
            MenuCacheService::cacheSettingsKey(QString::fromLatin1(kRestaurant)),
            QString::fromUtf8(encodeMenuCacheItems(menu)));

        const docstore::Firestore db = docstore::Firestore::instance();
        auto batch = db.batch();
        int pending = 0;
        // Commits when the batch is full, or when forced with something pending, then starts a new
        // batch because the old one has been used up. With 100,000 bills the 200th commit empties
        // the batch, so the forced call after that loop does nothing.
        const auto flush = [&](bool force) {
            if (pending >= kBatch || (force && pending > 0)) {
                QCoro::waitFor(batch.commit());
                batch = db.batch();
                pending = 0;
            }
        };
        for (int c = 0; c < kCategories; ++c) {
            for (int i = 0; i < kItemsPerCategory; ++i) {
                const QString key = inventory::menuItemKey(QStringLiteral("cat%1").arg(c),
                                                           QStringLiteral("item%1").arg(i));
                batch.set(FirestorePaths::scopedDoc("inventory_items",
                                                    inventory::inventoryItemDocId(key)),
                          Map{{"menuItemKey", key},
                              {"currentStock", 5000.0},
                              {"minimumStock", 50.0},
                              {"unit", "pcs"},
                              {"costPerUnit", 40.0 + i},
                              {"updatedAt", docstore::Timestamp::fromDateTime(kStockTakenAt)}});
                ++pending;
            }
        }
        // The loop above never flushes, so this is the commit that stores all the stock figures.
        flush(true);
        for (int n = 0; n < kBills; ++n) {
            batch.set(FirestorePaths::scoped("transactions").doc(), billNumber(n).encode());
            ++pending;
            flush(false);
        }
        flush(true);
        for (int m = 0; m < kMovements; ++m) {
            // The category changes with each movement and the item after every 25, so 500
            // movements visit each dish once and 3,000 make six passes. As 500 is divisible by 4,
            // a dish gets the same kind of movement in every pass: a quarter of the dishes have
            // only wastage, the rest only stock-ins.
            const int c = m % kCategories;
            const int i = (m / kCategories) % kItemsPerCategory;
            const bool wastage = m % 4 == 0;
            batch.set(FirestorePaths::scoped("inventory_movements").doc(),
                      Map{{"menuItemKey", inventory::menuItemKey(QStringLiteral("cat%1").arg(c),
                                                                 QStringLiteral("item%1").arg(i))},
                          {"itemName", dishName(c, i)},
                          {"categoryName", QStringLiteral("Category %1").arg(c)},
                          {"movementType", wastage ? "wastage" : "stock_in"},
                          {"quantity", wastage ? 2.0 : 40.0},
                          {"purchasePrice", 38.0},
                          {"addedBy", "Asha"},
                          {"createdAt", docstore::Timestamp::fromDateTime(
                                            kFirstDay.addSecs(qint64(m) * 7200))}});
            ++pending;
            flush(false);
        }
        flush(true);
    }
    // The global references go first and the store's own pointer after them, so that the database
    // is released before the temporary directory is deleted.
    ~History() {
        ui::Registry::resetForTesting();
        docstore::Firestore::setInstance(nullptr);
        store.reset();
        settings::SettingsStore::setLocationForTesting({});
    }

    // 400 days reach well past the 250 days of data, so a longer history still fits until it
    // exceeds that span.
    ExportDateRange wholeRange() const {
        return ExportDateRange{kFirstDay, kFirstDay.addDays(400)};
    }

    // Declared before the store so that it is destroyed after it, once the database file is no
    // longer needed.
    QTemporaryDir dir;
    std::shared_ptr<docstore::LocalStore> store;
};

std::unique_ptr<History> g_history;

History& history() {
    if (!g_history) {
        g_history = std::make_unique<History>();
    }
    return *g_history;
}

// The floor: every bill of the range in one query of the store, nothing decoded.
qsizetype readBills() {
    // Both bounds are inclusive and the range is the one given to the reports, so the floor covers
    // the same bills.
    const ExportDateRange range = history().wholeRange();
    const docstore::QuerySnapshot snapshot =
        QCoro::waitFor(FirestorePaths::scoped("transactions")
                           .where("createdAt", docstore::Op::greaterOrEqual,
                                  Value(docstore::Timestamp::fromDateTime(range.from)))
                           .where("createdAt", docstore::Op::lessOrEqual,
                                  Value(docstore::Timestamp::fromDateTime(range.to)))
                           .orderBy("createdAt")
                           .get());
    return snapshot.docs().size();
}

// The reports' own read: every bill of the range in pages of 200, decoded.
qsizetype loadBills() {
    const InventoryReportsRepository repository;
    return QCoro::waitFor(repository.loadBills(history().wholeRange())).size();
}

qsizetype itemConsumption() {
    // A new repository is made on each call, so nothing kept in the object can shorten a later
    // run.
    const InventoryReportsRepository repository;
    return QCoro::waitFor(repository.loadItemConsumption(
                              history().wholeRange(),
                              inventory::ConsumptionSortOption::highestConsumption, {}))
        .size();
}

qsizetype currentStock() {
    const InventoryReportsRepository repository;
    return QCoro::waitFor(repository.loadCurrentStock(history().wholeRange(), {})).size();
}

// `expected` 0: any result that is not empty.
void run(benchmark::State& state, const std::function<qsizetype()>& fn, qsizetype expected) {
    // Builds the fixture before the timed loop if it does not exist yet, which keeps the setup out
    // of the first iteration.
    history();
    for (auto _ : state) {
        const qsizetype count = fn();
        // A wrong count marks the benchmark as failed, so a quick but incomplete read cannot pass
        // as a good time. Reading bills must return exactly 100,000, while item consumption passes
        // with one row or more.
        if (expected > 0 ? count != expected : count <= 0) {
            state.SkipWithError("unexpected result size");
        }
        benchmark::DoNotOptimize(count);
    }
}

void BM_ReadAllBillsFloor(benchmark::State& state) {
    run(state, readBills, kBills);
}
// The iteration count is fixed because one pass already reads the whole history.
BENCHMARK(BM_ReadAllBillsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadBillsInPages(benchmark::State& state) {
    run(state, loadBills, kBills);
}
BENCHMARK(BM_LoadBillsInPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ItemConsumptionOver100kBills(benchmark::State& state) {
    run(state, itemConsumption, 0);
}
BENCHMARK(BM_ItemConsumptionOver100kBills)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurrentStockOver100kBills(benchmark::State& state) {
    run(state, currentStock, kCategories * kItemsPerCategory);
}
BENCHMARK(BM_CurrentStockOver100kBills)->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes the middle of three runs, so one slow run does not decide the figure: 910, 870 and 1300 ms
// give 910. Result sizes are not checked here.
double medianMs(const std::function<qsizetype()>& fn) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(fn());
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // With a filter only the chosen benchmarks run, without the summary.
    bool filtered = false;
    // The arguments are scanned before the benchmark library is initialized, since it removes the
    // flags it recognizes from argv.
    for (int i = 1; i < argc; ++i) {
        filtered = filtered || QByteArray(argv[i]).startsWith("--benchmark_filter");
    }
    benchmark::Initialize(&argc, argv);
    QElapsedTimer setup;
    setup.start();
    // Forces the build here so that its duration can be printed apart from the benchmarks.
    history();
    std::printf("fixture: %d bills, %d items, %d movements stored in %.1f s\n", kBills,
                kCategories * kItemsPerCategory, kMovements,
                static_cast<double>(setup.elapsed()) / 1000);
    benchmark::RunSpecifiedBenchmarks();
    if (filtered) {
        benchmark::Shutdown();
        // The fixture is released while the application object still exists, instead of during
        // static destruction after main.
        g_history.reset();
        return 0;
    }

    // The summary measures again with its own medians and does not reuse the benchmark results.
    // One floor serves both reports.
    const double floor = medianMs(readBills);
    for (const auto& [name, fn] : std::vector<std::pair<const char*, std::function<qsizetype()>>>{
             {"item consumption", itemConsumption}, {"current stock", currentStock}}) {
        const double ms = medianMs(fn);
        // A floor of 600 ms and a report of 1500 ms give 2.50x. The check on zero avoids a
        // division by zero.
        const double ratio = floor > 0 ? ms / floor : 0;
        std::printf("%s over %d bills: %.0f ms (target <= 1000 ms: %s); plain read of the bills "
                    "%.0f ms; ratio %.2fx (target <= 3x: %s)\n",
                    name, kBills, ms, ms <= 1000 ? "met" : "missed", floor, ratio,
                    ratio <= 3 ? "met" : "missed");
    }
    benchmark::Shutdown();
    g_history.reset();
    return 0;
}
