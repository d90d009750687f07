// Two devices on one embedded store file, each with its own connection, its own dashboard state
// and its own live query of the open orders: each sees the other's new round, serve and move.
#include "app/features/orders/services/table_item_served.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <vector>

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

// The dashboard of device A proposed "Take Away 1" before device B created "Take Away 1" to
// "Take Away 60": the round lands under the next free name, found from the store.
TEST(DashboardTwoDeviceTest, AStaleTakeAwayProposalLandsUnderTheNextFreeName) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.sqlite"));
    Device a(file);
    Device b(file);
    const auto flow = a.controller.beginTakeAway();
    ASSERT_EQ(flow->name, "Take Away 1");
    for (int n = 1; n <= 60; ++n) {
        ASSERT_TRUE(runTask(b.repository.createOrderIfAbsent(
            QStringLiteral("Take Away %1").arg(n), {{"items", Value(docstore::Array{})}})));
    }
    DashboardConfirmation round;
    round.orderName = flow->name;
    round.lines = {OrderLine({{"name", "Dal"}, {"qty", 1}, {"price", 180}})};
    ASSERT_TRUE(runTask(a.controller.confirmNewTakeAway(flow, round)));
    EXPECT_EQ(flow->name, "Take Away 61");
    const docstore::Map stored =
        runTask(a.repository.tables().doc(TablesRepository::orderIdForName("Take Away 61")).get())
            .data();
    EXPECT_EQ(stored.value("name"), Value("Take Away 61"));
    ASSERT_EQ(stored.value("items").toArray().size(), 1);
    EXPECT_EQ(stored.value("items").toArray().first().toMap().value("name"), Value("Dal"));
}

// Ten devices take twenty take-away orders each at once, every one proposed from a stale board:
// all two hundred land, each order holding only its own device's line.
TEST(DashboardTwoDeviceTest, ABurstOfTakeAwayOrdersFromTenDevicesAllLand) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.sqlite"));
    std::vector<std::unique_ptr<Device>> devices;
    for (int d = 0; d < 10; ++d) {
        devices.push_back(std::make_unique<Device>(file));
    }
    std::vector<QCoro::Task<bool>> sending;
    QSet<QString> sent;
    for (int k = 0; k < 20; ++k) {
        for (int d = 0; d < 10; ++d) {
            TableDashboardController& controller = devices[d]->controller;
            DashboardConfirmation round;
            const auto flow = controller.beginTakeAway();
            round.orderName = flow->name;
            const QString item = QStringLiteral("Dish %1-%2").arg(d).arg(k);
            sent.insert(item);
            round.lines = {OrderLine({{"name", item}, {"qty", 1}, {"price", 100}})};
            sending.push_back(controller.confirmNewTakeAway(flow, round));
        }
    }
    for (QCoro::Task<bool>& task : sending) {
        EXPECT_TRUE(runTask(std::move(task)));
    }
    const docstore::QuerySnapshot stored = runTask(devices[0]->repository.tables().get());
    ASSERT_EQ(stored.docs().size(), 200);
    QSet<QString> landed;
    for (const docstore::DocumentSnapshot& order : stored.docs()) {
        const docstore::Array items = order.get(QStringLiteral("items")).toArray();
        ASSERT_EQ(items.size(), 1) << order.get(QStringLiteral("name")).toString().toStdString();
        landed.insert(items.first().toMap().value("name").toString());
    }
    EXPECT_EQ(landed, sent);
}

} // namespace
} // namespace velmora
