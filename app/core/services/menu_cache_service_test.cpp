/*
 * Runs the menu cache against a test document store and settings, covering fetching, storage,
 * grouping, restaurant switches and live following of the revision. The tests write categories and
 * items, bump the revision document when a change should be noticed, and then check the list,
 * menuVersion and the stored entries. A second fixture holds reads back so that a test can act in
 * the middle of a sync. Timing is checked with a manual clock, while snapshots still arrive
 * through the real event loop, so those tests first wait for a pending reaction and then advance
 * the clock.
 */
#include "app/core/services/menu_cache_service.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/held_store.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/testing/manual_timers.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// A restaurant-scoped menu in a real store, a fresh settings file and a cache under test.
class MenuCacheTest : public ::testing::Test {
protected:
    // The tests start with restaurant "r1" in scope, so their stored entries end in "_r1" unless
    // they switch restaurant or layout.
    MenuCacheTest() {
        session().selectedRestaurantId = QStringLiteral("r1");
        ui::Registry::lazyPut<MenuCacheService>(
            [] { return std::make_unique<MenuCacheService>(); });
    }

    RestaurantSession& session() { return env.session(); }
    MenuCacheService& cache() { return ui::Registry::find<MenuCacheService>(); }

    QString menuPath(const QString& restaurant = QStringLiteral("r1")) {
        return QStringLiteral("restaurants/%1/menus").arg(restaurant);
    }
    void addCategory(const QString& id, Map fields,
                     const QString& restaurant = QStringLiteral("r1")) {
        env.setDoc(menuPath(restaurant) + QLatin1Char('/') + id, fields);
    }
    // The category argument is the document id, not the name: "mains" and "dal" give
    // restaurants/r1/menus/mains/items/dal.
    void addItem(const QString& category, const QString& id, Map fields,
                 const QString& restaurant = QStringLiteral("r1")) {
        env.setDoc(QStringLiteral("%1/%2/items/%3").arg(menuPath(restaurant), category, id),
                   fields);
    }
    // Raises the revision by one, as a menu edit would; addCategory() and addItem() do not, so a
    // test can change the menu unnoticed. The first bump leads to revision 1.
    void bump(const QString& restaurant = QStringLiteral("r1")) {
        runTask(env.db()
                    .doc(menuPath(restaurant) + QStringLiteral("/_meta"))
                    .set(MenuRevision::bumpFields(), docstore::SetOptions::merge()));
    }
    // An item without a name gives an empty string, so it still takes up a place in the compared
    // list.
    QStringList names(const QList<MenuCacheItem>& items) {
        QStringList out;
        for (const auto& item : items) {
            out << menuValueText(item.value(MenuCacheKeys::name));
        }
        return out;
    }
    settings::SettingsStore& settings() { return settings::SettingsStore::instance(); }

    velmora::testing::CoreTestEnvironment env;
};

