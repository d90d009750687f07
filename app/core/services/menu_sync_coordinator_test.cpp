/*
 * Exercises the re-stock service and the lifecycle coordinator together with a real menu cache on
 * the test environment's document store. Items are written straight to the store, a run is
 * triggered directly or through a lifecycle state, and the documents, the menu revision and the
 * cache's listener are then inspected. Tests about overlapping runs swap in a store that holds
 * reads back, which freezes a run at its query. Work started by a lifecycle state is detached, so
 * those tests wait for its effect or spin the event loop.
 */
#include "app/core/services/menu_sync_coordinator.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/held_store.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/app_lifecycle.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// Signs in to restaurant r1 and registers the two services lazily, followed by the coordinator
// that looks them up when it needs them. Restaurant r1 starts with one menu and no items.
class MenuSyncTest : public ::testing::Test {
protected:
    MenuSyncTest() {
        // The lifecycle object is shared by the whole process, so it is reset here and again in
        // the destructor to keep one test's state and observers out of the next.
        ui::AppLifecycle::instance().resetForTesting();
        env.session().selectedRestaurantId = QStringLiteral("r1");
        ui::Registry::lazyPut<MenuCacheService>(
            [] { return std::make_unique<MenuCacheService>(); });
        ui::Registry::lazyPut<AutoStockRestockService>(
            [] { return std::make_unique<AutoStockRestockService>(); });
        ui::Registry::put<MenuSyncCoordinator>(std::make_unique<MenuSyncCoordinator>());
        env.setDoc("restaurants/r1/menus/c", {{"name", "Mains"}, {"sortOrder", 0}});
    }
    ~MenuSyncTest() override { ui::AppLifecycle::instance().resetForTesting(); }

    QString item(const QString& id, const QString& restaurant = QStringLiteral("r1")) {
        return QStringLiteral("restaurants/%1/menus/c/items/%2").arg(restaurant, id);
    }
    // Writes an item that is out of stock. The restaurant is passed apart from the path because
    // the re-stock query filters on the stored restaurantId field, not on where the document lies.
    // With next empty, nextStockTime is left out altogether.
    void outOfStock(const QString& path, const char* mode, std::optional<QDateTime> next,
                    const QString& restaurantId = QStringLiteral("r1")) {
        Map fields{{"name", path.section('/', -1)},
                   {"inStock", false},
                   {"stockMode", mode},
                   {"restaurantId", restaurantId}};
        if (next) {
            fields.insert("nextStockTime", Value(*next));
        }
        env.setDoc(path, fields);
    }
    qint64 revision() { return runTask(MenuRevision::readRemoteRevision()); }
    AutoStockRestockService& restock() { return ui::Registry::find<AutoStockRestockService>(); }
    MenuCacheService& cache() { return ui::Registry::find<MenuCacheService>(); }

    velmora::testing::CoreTestEnvironment env;
    // Taken once per test; restock times are offsets from it, so -60 is already due and 600 is
    // still ten minutes ahead.
    QDateTime now = QDateTime::currentDateTime();
};

// Two items match the query and the other four each miss at least one filter: "later" has a time
// still ahead, "byHand" is manual and has no time, "byHandWithTime" is past its time but manual,
// and "other" belongs to r2.
TEST_F(MenuSyncTest, RestocksOnlyThisRestaurantsDueAutomaticItems) {
    outOfStock(item("due"), "auto", now.addSecs(-60));
    outOfStock(item("dueCaps"), "auto", now.addSecs(-3600));
    outOfStock(item("later"), "auto", now.addSecs(600));
    outOfStock(item("byHand"), "manual", std::nullopt);
    outOfStock(item("byHandWithTime"), "manual", now.addSecs(-60));
    env.setDoc("restaurants/r2/menus/c", {{"name", "Mains"}});
    outOfStock(item("other", "r2"), "auto", now.addSecs(-60), "r2");

    EXPECT_EQ(runTask(restock().processDueAutoRestocks()), 2);
    for (const char* id : {"due", "dueCaps"}) {
        const Map restocked = env.getDoc(item(id));
        EXPECT_EQ(restocked.value("inStock"), Value(true)) << id;
        EXPECT_EQ(restocked.value("stockMode"), Value("manual")) << id;
        EXPECT_FALSE(restocked.contains("nextStockTime")) << id;
        EXPECT_EQ(restocked.value("restaurantId"), Value("r1")) << id;
    }
    for (const QString& path :
         {item("later"), item("byHand"), item("byHandWithTime"), item("other", "r2")}) {
        EXPECT_EQ(env.getDoc(path).value("inStock"), Value(false)) << path.toStdString();
    }
    EXPECT_EQ(revision(), 1) << "one raise for the whole batch";
    // The revision document is written only for the restaurant in scope, so r2 does not even get
    // one.
    EXPECT_FALSE(env.exists("restaurants/r2/menus/_meta"));

    // Nothing due: no write at all.
    EXPECT_EQ(runTask(restock().processDueAutoRestocks()), 0);
    // Still 1: the first run left its items in stock and in manual mode, so they no longer match
    // the query and no batch is committed.
    EXPECT_EQ(revision(), 1);
}

