// A busy evening on velmora-server: six devices send rounds and bill the same tables at random
// while the server is killed and started again. Afterwards no round is on two bills, every round
// a device was told is stored is on a bill or still on its order (never both), the bill numbers
// run without a gap and the aggregates equal the sums of the bills.
#include "app/features/transactions/repositories/transactions_repository.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <QRandomGenerator>
#include <QSet>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Firestore;
using docstore::Map;
using docstore::Value;
using testing::runTask;

constexpr int kDevices = 6;
constexpr int kTables = 4;
const QDate kDay(2026, 3, 9);
const QString kBase = QStringLiteral("restaurants/A/");

QString tablePath(int table) {
    return kBase + QStringLiteral("tables/t%1").arg(table);
}

// The test body owns this and each shift holds a pointer to it, so it must outlive the shifts. The
// test sets over, then reads the results once finished has reached kDevices.
struct Evening {
    QSet<QString> acknowledgedRounds; // rounds a device was told are stored
    int acknowledgedBills = 0;
    int finished = 0;
    bool over = false;
};

QCoro::Task<bool> sendRound(Firestore db, int table, QString round) {
    const docstore::DocumentReference ref = db.doc(tablePath(table));
    // The lambda is a coroutine that reads ref and round through its closure, so the closure is
    // kept in a local of this coroutine until runTransaction is done.
    std::function<QCoro::Task<bool>(docstore::Transaction&)> body =
        [ref, round](docstore::Transaction& t) -> QCoro::Task<bool> {
        const docstore::DocumentSnapshot order = co_await t.get(ref);
        Array items = order.get(QStringLiteral("items")).toArray();
        // One more than the highest groupIndex on the order: an empty order gives 0, lines with 0
        // and 2 give 3.
        int next = 0;
        for (const Value& item : items) {
            next = std::max(next, static_cast<int>(item.toMap().value("groupIndex").toInt()) + 1);
        }
        // The round's name is the line's name too, which is how the test finds the round again on
        // bills and orders. "R0-7" has four characters and so costs 14.
        items.append(Value(Map{{"name", round},
                               {"qty", 1},
                               {"price", 10 + round.size()},
                               {"categoryId", round},
                               {"groupIndex", next}}));
        t.update(ref, Map{{"items", Value(items)},
                          {"orderRevision", order.get("orderRevision").toInt() + 1}});
        co_return true;
    };
    co_return co_await db.runTransaction<bool>(body, 20);
}

QCoro::Task<void> billTable(Firestore db, int table, bool keep) {
    const TransactionsRepository bills(
        [db](const QString& name) { return db.collection(kBase + name); });
    const docstore::DocumentReference ref = db.doc(tablePath(table));
    // This read is outside the billing transaction, so the order may change before settleBill
    // runs. settleBill plans against the order it reads itself and throws if the plan has
    // refusals.
    const docstore::DocumentSnapshot snapshot = co_await ref.get(docstore::Source::server);
    const Map order = snapshot.data();
    SettleRequest request;
    request.orderId = QStringLiteral("t%1").arg(table);
    qint64 total = 0;
    for (const OrderLine& line :
         bill_settlement::billableLines(decodeOrderRounds(order.value("items")))) {
        request.draft.items.append(line.fields());
        total += line.quantity() * static_cast<qint64>(line.price());
    }
    // settleBill throws for a bill without lines, so an empty table is left alone.
    if (request.draft.items.isEmpty()) {
        co_return;
    }
    request.draft.table = order.value("name").toString();
    // No tax or discount is set, so the total is exactly the sum of the lines, paid in cash.
    request.draft.subtotal = static_cast<int>(total);
    request.draft.total = static_cast<int>(total);
    request.draft.cashAmount = static_cast<int>(total);
    request.mode = keep ? TableBillingMode::paidWithoutServing : TableBillingMode::paid;
    co_await bills.settleBill(request);
}

QCoro::Task<void> workShift(Firestore db, int device, Evening* evening) {
    // A fixed seed for each device repeats its sequence of draws from run to run; how the devices
    // interleave still varies.
    QRandomGenerator random(static_cast<quint32>(1000 + device));
    for (int k = 0; !evening->over; ++k) {
        const int table = static_cast<int>(random.bounded(kTables));
        try {
            // On average three turns in four send a round and the fourth bills the table.
            if (random.bounded(4) != 0) {
                // k also rises after a failed turn, so a name such as "R2-17" is not used twice,
                // even if the failed send was stored after all.
                const QString round = QStringLiteral("R%1-%2").arg(device).arg(k);
                if (co_await sendRound(db, table, round)) {
                    evening->acknowledgedRounds.insert(round);
                }
            } else {
                co_await billTable(db, table, random.bounded(3) == 0);
                ++evening->acknowledgedBills;
            }
        } catch (const std::exception&) {
            // Refused (already billed, server away): nothing the device was told is stored.
        }
        // Pauses 5 to 39 ms, also after a failure, so a shift does not spin while the server is
        // down.
        co_await QCoro::sleepFor(std::chrono::milliseconds(random.bounded(5, 40)));
    }
    ++evening->finished;
}