TEST_F(MenuCacheTest, FetchBuildsCachedItemsInMenuOrder) {
    addCategory("drinks", {{"name", "Drinks"}, {"sortOrder", 1}});
    addCategory("mains", {{"name", "Mains"}, {"sortOrder", 0}});
    // This category has no name, so its item "Hidden" must be missing from the result although it
    // is complete itself.
    addCategory("nameless", {{"sortOrder", 2}});
    addItem("nameless", "x", {{"name", "Hidden"}, {"price", 1.0}});
    // Mixes an explicit null, a false flag and two fields that the cache does not carry over, to
    // show how each of them is treated.
    addItem("mains", "dal",
            {{"name", "Dal"},
             {"sortOrder", 1},
             {"price", 120.5},
             {"halfPrice", Value()},
             {"includes", "Rice"},
             {"inStock", false},
             {"priceType", "single"},
             {"stockMode", "manual"}});
    addItem("mains", "paneer",
            {{"name", "Paneer"},
             {"sortOrder", 0},
             {"halfPrice", 150.0},
             {"fullPrice", 250.0},
             {"price", 250.0}});
    addItem("drinks", "tea",
            {{"name", "Tea"},
             {"variants",
              docstore::Array{Map{{"label", "Cup"}, {"price", 20.0}, {"name", "Tea (Cup)"}}}},
             {"includes", Value()}});
    // Neither a name nor a usable variants list: the item must still be cached, without the
    // variants field.
    addItem("drinks", "bad", {{"variants", "not a list"}});

    const auto items = runTask(cache().refreshFromNetwork());
    // Mains has sort order 0 and comes before Drinks with 1, though it was added later. Within
    // Mains, Paneer (0) precedes Dal (1).
    EXPECT_EQ(names(items), (QStringList{"Paneer", "Dal", "", "Tea"}))
        << names(items).join(',').toStdString();
    EXPECT_EQ(cache().menuVersion.value(), 1);

    const MenuCacheItem paneer = items[0];
    EXPECT_EQ(paneer.value("category"), Value("Mains"));
    EXPECT_EQ(paneer.value("categoryId"), Value("mains"));
    EXPECT_EQ(paneer.value("itemId"), Value("paneer"));
    EXPECT_EQ(paneer.value("categorySortOrder"), Value(0));
    EXPECT_EQ(paneer.value("itemSortOrder"), Value(0));
    EXPECT_EQ(paneer.value("halfPrice"), Value(150.0));
    // The document has neither inStock nor qty; these are the defaults filled in while the cached
    // item is built.
    EXPECT_EQ(paneer.value("inStock"), Value(true));
    EXPECT_EQ(paneer.value("qty"), Value(1));

    const MenuCacheItem dal = items[1];
    // A null price stays as a key with a null value, while a price that was never set has no key
    // at all.
    EXPECT_TRUE(dal.contains("halfPrice"));
    EXPECT_TRUE(dal.value("halfPrice").isNull());
    EXPECT_FALSE(dal.contains("fullPrice"));
    EXPECT_EQ(dal.value("inStock"), Value(false));
    EXPECT_EQ(dal.value("includes"), Value("Rice"));
    EXPECT_FALSE(dal.contains("priceType"));
    EXPECT_FALSE(dal.contains("stockMode"));

    const MenuCacheItem tea = items[3];
    // Without a sort order of its own the item gets the placeholder value instead of lacking the
    // field.
    EXPECT_EQ(tea.value("itemSortOrder"), Value(kMenuCacheMissingSortOrder));
    EXPECT_TRUE(tea.value("variants").isArray());
    // Unlike halfPrice above, a null includes is left out altogether.
    EXPECT_FALSE(tea.contains("includes"));
    EXPECT_FALSE(items[2].contains("variants"));
    EXPECT_TRUE(items[2].value("name").isNull());

    // The stored entry reads back the same list, also in a new service.
    ui::Registry::remove<MenuCacheService>();
    // The new service starts with empty memory, so the list compared below can come from nowhere
    // but the settings store.
    ui::Registry::lazyPut<MenuCacheService>([] { return std::make_unique<MenuCacheService>(); });
    const auto stored = runTask(cache().loadFromCacheOnly());
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored, items); // decimals such as 250.0 stay decimals
    EXPECT_EQ(stored[1].value("price").toDouble(), 120.5);
    EXPECT_EQ(stored[0].value("fullPrice").toDouble(), 250.0);
    EXPECT_EQ(stored[3].value("variants").toArray()[0]["name"], Value("Tea (Cup)"));
    // Nothing was bumped, so the menu was fetched and stored at revision 0.
    EXPECT_EQ(cache().loadedRevision(), 0);
}

TEST_F(MenuCacheTest, SyncFetchesOnlyWhenTheRevisionMovesOrTheListIsEmpty) {
    // No categories: the list stays empty, so every sync fetches again.
    EXPECT_TRUE(runTask(cache().syncIfChanged()));
    EXPECT_TRUE(runTask(cache().syncIfChanged()));
    EXPECT_TRUE(cache().menu().isEmpty());

    addCategory("c", {{"name", "Mains"}});
    addItem("c", "i", {{"name", "Dal"}});
    // The bump follows the writes, so whoever sees the new revision can also read the new items.
    bump();
    EXPECT_TRUE(runTask(cache().syncIfChanged()));
    EXPECT_EQ(cache().loadedRevision(), 1);
    EXPECT_EQ(settings().getInt("menu_revision_v1_r1"), 1);
    const int version = cache().menuVersion.value();

    // Revision 1 on both sides and a filled list: nothing to fetch. The forced call after it
    // fetches all the same and raises menuVersion by exactly one.
    EXPECT_FALSE(runTask(cache().syncIfChanged()));
    EXPECT_TRUE(runTask(cache().syncIfChanged(true)));
    EXPECT_EQ(cache().menuVersion.value(), version + 1);

    addItem("c", "j", {{"name", "Rice"}});
    bump();
    EXPECT_TRUE(runTask(cache().syncIfChanged()));
    EXPECT_EQ(names(cache().menu()), (QStringList{"Dal", "Rice"}));
}

