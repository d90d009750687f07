// Twenty devices billing at the same moment, fifty bills each, on the embedded store and on
// velmora-server: every bill is stored (a conflict on the day's counter is never the cashier's
// failure), the numbers are distinct and gap-free, and the aggregates equal the sums.
#include "app/features/transactions/repositories/transactions_repository.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using docstore::Firestore;
using docstore::Map;
using testing::runTask;

constexpr int kDevices = 20;
constexpr int kBillsEach = 50;
const QDate kDay(2026, 3, 9);
const QString kBase = QStringLiteral("restaurants/A/");

// One tally is shared by all billMany coroutines through a pointer, so it must outlive them;
// billFromEveryDevice waits for them before it returns.
struct Tally {
    int stored = 0;
    QStringList failures;
    qint64 revenue = 0;
};

// The store handle is taken by value, so the coroutine keeps its own copy across suspensions.
QCoro::Task<void> billMany(Firestore db, int device, Tally* tally) {
    const TransactionsRepository bills(
        [db](const QString& name) { return db.collection(kBase + name); });
    for (int k = 0; k < kBillsEach; ++k) {
        SettleRequest request;
        // Totals vary between 10 and 409, so a lost or doubled bill is likely to show in the
        // revenue. Device 1 with k = 2 bills 10 + (31 + 14) % 400 = 55.
        const int total = 10 + (device * 31 + k * 7) % 400;
        request.draft.items = {Map{{"name", "Thali"}, {"qty", 1}, {"price", total}}};
        request.draft.subtotal = total;
        request.draft.total = total;
        request.draft.cashAmount = total;
        request.draft.table = QStringLiteral("Take Away %1").arg(device);
        // A failed bill is noted and the loop goes on, so one refusal does not hide the device's
        // later results. The messages are printed when the stored count is wrong.
        try {
            co_await bills.settleBill(request);
            ++tally->stored;
            tally->revenue += total;
        } catch (const std::exception& error) {
            tally->failures.append(QString::fromUtf8(error.what()));
        }
    }
}

// Takes one handle per device and needs kDevices of them, since the expected count is fixed at 20
// × 50 = 1000.
void billFromEveryDevice(const std::vector<Firestore>& devices) {
    testing::ManualClock clock(QDateTime(kDay, QTime(20, 0)));
    Tally tally;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
        // A QCoro task starts running when it is called, so the devices are already billing side
        // by side before the loop below waits for the first one. Waiting for them in turn does not
        // put them in turn.
        running.push_back(billMany(devices[static_cast<size_t>(i)], i, &tally));
    }
    for (QCoro::Task<void>& task : running) {
        runTask(std::move(task));
    }
    EXPECT_EQ(tally.stored, kDevices * kBillsEach) << tally.failures.join("\n").toStdString();

    const Firestore& db = devices.front();
    const docstore::QuerySnapshot stored =
        runTask(db.collection(kBase + "transactions").get(docstore::Source::server));
    // Comparing sets shows both faults at once: a duplicate makes this set smaller than the wanted
    // one, and a gap puts a number in it that is not wanted.
    QSet<QString> numbers;
    for (const auto& bill : stored.docs()) {
        numbers.insert(bill.get(QStringLiteral("billId")).toString());
    }
    QSet<QString> wanted;
    for (int seq = 1; seq <= tally.stored; ++seq) {
        wanted.insert(TransactionsRepository::billNumber(kDay, seq));
    }
    EXPECT_EQ(numbers, wanted);
    const Map summary =
        runTask(db.doc(kBase + "stats/summary").get(docstore::Source::server)).data();
    EXPECT_EQ(summary.value("totalRevenue").toInt(), tally.revenue);
    EXPECT_EQ(summary.value("totalTransactions").toInt(), tally.stored);
}

TEST(BillContentionTest, TwentyEmbeddedDevicesStoreEveryBill) {
    QTemporaryDir dir;
    std::vector<std::shared_ptr<docstore::LocalStore>> stores;
    std::vector<Firestore> devices;
    for (int i = 0; i < kDevices; ++i) {
        // Opening the same file once per device gives each its own store object, so they meet in
        // the file and not in shared memory.
        stores.push_back(docstore::LocalStore::open(dir.filePath("store.sqlite")));
        devices.emplace_back(stores.back());
    }
    billFromEveryDevice(devices);
}

TEST(BillContentionTest, TwentyDevicesOfOneServerStoreEveryBill) {
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    std::vector<server::testing::RemoteClient> clients;
    std::vector<Firestore> devices;
    for (int i = 0; i < kDevices; ++i) {
        // All clients use the same account and differ only in their connection. They are kept in a
        // vector that outlives the store handles taken from them.
        clients.push_back(server::testing::connectClient(
            servers.server().url(), QString::fromLatin1(server::testing::SeededDeployment::kAdminA),
            QString::fromLatin1(server::testing::SeededDeployment::kPassword)));
        devices.push_back(clients.back().db());
    }
    billFromEveryDevice(devices);
}

} // namespace
} // namespace velmora
