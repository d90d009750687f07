// The device menu cache: loading a stored menu of 500 items from the local settings store (what
// every screen does when it opens), decoding it alone, and fetching it from the embedded store.

#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/service_registry.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;
using docstore::Array;
using docstore::Map;

constexpr int kCategories = 25;
constexpr int kItemsPerCategory = 20; // 500 items

// Builds one of three price shapes by item number, so decoding meets a mix of them. A top-level
// price is present in each shape. Items 0, 7 and 14 of a category are out of stock.
Map itemDocument(int category, int item) {
    Map data{{"name", QStringLiteral("Dish %1-%2 with a longer name").arg(category).arg(item)},
             {"sortOrder", item},
             {"inStock", item % 7 != 0}};
    switch (item % 3) {
    case 0:
        data.insert("price", 120.0 + item);
        data.insert("priceType", "single");
        break;
    case 1:
        // Here the top-level price equals the full price: item 4 gets 94 for half, 164 for full
        // and 164 as its price.
        data.insert("halfPrice", 90.0 + item);
        data.insert("fullPrice", 160.0 + item);
        data.insert("price", 160.0 + item);
        break;
    default:
        // The variants make this shape the deepest, an array of maps inside the item. The
        // top-level price repeats the cheaper variant's 80.
        data.insert("variants",
                    Array{Map{{"label", "Small"}, {"price", 80.0}, {"name", "Dish (Small)"}},
                          Map{{"label", "Large"}, {"price", 140.0}, {"name", "Dish (Large)"}}});
        data.insert("price", 80.0);
        break;
    }
    return data;
}

// Passes the documents through the app's own conversion, so the stored menu has the form the cache
// works with. The ids include the category number and are therefore unique across the menu.
QList<MenuCacheItem> menuOf500() {
    QList<MenuCacheItem> items;
    for (int c = 0; c < kCategories; ++c) {
        for (int i = 0; i < kItemsPerCategory; ++i) {
            items.append(menuCacheItemFrom(
                QStringLiteral("Category %1").arg(c), QStringLiteral("cat%1").arg(c), c,
                QStringLiteral("item%1x%2").arg(c).arg(i), itemDocument(c, i)));
        }
    }
    return items;
}

// A settings file holding the stored menu of the default restaurant.
struct StoredMenu {
    // The location has to be set before the first write, or the menu would go into whichever
    // settings file was in use before.
    StoredMenu() {
        path = dir.filePath("settings.ini");
        settings::SettingsStore::setLocationForTesting(path);
        settings::SettingsStore::instance().setString(
            MenuCacheService::cacheSettingsKey("default"),
            QString::fromUtf8(encodeMenuCacheItems(menuOf500())));
        settings::SettingsStore::instance().setInt(MenuCacheService::revisionSettingsKey("default"),
                                                   7);
    }
    // The settings file disappears with this object, so it has to outlive the reads of a benchmark
    // that uses it.
    QTemporaryDir dir;
    QString path;
};

void BM_LoadStoredMenuOf500Items(benchmark::State& state) {
    StoredMenu stored;
    for (auto _ : state) {
        // A fresh store and a fresh cache: the file is read and the menu decoded every time.
        settings::SettingsStore::setLocationForTesting(stored.path);
        MenuCacheService cache;
        const auto items = QCoro::waitFor(cache.loadFromCacheOnly());
        // Without this check, a cache that found nothing would be timed as a very fast load.
        if (items.size() != kCategories * kItemsPerCategory) {
            state.SkipWithError("menu not loaded");
        }
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_LoadStoredMenuOf500Items)->Unit(benchmark::kMillisecond);

void BM_DecodeMenuOf500Items(benchmark::State& state) {
    // Encoding happens once outside the loop, so the time is that of decoding alone. The byte
    // count is reported to relate the time to the input size.
    const QByteArray json = encodeMenuCacheItems(menuOf500());
    state.counters["bytes"] = static_cast<double>(json.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeMenuCacheItems(json));
    }
}
BENCHMARK(BM_DecodeMenuOf500Items)->Unit(benchmark::kMillisecond);

void BM_MenuViewsOf500Items(benchmark::State& state) {
    StoredMenu stored;
    MenuCacheService cache;
    // The menu is loaded once before timing. Each iteration then asks for both views, so the
    // reported time is their sum.
    QCoro::waitFor(cache.loadFromCacheOnly());
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.getItemsByCategoryMap());
        benchmark::DoNotOptimize(cache.getCategoryNamesSorted());
    }
}
BENCHMARK(BM_MenuViewsOf500Items)->Unit(benchmark::kMicrosecond);

void BM_FetchMenuOf500ItemsFromTheEmbeddedStore(benchmark::State& state) {
    StoredMenu stored;
    // The database gets a directory of its own, separate from the one with the settings file.
    QTemporaryDir dir;
    auto store = docstore::LocalStore::open(dir.filePath("store.sqlite"));
    docstore::Firestore::setInstance(store);
    ui::Registry::lazyPut<RestaurantSession>([] { return std::make_unique<RestaurantSession>(); });
    const auto db = docstore::Firestore::instance();
    for (int c = 0; c < kCategories; ++c) {
        const auto category =
            db.collection("restaurants/default/menus").doc(QStringLiteral("cat%1").arg(c));
        // One batch per category holds the category and its 20 items, 21 writes, and is committed
        // before the next begins. Item ids repeat between categories but stay distinct because
        // each category has its own subcollection.
        auto batch = db.batch();
        batch.set(category, {{"name", QStringLiteral("Category %1").arg(c)}, {"sortOrder", c}});
        for (int i = 0; i < kItemsPerCategory; ++i) {
            batch.set(category.collection("items").doc(QStringLiteral("item%1").arg(i)),
                      itemDocument(c, i));
        }
        QCoro::waitFor(batch.commit());
    }
    // The same cache object serves all iterations, so this times repeated refreshes, unlike the
    // load benchmark with its new cache each time.
    MenuCacheService cache;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(cache.refreshFromNetwork()));
    }
    // The globals are cleared before the local store and its directory go out of scope, so a later
    // benchmark does not find this one's session or store.
    ui::Registry::resetForTesting();
    docstore::Firestore::setInstance(nullptr);
}
BENCHMARK(BM_FetchMenuOf500ItemsFromTheEmbeddedStore)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Created before the benchmarks run because waiting on their coroutines needs a Qt event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The settings location still names a file in a temporary directory that is gone once its
    // benchmark has returned, so it is cleared at the end.
    settings::SettingsStore::setLocationForTesting({});
    return 0;
}