TEST_F(MenuCacheTest, StoredEntriesSurviveSignOutAndBadJsonReadsEmpty) {
    addCategory("c", {{"name", "Mains"}});
    addItem("c", "i", {{"name", "Dal"}});
    runTask(cache().refreshFromNetwork());
    // Clears memory and menuVersion but leaves the stored entry, which the load below reads back
    // for the same restaurant.
    cache().resetForLogout();
    EXPECT_EQ(cache().menuVersion.value(), 0);
    EXPECT_TRUE(cache().menu().isEmpty());
    EXPECT_EQ(names(runTask(cache().loadFromCacheOnly())), QStringList{"Dal"});

    // Text that is not JSON and JSON that is not an array both read as no menu. In an array, the
    // entries that are not objects are dropped and the rest is kept.
    for (const char* bad : {"{not json", "{\"a\": 1}", "", "[1, \"x\", {\"name\": \"Kept\"}]"}) {
        settings().setString("menu_cache_v1_r2", QString::fromLatin1(bad));
        session().selectedRestaurantId = QStringLiteral("r2");
        const auto items = runTask(cache().loadFromCacheOnly());
        if (QByteArray(bad).startsWith('[')) {
            EXPECT_EQ(names(items), QStringList{"Kept"});
        } else {
            EXPECT_TRUE(items.isEmpty()) << bad;
        }
        // Going back to r1 puts "Dal" in memory before the next round, so an empty result for r2
        // shows that the previous restaurant's list was really replaced.
        session().selectedRestaurantId = QStringLiteral("r1");
        runTask(cache().loadFromCacheOnly());
    }
    // An unreadable entry is replaced by the next fetch.
    settings().setString("menu_cache_v1_r2", "{not json");
    session().selectedRestaurantId = QStringLiteral("r2");
    addCategory("c2", {{"name", "Soups"}}, "r2");
    addItem("c2", "s", {{"name", "Tomato Soup"}}, "r2");
    // Both revisions are 0 here, so it is the empty list left by the unreadable entry that makes
    // the sync fetch.
    EXPECT_TRUE(runTask(cache().syncIfChanged()));
    EXPECT_EQ(decodeMenuCacheItems(settings().getString("menu_cache_v1_r2")).size(), 1);
}

TEST_F(MenuCacheTest, CategoryViewsGroupAndSort) {
    EXPECT_TRUE(cache().menu().isEmpty());
    EXPECT_TRUE(cache().getItemsByCategoryMap().isEmpty());
    EXPECT_TRUE(cache().getCategoryNamesSorted().isEmpty());

    // Two documents share the name "Mains", at 5 and 7 with Drinks at 6 between them, so grouping
    // by name gives a different result from grouping by document.
    addCategory("a", {{"name", "Mains"}, {"sortOrder", 5}});
    addCategory("b", {{"name", "Drinks"}, {"sortOrder", 6}});
    addCategory("c", {{"name", "Mains"}, {"sortOrder", 7}});
    addCategory("d", {{"name", "Breads"}});
    addItem("a", "1", {{"name", "Dal"}, {"sortOrder", 3}});
    addItem("a", "2", {{"name", "Paneer"}, {"sortOrder", 1}});
    addItem("b", "3", {{"name", "Tea"}});
    // Has no name: it counts towards the six cached items but does not appear in the Drinks group.
    addItem("b", "4", {{"sortOrder", 0}});
    addItem("c", "5", {{"name", "Biryani"}, {"sortOrder", 2}});
    addItem("d", "6", {{"name", "Naan"}});
    const auto fetched = runTask(cache().refreshFromNetwork());
    EXPECT_EQ(fetched.size(), 6);
    EXPECT_EQ(cache().menu().size(), 6);

    const MenuItemsByCategory groups = cache().getItemsByCategoryMap();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, "Mains");
    // Paneer (1) and Dal (3) come from one document and Biryani (2) from the other; the merged
    // group is sorted as a whole.
    EXPECT_EQ(groups[0].second, (QStringList{"Paneer", "Biryani", "Dal"}));
    EXPECT_EQ(groups[1], (QPair<QString, QStringList>{"Drinks", {"Tea"}}));
    EXPECT_EQ(groups[2], (QPair<QString, QStringList>{"Breads", {"Naan"}}));
    // Mains takes its place from its first document (5), ahead of Drinks (6). Breads has no sort
    // order and comes last.
    EXPECT_EQ(cache().getCategoryNamesSorted(), (QStringList{"Mains", "Drinks", "Breads"}));
}

