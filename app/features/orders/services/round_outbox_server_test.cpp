// A busy evening of rounds over velmora-server: four devices keep sending rounds to three tables,
// pressing "Retry" as a waiter would, while the server is killed and started again twice, and one
// device is closed while its rounds wait and opened again from its kept file. Afterwards every
// round is stored exactly once.
#include "app/features/orders/services/round_outbox.h"

#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using server::testing::SeededDeployment;

constexpr int kDevices = 4;
constexpr int kTables = 3;
const QString kUser = QStringLiteral("waiter");

QString tablePath(int table) {
    return QStringLiteral("restaurants/A/tables/t%1").arg(table);
}

// The client is declared before the outbox, so the outbox is destroyed first. While open is false
// the outbox may be null, and the device's shift must not touch it.
struct Device {
    server::testing::RemoteClient client;
    std::unique_ptr<RoundOutbox> outbox;
    bool open = true;
};

std::unique_ptr<RoundOutbox> outboxOf(const QString& file,
                                      const std::shared_ptr<docstore::Store>& store) {
    // The store is captured by value, so an outbox stays with the client it was made for. A device
    // that connects anew needs a new outbox.
    return std::make_unique<RoundOutbox>([file] { return file; }, [store] { return store; });
}

// One device's evening, run as a coroutine that takes turns with the others on the same thread.
// The pointers must stay valid until it ends, which happens at the first turn after over is set.
QCoro::Task<void> workShift(Device* device, int index, const bool* over, QStringList* sent) {
    // A fixed seed per device repeats its choices of table, retry and pause, while the devices
    // differ from one another.
    QRandomGenerator random(static_cast<quint32>(7 + index));
    for (int k = 0; !*over; ++k) {
        if (device->open) {
            const int table = static_cast<int>(random.bounded(kTables));
            // Device 2 names its rounds R2-0, R2-1 and so on. The counter also moves on while the
            // device is closed, so no name comes twice and the final comparison can rely on names.
            const QString name = QStringLiteral("R%1-%2").arg(index).arg(k);
            device->outbox->add(OpenOrderWrites::makeRound(
                                    tablePath(table), QStringLiteral("Table %1").arg(table), {},
                                    {OrderLine(Map{{"name", Value(name)}, {"qty", Value(1)}})},
                                    docstore::Timestamp{1000 + k, 0}),
                                kUser);
            sent->append(name);
            // "Retry" on whatever the card shows: waiting rounds are not sent twice.
            const QList<RoundOutbox::Entry> shown = device->outbox->entries();
            if (!shown.isEmpty() && random.bounded(2) == 0) {
                device->outbox->retry(shown[random.bounded(shown.size())].round.id);
            }
        }
        // Pauses for 10 to 59 ms, as the upper bound is exclusive. This stands outside the open
        // check so that a closed device also gives way to the event loop instead of spinning.
        co_await QCoro::sleepFor(std::chrono::milliseconds(random.bounded(10, 60)));
    }
}

TEST(RoundOutboxServerTest, EveryRoundOfABusyEveningIsStoredOnceThroughOutagesAndARestart) {
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    const QString email = QString::fromLatin1(SeededDeployment::kAdminA);
    const QString password = QString::fromLatin1(SeededDeployment::kPassword);
    // The tables are stored before any round is sent, because appending to an order that does not
    // exist fails and the round would be refused.
    for (int t = 0; t < kTables; ++t) {
        velmora::testing::runTask(servers.device()
                                      .db()
                                      .doc(tablePath(t))
                                      .set(Map{{"name", QStringLiteral("Table %1").arg(t)},
                                               {"items", docstore::Array{}}}));
    }
    QTemporaryDir dir;
    // Sized once and never grown, since the shifts hold pointers to its elements.
    std::vector<Device> devices(kDevices);
    for (int d = 0; d < kDevices; ++d) {
        Device& device = devices[static_cast<size_t>(d)];
        device.client =
            d == 0   ? servers.device()
            : d == 1 ? servers.otherDevice()
                     : server::testing::connectClient(servers.server().url(), email, password);
        device.outbox =
            outboxOf(dir.filePath(QStringLiteral("d%1.rounds").arg(d)), device.client.store);
    }
    bool over = false;
    QStringList sent;
    std::vector<QCoro::Task<void>> shifts;
    for (int d = 0; d < kDevices; ++d) {
        shifts.push_back(workShift(&devices[static_cast<size_t>(d)], d, &over, &sent));
    }
    // Both restarts use this port again, so the clients that stayed open find the server at the
    // same address.
    const quint16 port = servers.server().port();
    velmora::testing::spinFor(1000);

    // First outage; the last device is closed while its rounds wait.
    servers.server().kill();
    velmora::testing::spinFor(1500);
    Device& restarted = devices.back();
    // Cleared before the outbox is reset, or the shift could use a null outbox on its next turn.
    restarted.open = false;
    restarted.client.connection->close();
    restarted.outbox.reset();
    int keptWhileClosed = 0;
    {
        // The null store is never used: resume sends only the rounds of the user it is given, and
        // none belong to this one. The file is read but not rewritten, so the real reopening below
        // finds the same rounds.
        const auto reopened = outboxOf(dir.filePath("d3.rounds"), nullptr);
        reopened->resume(QStringLiteral("nobody yet")); // read, not sent
        keptWhileClosed = static_cast<int>(reopened->entries().size());
    }
    ASSERT_TRUE(servers.server().start(port));
    restarted.client = server::testing::connectClient(servers.server().url(), email, password);
    restarted.outbox = outboxOf(dir.filePath("d3.rounds"), restarted.client.store);
    restarted.outbox->resume(kUser);
    // Set last, once client and outbox are in place again for the shift.
    restarted.open = true;
    velmora::testing::spinFor(1000);

    // Second outage.
    servers.server().kill();
    velmora::testing::spinFor(1500);
    ASSERT_TRUE(servers.server().start(port));
    velmora::testing::spinFor(1000);
    over = true;
    // Each shift is run to its end first, so no round is added while the outboxes are being
    // emptied.
    for (QCoro::Task<void>& shift : shifts) {
        velmora::testing::runTask(std::move(shift));
    }
    EXPECT_GT(keptWhileClosed, 0);
    // An outbox is empty only when each of its rounds was acknowledged; a refused round would stay
    // and let this time out. A minute leaves room for about twelve retry intervals of 5000 ms.
    ASSERT_TRUE(velmora::testing::waitUntil(
        [&] {
            for (const Device& device : devices) {
                if (!device.outbox->isEmpty()) {
                    return false;
                }
            }
            return true;
        },
        60000));

    QStringList stored;
    for (int t = 0; t < kTables; ++t) {
        const Map order = velmora::testing::runTask(
                              servers.device().db().doc(tablePath(t)).get(docstore::Source::server))
                              .data();
        for (const Value& line : order.value("items").toArray()) {
            stored.append(line.toMap().value("name").toString());
        }
    }
    // Devices and tables mix the order, so both lists are sorted. A round stored twice or lost
    // would still make them differ.
    std::sort(stored.begin(), stored.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(stored, sent); // each once, none lost
    // Guards against a run in which hardly anything was sent and the comparison would prove
    // little.
    EXPECT_GT(sent.size(), 40);
}

} // namespace
} // namespace velmora
