// A waiter's device and a kitchen device as two processes on one store file: a round sent from
// the waiter's dashboard appears on the kitchen screen with its bell and blink, and the lines the
// kitchen serves show served on the waiter's dashboard. The kitchen device is this test program
// started again with the child test selected; it plays its bells through the real player.
#include "app/core/bindings/core_binding.h"
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "platform/audio/bell_player.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/service_registry.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora {
namespace {

using docstore::Timestamp;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

// The first variable also picks the role of the process: the child test skips when it is empty,
// the parent test skips when it is set.
constexpr auto kDbVariable = "VELMORA_KITCHEN_DEVICE_DB";
constexpr auto kSettingsVariable = "VELMORA_KITCHEN_DEVICE_SETTINGS";

// The result points into the given list, so it is valid only as long as that list is alive and
// unchanged; null when no round has the key.
const TableGroup* findRound(const QList<TableGroup>& rounds, const QString& key) {
    for (const TableGroup& round : rounds) {
        if (round.groupKey == key) {
            return &round;
        }
    }
    return nullptr;
}

// The kitchen device: waits for the waiter's round, checks its bell and blink, serves its lines.
TEST(KitchenTwoDeviceChild, ShowsTheNewRoundWithItsBellAndServesIt) {
    const QString db = qEnvironmentVariable(kDbVariable);
    if (db.isEmpty()) {
        GTEST_SKIP() << "runs only as the kitchen device of KitchenTwoDeviceTest";
    }
    // Settings location, asset root, store and auth are all in place before the bindings and the
    // controller are created, so whatever those look up is this test's own.
    ui::Registry::resetForTesting();
    settings::SettingsStore::setLocationForTesting(qEnvironmentVariable(kSettingsVariable));
    audio::AudioAssets::setRoot(QStringLiteral(VELMORA_SOURCE_DIR "/assets"));
    auto store = docstore::LocalStore::open(db);
    docstore::Firestore::setInstance(store);
    auth::LocalAuthOptions options;
    options.databasePath = db;
    options.sessionStore = std::make_shared<auth::MemorySessionStore>();
    auth::Auth::setInstance(std::make_shared<auth::LocalAuth>(options));
    CoreBinding::dependencies();
    TablesBinding::dependencies();
    {
        // The inner block ends the controller's life before the registry, auth and store it works
        // with are reset below.
        KitchenOrdersController kitchen;
        QList<KitchenBellSound> rung;
        QObject::connect(&kitchen, &KitchenOrdersController::bellRung,
                         [&rung](KitchenBellSound sound) { rung.append(sound); });
        kitchen.start();
        kitchen.setActive(true);
        // Order t2 is in the store before this process starts, so its round t2_0 (document t2,
        // group index 0) shows that the first load is done. Only after that may the waiter send,
        // or the new round would be part of the first load.
        ASSERT_TRUE(waitUntil(
            [&] { return kitchen.isLoaded() && findRound(kitchen.displayedRounds(), "t2_0"); },
            20000));
        // The parent waits for this text. Standard output to a pipe is buffered in blocks, so
        // without the flush the line could stay here until the parent's wait runs out.
        std::printf("KITCHEN READY\n");
        std::fflush(stdout);

        ASSERT_TRUE(waitUntil([&] { return kitchen.blinkingKey() == "t1_0"; }, 30000));
        // The list must hold exactly one bell, so a ring for t2 at the first load would fail here
        // too. Order t1 had no lines until now and therefore no round, which makes t1_0 a new
        // order and not an update.
        EXPECT_EQ(rung, QList<KitchenBellSound>{KitchenBellSound::newOrder});
        EXPECT_EQ(kitchen.blinkColor(), KitchenOrdersController::kNewOrderBlink);
        const TableGroup* round = findRound(kitchen.displayedRounds(), "t1_0");
        ASSERT_TRUE(round);
        ASSERT_EQ(round->items.size(), 2);
        // A copy, because running the serve task lets snapshots in, and they may replace the list
        // that round points into.
        const TableGroup shown = *round;
        kitchen.selection().startSelection(TableItemKey::forLine(shown.docId, shown.items[0]));
        kitchen.selection().toggle(TableItemKey::forLine(shown.docId, shown.items[1]));
        ASSERT_TRUE(runTask(kitchen.selection().submitSelected()));
        // Its own serve comes back through the live query: the card leaves nothing unserved.
        ASSERT_TRUE(waitUntil(
            [&] {
                // Looks in allRounds because a fully served round can be filtered out of the
                // displayed ones.
                const TableGroup* now = findRound(kitchen.allRounds(), "t1_0");
                return now && now->items[0].isServed() && now->items[1].isServed();
            },
            20000));
        kitchen.stop();
    }
    ui::Registry::resetForTesting();
    auth::Auth::setInstance(nullptr);
    docstore::Firestore::setInstance(nullptr);
}

class KitchenTwoDeviceTest : public testing::TablesTestFixture {};

TEST_F(KitchenTwoDeviceTest, ARoundSentOnOneDeviceIsServedOnTheOtherDevicesKitchen) {
    // Keeps a process that already acts as the kitchen from starting another one.
    if (!qEnvironmentVariableIsEmpty(kDbVariable)) {
        GTEST_SKIP() << "this process is the kitchen device";
    }
    const Value created(Timestamp::fromDateTime(QDateTime::currentDateTime()));
    // Table 1 starts without items so that its first round arrives while the kitchen is watching;
    // Table 2 gives the kitchen a round to load at the start.
    putOrder("t1", {{"name", "Table 1"}, {"createdAt", created}});
    putOrder("t2",
             {{"name", "Table 2"}, {"createdAt", created}, {"items", items({line("Tea", 0)})}});
    TableDashboardController waiter;
    const TablesRepository repository;
    // The waiter's board is fed only by this live query, so the kitchen's serve has to come back
    // through the store to be seen at the end.
    docstore::ListenerRegistration live = repository.watchTables().snapshots(
        [&waiter](const docstore::QuerySnapshot& snapshot) { waiter.handleSnapshot(snapshot); });
    ASSERT_TRUE(waitUntil([&] { return waiter.board().order("Table 2"); }, 10000));

    QProcess kitchen;
    // The child inherits this environment and shares the database file, but gets a settings file
    // of its own, as a second device would.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kDbVariable, m_env.databasePath());
    environment.insert(kSettingsVariable, m_env.dir() + "/kitchen-device.ini");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    kitchen.setProcessEnvironment(environment);
    // Error output joins standard output, so the failure messages below carry everything the child
    // printed.
    kitchen.setProcessChannelMode(QProcess::MergedChannels);
    kitchen.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=KitchenTwoDeviceChild.*"});
    ASSERT_TRUE(kitchen.waitForStarted(10000));
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            output += kitchen.readAll();
            // An early exit of the child also ends the wait, so the next assertion fails at once
            // with its output instead of after 30 seconds.
            return output.contains("KITCHEN READY") || kitchen.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_TRUE(output.contains("KITCHEN READY")) << output.toStdString();

    // The waiter sends a round from the ordering screen's hand-off.
    const QList<OrderLine> round{OrderLine({{"name", "Dal"}, {"qty", 2}, {"price", 180}}),
                                 OrderLine({{"name", "Roti"}, {"qty", 4}, {"price", 30}})};
    ASSERT_TRUE(runTask(waiter.sendRound("Table 1", round)));

    // Keep this process's event loop running while the kitchen works.
    ASSERT_TRUE(waitUntil([&] { return kitchen.state() == QProcess::NotRunning; }, 90000));
    output += kitchen.readAll();
    // The exit code means something only after a normal exit, so that is checked first. A skipped
    // child would also exit with 0, but the wait for KITCHEN READY has already ruled that out.
    ASSERT_EQ(kitchen.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(kitchen.exitCode(), 0) << output.toStdString();
    // The child's exit proves only what the kitchen saw; this process's own query may deliver the
    // served lines a little later.
    ASSERT_TRUE(waitUntil(
        [&] {
            const TableOrder* table = waiter.board().order("Table 1");
            return table && table->lines().size() == 2 && table->lines()[0].isServed() &&
                   table->lines()[1].isServed();
        },
        10000));
}

} // namespace
} // namespace velmora