// Reads that can be held back, so a test can act while a sync is on its way.
class HeldMenuCacheTest : public MenuCacheTest {
protected:
    // Wraps the environment's own store, so documents written through env are the ones the held
    // reads return.
    HeldMenuCacheTest()
        : held(std::make_shared<velmora::testing::HeldStore>(env.db().store())) {
        docstore::Firestore::setInstance(held);
    }
    std::shared_ptr<velmora::testing::HeldStore> held;
};

TEST_F(HeldMenuCacheTest, SyncIsSingleFlight) {
    addCategory("c", {{"name", "Mains"}});
    addItem("c", "i", {{"name", "Dal"}});
    held->holdReads(true);
    // The task runs up to its first read, the revision, and stays there while reads are held; by
    // then it has set the syncing flag.
    auto first = cache().syncIfChanged();
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    EXPECT_TRUE(cache().isSyncing());
    // It finishes while reads are still held, which shows that a second sync neither waits nor
    // reads, even when forced.
    EXPECT_FALSE(runTask(cache().syncIfChanged(true)));
    held->holdReads(false);
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_FALSE(cache().isSyncing());
    // One raise for two calls: a single fetch was stored.
    EXPECT_EQ(cache().menuVersion.value(), 1);
}

TEST_F(HeldMenuCacheTest, RestaurantSwitchDuringAFetchDropsTheResult) {
    addCategory("c", {{"name", "Mains"}});
    addItem("c", "i", {{"name", "Dal"}});
    held->holdReads(true);
    auto sync = cache().syncIfChanged();
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    // The sync has already taken r1 as its key and is still waiting for the revision, so its later
    // comparison finds r2 in scope.
    session().selectedRestaurantId = QStringLiteral("r2");
    held->holdReads(false);
    // True means that a fetch ran, not that its list was kept; the checks below show that it was
    // dropped.
    EXPECT_TRUE(runTask(std::move(sync)));
    EXPECT_EQ(cache().menuVersion.value(), 0);
    EXPECT_TRUE(cache().menu().isEmpty());
    EXPECT_FALSE(settings().containsKey("menu_cache_v1_r1"));
    EXPECT_FALSE(settings().containsKey("menu_cache_v1_r2"));

    // refreshFromNetwork follows the same rule.
    held->holdReads(true);
    auto refresh = cache().refreshFromNetwork();
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    session().selectedRestaurantId = QStringLiteral("r1");
    held->holdReads(false);
    runTask(std::move(refresh));
    // This time the key was taken under r2 and the scope moved back to r1, so the r2 entry must
    // not be written.
    EXPECT_FALSE(settings().containsKey("menu_cache_v1_r2"));
    EXPECT_EQ(cache().menuVersion.value(), 0);
}

TEST_F(HeldMenuCacheTest, RebindWhileAnOlderSyncRunsFetchesFromTheListener) {
    addCategory("c", {{"name", "Soups"}}, "r2");
    addItem("c", "i", {{"name", "Tomato Soup"}}, "r2");
    held->holdReads(true);
    // Started under r1, this sync keeps the syncing flag set until reads are released, so it is
    // still running when the rebind asks for its own.
    auto older = cache().syncIfChanged();
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    session().selectedRestaurantId = QStringLiteral("r2");
    // The forced sync of the rebind returns at once; the older result is dropped.
    runTask(cache().rebindToCurrentRestaurant());
    EXPECT_TRUE(cache().isListening());
    // The rebind cleared memory and found nothing stored for r2, so the list stays empty until the
    // listener reacts.
    EXPECT_TRUE(cache().menu().isEmpty());
    held->holdReads(false);
    runTask(std::move(older));
    // The listener's first snapshot, 350 ms later, fetches the new restaurant's menu.
    ASSERT_TRUE(waitUntil([&] { return cache().menu().size() == 1; }, 5000));
    EXPECT_EQ(cache().loadedKey(), QStringLiteral("r2"));
    EXPECT_FALSE(settings().containsKey("menu_cache_v1_r1"));
}

