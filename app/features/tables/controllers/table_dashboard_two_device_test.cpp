// Two devices on one embedded store file, each with its own connection, its own dashboard state
// and its own live query of the open orders: each sees the other's new round, serve and move.
#include "app/features/orders/services/table_item_served.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace velmora {
namespace {

using docstore::Firestore;
using docstore::Timestamp;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

const QString kTables = QStringLiteral("restaurants/r1/tables");

struct Device {
    explicit Device(const QString& file)
        : store(docstore::LocalStore::open(file))
        , db(store)
        , repository([db = db] { return db.collection(kTables); })
        , controller(repository) {
        live = repository.watchTables().snapshots([this](const docstore::QuerySnapshot& snapshot) {
            controller.handleSnapshot(snapshot);
        });
    }
    const TableOrder* order(const QString& name) const { return controller.board().order(name); }

    std::shared_ptr<docstore::LocalStore> store;
    Firestore db;
    TablesRepository repository;
    TableDashboardController controller;
    docstore::ListenerRegistration live;
};

TEST(DashboardTwoDeviceTest, RoundsServesAndMovesReachTheOtherDevice) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.sqlite"));
    Device waiter(file);
    Device kitchen(file);
    for (const char* name : {"Table 1", "Table 2"}) {
        const docstore::Map table{
            {"name", name},
            {"createdAt", Value(Timestamp::fromDateTime(QDateTime::currentDateTime()))}};
        runTask(waiter.db.collection(kTables).add(table));
    }
    ASSERT_TRUE(
        waitUntil([&] { return kitchen.order("Table 2") && waiter.order("Table 2"); }, 10000));

    // A new round on the waiter's device.
    ASSERT_TRUE(runTask(waiter.controller.sendRound(
        "Table 1", {OrderLine({{"name", "Dal"}, {"qty", 2}, {"price", 180}}),
                    OrderLine({{"name", "Roti"}, {"qty", 4}, {"price", 30}})})));
    ASSERT_TRUE(waitUntil([&] { return kitchen.order("Table 1")->lines().size() == 2; }, 10000));

    // The other device serves a line: the waiter's card shows it served and blinks.
    const OrderLine dal = kitchen.order("Table 1")->lines().first();
    ASSERT_TRUE(runTask(TableItemServed::markItemsServed(
        {TableItemKey::forLine(kitchen.order("Table 1")->id, dal)}, kitchen.repository.tables())));
    ASSERT_TRUE(
        waitUntil([&] { return waiter.order("Table 1")->lines().first().isServed(); }, 10000));
    EXPECT_TRUE(waiter.controller.blinkingNames().contains("Table 1"));

    // The other device moves the order onto the empty table.
    ASSERT_TRUE(runTask(kitchen.controller.moveOrder("Table 1", "Table 2")));
    ASSERT_TRUE(waitUntil(
        [&] { return waiter.order("Table 2")->hasLines() && !waiter.order("Table 1")->hasLines(); },
        10000));
    EXPECT_EQ(waiter.order("Table 2")->lines().size(), 2);
}

} // namespace
} // namespace velmora