TEST(BusyEveningTest, NoRoundIsBilledTwiceOrLostWhileTheServerRestarts) {
    // The checks at the end look for bill numbers and daily_stats of kDay, so the evening has to
    // stay on that date.
    testing::ManualClock clock(QDateTime(kDay, QTime(20, 0)));
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    std::vector<server::testing::RemoteClient> clients;
    std::vector<Firestore> devices{servers.device().db(), servers.otherDevice().db()};
    // Two devices come with servers, so four more are connected; clients holds their connections
    // until the test ends.
    while (static_cast<int>(devices.size()) < kDevices) {
        clients.push_back(server::testing::connectClient(
            servers.server().url(), QString::fromLatin1(server::testing::SeededDeployment::kAdminA),
            QString::fromLatin1(server::testing::SeededDeployment::kPassword)));
        devices.push_back(clients.back().db());
    }
    // The orders must exist before the shifts start, because sendRound updates the document and an
    // update does not create one.
    for (int t = 0; t < kTables; ++t) {
        runTask(devices.front()
                    .doc(tablePath(t))
                    .set(Map{{"name", QStringLiteral("Table %1").arg(t)}, {"items", Array{}}}));
    }

    Evening evening;
    std::vector<QCoro::Task<void>> shifts;
    for (int d = 0; d < kDevices; ++d) {
        // A QCoro::Task starts running when it is called, so the shifts are already under way
        // before the first spinFor.
        shifts.push_back(workShift(devices[static_cast<size_t>(d)], d, &evening));
    }
    testing::spinFor(3000);
    // Read before the kill, so that the server comes back on the port the devices already know.
    const quint16 port = servers.server().port();
    servers.server().kill();
    testing::spinFor(2500);
    ASSERT_TRUE(servers.server().start(port));
    testing::spinFor(4000);
    evening.over = true;
    // A shift notices over only between turns, and a bill in progress may be retried for up to 45
    // seconds, so the limit is well above that.
    ASSERT_TRUE(testing::waitUntil([&] { return evening.finished == kDevices; }, 120000));
    for (QCoro::Task<void>& shift : shifts) {
        runTask(std::move(shift));
    }
    ASSERT_GT(evening.acknowledgedBills, 5);

    const Firestore& db = devices.front();
    // Every round on at most one bill.
    QHash<QString, QString> billOfRound;
    QSet<QString> numbers;
    qint64 revenue = 0;
    const docstore::QuerySnapshot stored =
        runTask(db.collection(kBase + "transactions").get(docstore::Source::server));
    for (const auto& bill : stored.docs()) {
        const QString number = bill.get("billId").toString();
        // Two bills with one number would count once here and show up in the comparison with
        // totalTransactions below.
        numbers.insert(number);
        revenue += bill.get("total").toInt();
        for (const Value& line : bill.get("items").toArray()) {
            const QString round = line.toMap().value("name").toString();
            EXPECT_FALSE(billOfRound.contains(round))
                << round.toStdString() << " is on " << billOfRound.value(round).toStdString()
                << " and " << number.toStdString();
            billOfRound.insert(round, number);
        }
    }
    // A round still on its order is not on a bill unless the order keeps it marked as billed.
    QSet<QString> onOrders;
    for (int t = 0; t < kTables; ++t) {
        const Map order = runTask(db.doc(tablePath(t)).get(docstore::Source::server)).data();
        for (const Value& item : order.value("items").toArray()) {
            const Map line = item.toMap();
            const QString round = line.value("name").toString();
            onOrders.insert(round);
            const QString billedOn = line.value("billedOn").toString();
            // Covers both cases: an unbilled round has an empty string on both sides, a billed one
            // that stays on its order must carry the number of the bill that holds it.
            EXPECT_EQ(billOfRound.value(round), billedOn) << round.toStdString();
        }
    }
    for (const QString& round : evening.acknowledgedRounds) {
        EXPECT_TRUE(onOrders.contains(round) || billOfRound.contains(round))
            << round.toStdString() << " was lost";
    }
    QSet<QString> wanted;
    // With three bills, 0001 to 0003 are wanted; a gap, or a number of another day, makes the sets
    // differ.
    for (int seq = 1; seq <= numbers.size(); ++seq) {
        wanted.insert(TransactionsRepository::billNumber(kDay, seq));
    }
    EXPECT_EQ(numbers, wanted);
    const Map summary =
        runTask(db.doc(kBase + "stats/summary").get(docstore::Source::server)).data();
    EXPECT_EQ(summary.value("totalRevenue").toInt(), revenue);
    EXPECT_EQ(summary.value("totalTransactions").toInt(), numbers.size());
    const Map daily =
        runTask(db.doc(kBase + "daily_stats/2026-03-09").get(docstore::Source::server)).data();
    // All bills fall on one day, so the day's revenue must equal that of the whole summary.
    EXPECT_EQ(daily.value("revenue").toInt(), revenue);
}

} // namespace
} // namespace velmora