TEST_F(MenuCacheTest, RevisionChangesWithin350msLeadToOneFetch) {
    addCategory("c", {{"name", "Mains"}});
    addItem("c", "i", {{"name", "Dal"}});
    runTask(cache().startAutoSync());
    ASSERT_TRUE(cache().isListening());
    EXPECT_EQ(cache().menuVersion.value(), 1);

    velmora::testing::ManualClock clock(QDateTime::currentDateTime());
    // Installed after the start has finished, so the debounce timers from here on follow the
    // manual clock and fire when the test advances it.
    ui::testing::ManualTimerBackend timers(clock);
    // The listener's first snapshot is still to come: let it arrive and settle.
    ASSERT_TRUE(waitUntil([&] { return cache().hasPendingRevisionReaction(); }));
    clock.advance(400);
    EXPECT_EQ(cache().menuVersion.value(), 1) << "same revision: no fetch";

    addItem("c", "j", {{"name", "Rice"}});
    bump();
    ASSERT_TRUE(waitUntil([&] { return cache().hasPendingRevisionReaction(); }));
    clock.advance(100);
    addItem("c", "k", {{"name", "Naan"}});
    bump();
    // Lets the second snapshot arrive and restart the timer; the manual clock stands still
    // meanwhile.
    velmora::testing::spinFor(50);
    // Now at 400 ms: the first timer would have fired at 350, but the second change at 100 moved
    // the reaction to 450.
    clock.advance(300);
    EXPECT_EQ(cache().menuVersion.value(), 1) << "the first change was superseded";
    // At 460 ms the restarted timer is due, and one fetch picks up both Rice and Naan.
    clock.advance(60);
    ASSERT_TRUE(waitUntil([&] { return cache().menuVersion.value() == 2; }));
    EXPECT_EQ(cache().loadedRevision(), 2);
    EXPECT_EQ(names(cache().menu()), (QStringList{"Dal", "Rice", "Naan"}));
    // Gives a possible second fetch time to show up before the count is checked again.
    velmora::testing::spinFor(50);
    EXPECT_EQ(cache().menuVersion.value(), 2);

    // Paused: no listener and no pending reaction; changes wait for the resume.
    cache().pauseAutoSync();
    EXPECT_FALSE(cache().isListening());
    bump();
    velmora::testing::spinFor(50);
    EXPECT_FALSE(cache().hasPendingRevisionReaction());
    // The bump to revision 3 had no listener to report it, so it is the sync inside the resume
    // that finds it.
    runTask(cache().resumeAutoSync());
    EXPECT_EQ(cache().loadedRevision(), 3);
    EXPECT_TRUE(cache().isListening());

    cache().stopAutoSync();
    // After a stop, unlike after a pause, auto-sync is disabled, so a resume returns without
    // syncing or listening.
    runTask(cache().resumeAutoSync());
    EXPECT_FALSE(cache().isListening());
}

TEST_F(MenuCacheTest, LegacyLayoutUsesItsOwnKey) {
    session().useLegacyPaths = true;
    // The legacy layout keeps menus at the top level, with no restaurant in the path.
    env.setDoc("menus/c", {{"name", "Mains"}});
    env.setDoc("menus/c/items/i", {{"name", "Dal"}});
    EXPECT_EQ(menuCacheKeyForCurrentRestaurant(), QStringLiteral("default_legacy"));
    // Nothing is stored under the legacy key yet, so ensureLoaded() goes on to the network and
    // stores what it finds.
    runTask(cache().ensureLoaded());
    EXPECT_EQ(names(cache().menu()), QStringList{"Dal"});
    EXPECT_TRUE(settings().containsKey("menu_cache_v1_default_legacy"));
    session().useLegacyPaths = false;
    // With the legacy flag off and no restaurant selected, the session falls back to the default
    // id, which differs from the legacy key, so the two layouts do not share an entry.
    session().selectedRestaurantId.reset();
    EXPECT_EQ(menuCacheKeyForCurrentRestaurant(), QStringLiteral("default"));
}

} // namespace
} // namespace velmora
