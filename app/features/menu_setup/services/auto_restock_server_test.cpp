// The automatic re-stock run by a device on a velmora-server process: the query over every
// "items" collection of the restaurant is answered, and only this restaurant's due items come
// back in stock.

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using velmora::testing::runTask;

TEST(AutoRestockOverServer, PutsTheRestaurantsDueItemsBackInStock) {
    velmora::testing::CoreTestEnvironment env;
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    env.session().selectedRestaurantId = QStringLiteral("A");
    ui::Registry::lazyPut<AutoStockRestockService>(
        [] { return std::make_unique<AutoStockRestockService>(); });

    // One time is taken for all three items: due and byHand lie 60 seconds back, later lies 600
    // seconds ahead, which leaves room for a slow run.
    const QDateTime now = QDateTime::currentDateTime();
    // Set-up and checks go through the other device's store, so the values read back come from the
    // server and not from the device that ran the re-stock.
    const docstore::Firestore other(servers.otherDevice().store);
    // Each item starts out of stock with a next stock time, so only the mode and the time tell the
    // three apart.
    auto item = [&](const char* id, const char* mode, const QDateTime& next) {
        runTask(other.doc(QStringLiteral("restaurants/A/menus/c/items/") + QLatin1String(id))
                    .set(Map{{"name", id},
                             {"inStock", false},
                             {"stockMode", mode},
                             {"restaurantId", "A"},
                             {"nextStockTime", Value(next)}}));
    };
    runTask(other.doc("restaurants/A/menus/c").set(Map{{"name", "Mains"}, {"sortOrder", 0}}));
    item("due", "auto", now.addSecs(-60));
    item("later", "auto", now.addSecs(600));
    item("byHand", "manual", now.addSecs(-60));

    // The result is the number of items put back. Only "due" passes on both mode and time; "later"
    // fails on its time and "byHand" on its mode.
    EXPECT_EQ(runTask(ui::Registry::find<AutoStockRestockService>().processDueAutoRestocks()), 1);
    auto read = [&](const char* id) {
        return runTask(other.doc(QStringLiteral("restaurants/A/menus/c/items/") + QLatin1String(id))
                           .get(docstore::Source::server))
            .data();
    };
    const Map due = read("due");
    EXPECT_EQ(due.value("inStock"), Value(true));
    // A re-stocked item falls back to manual and loses its time, so a second run would pass over
    // it as it does "byHand".
    EXPECT_EQ(due.value("stockMode"), Value("manual"));
    EXPECT_FALSE(due.contains("nextStockTime"));
    EXPECT_EQ(read("later").value("inStock"), Value(false));
    EXPECT_EQ(read("byHand").value("inStock"), Value(false));
    // The items above were written without a raise, so 1 is the single raise made by the re-stock
    // itself.
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 1);
}

} // namespace
} // namespace velmora
