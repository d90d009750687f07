// Rounds sent while velmora-server is away: two waiters' devices send to one table, the first one's
// application is closed and opened again before the server is back, and once it is, the kitchen
// of a third device shows every round once, with its bell, and no waiter's card still marks one as
// waiting.
#include "app/core/testing/core_test_environment.h"
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/orders/services/round_outbox.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "platform/audio/bell_player.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace velmora {
namespace {

using server::testing::SeededDeployment;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

constexpr int kWaitMs = 40000;
const QString kTables = QStringLiteral("restaurants/A/tables");

// A waiter's device: its connection, its queue of rounds in its own file, and its dashboard.
struct Waiter {
    Waiter(server::testing::RemoteClient device, const QString& outboxFile)
        : client(std::move(device))
        , repository([db = client.db()] { return db.collection(kTables); })
        , outbox(std::make_shared<RoundOutbox>([outboxFile] { return outboxFile; },
                                               [store = client.store] { return store; }))
        , controller(repository) {
        controller.setOutbox(outbox);
        live = repository.watchTables().snapshots([this](const docstore::QuerySnapshot& snapshot) {
            controller.handleSnapshot(snapshot);
        });
    }
    // What a start of the dashboard does with the kept rounds.
    void resume() {
        const auto user = controller.currentAddedByUser();
        outbox->resume(user ? user->id : QString());
    }
    bool send(const QString& item) {
        return runTask(controller.sendRound(
            "Table 1", {OrderLine({{"name", item}, {"qty", 1}, {"price", 50}})}));
    }

    server::testing::RemoteClient client;
    TablesRepository repository;
    std::shared_ptr<RoundOutbox> outbox;
    TableDashboardController controller;
    docstore::ListenerRegistration live;
};

QStringList roundsOf(const QList<TableGroup>& rounds) {
    QStringList shown;
    for (const TableGroup& round : rounds) {
        QStringList names;
        for (const OrderLine& line : round.items) {
            names.append(line.name());
        }
        shown.append(names.join(u'+'));
    }
    return shown;
}

TEST(KitchenOfflineRoundsTest, RoundsSentWhileTheServerIsAwayLandOnceAndRingTheKitchen) {
    velmora::testing::CoreTestEnvironment env;
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    env.session().selectedRestaurantId = QStringLiteral("A");
    TablesBinding::dependencies();
    audio::AudioAssets::setRoot(QStringLiteral(VELMORA_SOURCE_DIR "/assets"));
    const docstore::Firestore kitchenDb(servers.device().store);
    runTask(
        kitchenDb.doc(kTables + "/t1")
            .set({{"name", "Table 1"}, {"createdAt", docstore::FieldValue::serverTimestamp()}}));

    // The kitchen: the process's own store (servers.device()).
    KitchenOrdersController kitchen;
    QList<KitchenBellSound> rung;
    QObject::connect(&kitchen, &KitchenOrdersController::bellRung,
                     [&rung](KitchenBellSound sound) { rung.append(sound); });
    kitchen.start();
    kitchen.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return kitchen.isLoaded(); }, kWaitMs));

    QTemporaryDir dir;
    const QString fileA = dir.filePath("a.ini.rounds");
    const QString fileB = dir.filePath("b.ini.rounds");
    const QString email = QString::fromLatin1(SeededDeployment::kAdminA);
    const QString password = QString::fromLatin1(SeededDeployment::kPassword);
    auto a = std::make_unique<Waiter>(
        server::testing::connectClient(servers.server().url(), email, password), fileA);
    Waiter b(servers.otherDevice(), fileB);
    ASSERT_TRUE(waitUntil(
        [&] {
            return a->controller.board().order("Table 1") && b.controller.board().order("Table 1");
        },
        kWaitMs));

    const quint16 port = servers.server().port();
    ASSERT_TRUE(servers.server().terminate());
    ASSERT_TRUE(a->send("Dal"));
    ASSERT_TRUE(a->send("Roti"));
    ASSERT_TRUE(b.send("Tea"));
    // Each device shows its own rounds at once, marked as waiting.
    EXPECT_EQ(a->controller.pendingRounds("Table 1").size(), 2);
    EXPECT_EQ(a->controller.shownOrder("Table 1").rounds.size(), 2);
    EXPECT_EQ(b.controller.pendingRounds("Table 1").size(), 1);

    // The first device's application is closed and opened again while the server is away: its
    // rounds are read back from its file and still shown as waiting. (Its connection is closed
    // for good, as the process would end; the writes it had queued never go.)
    a->client.connection->close();
    a.reset();
    {
        RoundOutbox reopened([fileA] { return fileA; }, [] { return nullptr; });
        reopened.resume(QStringLiteral("nobody")); // nobody signed in yet: nothing is sent
        ASSERT_EQ(reopened.entries().size(), 2);
        EXPECT_EQ(reopened.entries()[0].round.lines[0].name(), "Dal");
    }

    ASSERT_TRUE(servers.server().start(port)) << "velmora-server did not come back";
    a = std::make_unique<Waiter>(
        server::testing::connectClient(servers.server().url(), email, password), fileA);
    a->resume();

    ASSERT_TRUE(waitUntil(
        [&] {
            return roundsOf(kitchen.allRounds()).size() == 3 && a->outbox->isEmpty() &&
                   b.outbox->isEmpty();
        },
        kWaitMs))
        << roundsOf(kitchen.allRounds()).join(", ").toStdString();
    // Every round once, each device's in the order it sent them.
    const QStringList rounds = roundsOf(kitchen.allRounds());
    EXPECT_EQ(rounds.count("Dal"), 1);
    EXPECT_EQ(rounds.count("Roti"), 1);
    EXPECT_EQ(rounds.count("Tea"), 1);
    EXPECT_LT(rounds.indexOf("Dal"), rounds.indexOf("Roti"));
    EXPECT_TRUE(rung.contains(KitchenBellSound::newOrder));
    const docstore::DocumentSnapshot stored = runTask(kitchenDb.doc(kTables + "/t1").get());
    EXPECT_EQ(stored.get("items").toArray().size(), 3);
    EXPECT_EQ(stored.get("orderRevision"), docstore::Value(3));
    ASSERT_TRUE(waitUntil(
        [&] {
            return a->controller.shownOrder("Table 1").rounds.size() == 3 &&
                   b.controller.board().order("Table 1")->rounds.size() == 3;
        },
        kWaitMs));
    EXPECT_TRUE(a->controller.pendingRounds("Table 1").isEmpty());
    EXPECT_TRUE(b.controller.pendingRounds("Table 1").isEmpty());
    kitchen.stop();
}

} // namespace
} // namespace velmora
