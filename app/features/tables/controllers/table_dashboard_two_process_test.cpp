// Two devices as two processes, each with its own dashboard state and its own live query of the
// open orders: on one embedded store file, and on one velmora-server. The second device is this
// test program started again with the child test selected. Between them they send rounds, serve
// a line and move an order, and each waits to see the other's change.
//
// Device A (this process): sends a round to Table 1, waits for B's serve, sends a second round,
// waits for B's move to Table 2. Device B (the child): waits for A's round, serves its first
// line, waits for A's second round, moves Table 1 onto the empty Table 2, then exits.

#include "app/features/orders/services/table_item_served.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using docstore::Timestamp;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

constexpr auto kChildStoreFile = "VELMORA_DASHBOARD_CHILD_STORE_FILE";
constexpr auto kChildServerUrl = "VELMORA_DASHBOARD_CHILD_SERVER_URL";
constexpr auto kChildTables = "VELMORA_DASHBOARD_CHILD_TABLES";
constexpr int kWaitMs = 30000;

// One device: a store connection, the dashboard state and the live query that feeds it.
struct Device {
    Device(docstore::Firestore database, const QString& tablesPath)
        : db(std::move(database))
        , repository([db = db, tablesPath] { return db.collection(tablesPath); })
        , controller(repository) {
        live = repository.watchTables().snapshots([this](const docstore::QuerySnapshot& snapshot) {
            controller.handleSnapshot(snapshot);
        });
    }
    const TableOrder* order(const QString& name) const { return controller.board().order(name); }
    qsizetype roundsOf(const QString& name) const {
        const TableOrder* o = order(name);
        return o ? o->rounds.size() : -1;
    }

    docstore::Firestore db;
    TablesRepository repository;
    TableDashboardController controller;
    docstore::ListenerRegistration live;
};

QList<OrderLine> cart(const QStringList& names) {
    QList<OrderLine> lines;
    for (const QString& name : names) {
        lines.append(OrderLine({{"name", name}, {"qty", 1}, {"price", 50}}));
    }
    return lines;
}

// The second device's part; fails (and so exits non-zero) when it does not see device A.
void runSecondDevice(Device& b) {
    ASSERT_TRUE(waitUntil([&] { return b.roundsOf("Table 1") == 1; }, kWaitMs))
        << "device B never saw device A's round";
    const TableOrder* table = b.order("Table 1");
    ASSERT_TRUE(runTask(TableItemServed::markItemsServed(
        {TableItemKey::forLine(table->id, table->lines().first())}, b.repository.tables())));
    ASSERT_TRUE(waitUntil([&] { return b.roundsOf("Table 1") == 2; }, kWaitMs))
        << "device B never saw device A's second round";
    ASSERT_TRUE(runTask(b.controller.moveOrder("Table 1", "Table 2")));
    ASSERT_TRUE(waitUntil([&] { return b.roundsOf("Table 2") == 2; }, kWaitMs));
}

TEST(DashboardTwoProcessChild, ServesAndMovesWhatTheOtherDeviceSent) {
    const QString file = qEnvironmentVariable(kChildStoreFile);
    const QString url = qEnvironmentVariable(kChildServerUrl);
    if (file.isEmpty() && url.isEmpty()) {
        GTEST_SKIP() << "runs only as the second device of DashboardTwoProcessTest";
    }
    const QString tables = qEnvironmentVariable(kChildTables);
    if (!file.isEmpty()) {
        Device b(docstore::Firestore(docstore::LocalStore::open(file)), tables);
        runSecondDevice(b);
        return;
    }
    const server::testing::RemoteClient client = server::testing::connectClient(
        QUrl(url), QString::fromLatin1(server::testing::SeededDeployment::kStaffA),
        QString::fromLatin1(server::testing::SeededDeployment::kPassword));
    Device b(client.db(), tables);
    runSecondDevice(b);
}

// Device A's part, with device B started as a child process on the same store.
void runFirstDevice(Device& a, const QProcessEnvironment& childEnvironment) {
    for (const char* name : {"Table 1", "Table 2"}) {
        const docstore::Map table{
            {"name", name},
            {"createdAt", Value(Timestamp::fromDateTime(QDateTime::currentDateTime()))}};
        runTask(a.repository.tables().add(table));
    }
    ASSERT_TRUE(waitUntil([&] { return a.order("Table 2") != nullptr; }, kWaitMs));

    QProcess child;
    QProcessEnvironment environment = childEnvironment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral(
            "--gtest_filter=DashboardTwoProcessChild.ServesAndMovesWhatTheOtherDeviceSent")});
    ASSERT_TRUE(child.waitForStarted(10000));

    // A new round here reaches the other process, which serves a line of it.
    ASSERT_TRUE(runTask(a.controller.sendRound("Table 1", cart({"Dal", "Roti"}))));
    ASSERT_TRUE(waitUntil(
        [&] {
            const TableOrder* t = a.order("Table 1");
            return t && !t->lines().isEmpty() && t->lines().first().isServed();
        },
        kWaitMs))
        << "device A never saw device B's serve";
    EXPECT_TRUE(a.controller.blinkingNames().contains("Table 1"));

    // A second round; the other process then moves the order onto Table 2.
    ASSERT_TRUE(runTask(a.controller.sendRound("Table 1", cart({"Tea"}))));
    ASSERT_TRUE(waitUntil([&] { return a.roundsOf("Table 2") == 2 && a.roundsOf("Table 1") == 0; },
                          kWaitMs))
        << "device A never saw device B's move";
    EXPECT_EQ(a.order("Table 2")->lines().size(), 3);
    EXPECT_TRUE(a.order("Table 2")->lines().first().isServed());

    const bool ended = waitUntil([&] { return child.state() == QProcess::NotRunning; }, kWaitMs);
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(ended) << output.right(3000).toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

bool isChild() {
    return !qEnvironmentVariableIsEmpty(kChildStoreFile) ||
           !qEnvironmentVariableIsEmpty(kChildServerUrl);
}

TEST(DashboardTwoProcessTest, OneStoreFileSeesRoundsServesAndMovesOfTheOtherProcess) {
    if (isChild()) {
        GTEST_SKIP() << "this process is the second device";
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.sqlite"));
    const QString tables = QStringLiteral("restaurants/r1/tables");
    Device a(docstore::Firestore(docstore::LocalStore::open(file)), tables);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildStoreFile), file);
    environment.insert(QString::fromLatin1(kChildTables), tables);
    runFirstDevice(a, environment);
}

TEST(DashboardTwoProcessTest, OneServerSeesRoundsServesAndMovesOfTheOtherProcess) {
    if (isChild()) {
        GTEST_SKIP() << "this process is the second device";
    }
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("server.db"));
    server::testing::SeededDeployment::seed(database);
    server::testing::ServerProcess server(database, dir.filePath(QStringLiteral("server.log")));
    ASSERT_TRUE(server.start()) << "velmora-server did not start";
    const server::testing::RemoteClient client = server::testing::connectClient(
        server.url(), QString::fromLatin1(server::testing::SeededDeployment::kAdminA),
        QString::fromLatin1(server::testing::SeededDeployment::kPassword));
    const QString tables = QStringLiteral("restaurants/A/tables");
    Device a(client.db(), tables);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildServerUrl), server.url().toString());
    environment.insert(QString::fromLatin1(kChildTables), tables);
    runFirstDevice(a, environment);
}

} // namespace
} // namespace velmora