TEST_F(MenuSyncTest, SecondRunWhileOneIsInProgressReturnsAtOnce) {
    outOfStock(item("due"), "auto", now.addSecs(-60));
    auto held = std::make_shared<velmora::testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);
    auto first = restock().processDueAutoRestocks();
    // Once a read is waiting, the first run has entered its key in the set of running restaurants
    // and is suspended at its query.
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    // This call ends although reads are still held, which shows that it returned before making a
    // query of its own.
    EXPECT_EQ(runTask(restock().processDueAutoRestocks()), 0);
    held->holdReads(false);
    EXPECT_EQ(runTask(std::move(first)), 1);
    EXPECT_FALSE(restock().isRunning());
}

// A restaurant switch while a re-stock waits for its query: that run raises the revision of the
// restaurant whose items it re-stocked, and the switch's own run re-stocks the new one.
TEST_F(MenuSyncTest, ARestockStartedBeforeASwitchStaysWithItsRestaurant) {
    outOfStock(item("due"), "auto", now.addSecs(-60));
    env.setDoc("restaurants/r2/menus/c", {{"name", "Mains"}});
    outOfStock(item("other", "r2"), "auto", now.addSecs(-60), "r2");
    auto held = std::make_shared<velmora::testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);
    auto before = restock().processDueAutoRestocks();
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() == 1; }));

    env.session().selectedRestaurantId = QStringLiteral("r2");
    auto afterSwitch = ui::Registry::find<MenuSyncCoordinator>().onRestaurantChanged();
    // A second waiting read proves that runs are held back per restaurant: with one flag for all
    // of them, r2's run would have returned 0 at once.
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() == 2; }))
        << "the new restaurant's re-stock runs";
    held->holdReads(false);
    EXPECT_EQ(runTask(std::move(before)), 1);
    runTask(std::move(afterSwitch));

    EXPECT_EQ(env.getDoc(item("due")).value("inStock"), Value(true));
    EXPECT_EQ(env.getDoc(item("other", "r2")).value("inStock"), Value(true));
    // Both revision documents are read by path because the session now points at r2. A run that
    // looked up its restaurant after the query would have left r1 without a raise.
    EXPECT_EQ(env.getDoc("restaurants/r1/menus/_meta").value("menuRevision"), Value(1));
    EXPECT_EQ(env.getDoc("restaurants/r2/menus/_meta").value("menuRevision"), Value(1));
    EXPECT_FALSE(restock().isRunning());
}

TEST_F(MenuSyncTest, ForegroundReturnRestocksAndResumesTheListener) {
    // This item has no stock fields, so the re-stock in start() does not match it and the revision
    // stays untouched.
    env.setDoc(item("tea"), {{"name", "Tea"}});
    runTask(ui::Registry::find<MenuSyncCoordinator>().start());
    EXPECT_TRUE(cache().isAutoSyncEnabled());
    EXPECT_TRUE(cache().isListening());
    EXPECT_EQ(cache().menu().size(), 1);

    auto& lifecycle = ui::AppLifecycle::instance();
    lifecycle.setState(ui::AppLifecycleState::resumed);
    for (auto state : {ui::AppLifecycleState::inactive, ui::AppLifecycleState::hidden,
                       ui::AppLifecycleState::paused}) {
        // Back to the foreground before each round, so every background state is tested against a
        // listener that is running.
        lifecycle.setState(ui::AppLifecycleState::resumed);
        ASSERT_TRUE(waitUntil([&] { return cache().isListening(); }));
        lifecycle.setState(state);
        // Checked without waiting, because the coordinator pauses the cache directly inside the
        // state change. Auto-sync stays enabled, which is what lets the next resumed state start
        // the listener again.
        EXPECT_FALSE(cache().isListening()) << qPrintable(ui::toString(state));
        EXPECT_TRUE(cache().isAutoSyncEnabled());
    }

    // While in the background an item's restock time passes.
    outOfStock(item("dal"), "auto", now.addSecs(-60));
    lifecycle.setState(ui::AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] {
        return env.getDoc(item("dal")).value("inStock") == Value(true) && cache().isListening() &&
               cache().menu().size() == 2;
    }));
    // The runs at start and at the earlier returns found nothing due, so the one raise comes from
    // "dal".
    EXPECT_EQ(revision(), 1);

    lifecycle.setState(ui::AppLifecycleState::detached);
    EXPECT_FALSE(cache().isAutoSyncEnabled());
    EXPECT_FALSE(cache().isListening());
    lifecycle.setState(ui::AppLifecycleState::resumed);
    // Gives the detached tasks time to run; without it the check below would pass before they had
    // a chance to start the listener.
    velmora::testing::spinFor(50);
    EXPECT_FALSE(cache().isListening()) << "after detaching only start or rebind starts it again";
}

// With no restaurant selected the cache key is "default", which no item here carries as its
// restaurantId, so the due item of r1 stays out of stock. Resuming does not enable an auto-sync
// that was never started.
TEST_F(MenuSyncTest, RestockBeforeSignInFindsNothingAndLeavesTheCacheStopped) {
    env.session().selectedRestaurantId.reset();
    outOfStock(item("due"), "auto", now.addSecs(-60));
    ui::AppLifecycle::instance().setState(ui::AppLifecycleState::resumed);
    velmora::testing::spinFor(50);
    EXPECT_EQ(menuCacheKeyForCurrentRestaurant(), QStringLiteral("default"));
    EXPECT_EQ(env.getDoc(item("due")).value("inStock"), Value(false));
    EXPECT_FALSE(cache().isAutoSyncEnabled());
    EXPECT_FALSE(cache().isListening());
}

} // namespace
} // namespace velmora
