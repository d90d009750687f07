// Several processes bill at the same moment on one store file, as devices of one restaurant do:
// every bill must get its own number, the day's numbers must run without a gap, and the two
// aggregates must equal the sum of the bills.
//
// The test starts copies of its own executable; each copy runs BillWriterProcess.Writes, which
// does nothing unless it was started that way.
#include "app/features/transactions/repositories/transactions_repository.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using docstore::Firestore;
using docstore::Map;

// Together 4 × 250 = 1000 bills, the thousand in the test's name.
constexpr int kProcesses = 4;
constexpr int kBillsPerProcess = 250;
const QDate kDay(2026, 3, 9);

TransactionsRepository repositoryOver(const Firestore& db) {
    return TransactionsRepository([db](const QString& name) {
        return db.collection(QStringLiteral("restaurants/r1/") + name);
    });
}

// The amounts of one writer's k-th bill (reproduced by the parent to check the sums).
TransactionDraft billOf(int writer, int k) {
    TransactionDraft draft;
    // The total depends on the two arguments alone, which lets the parent work out the same
    // amounts without hearing from the children. It lies between 10 and 509.
    const int total = 10 + (writer * 37 + k * 13) % 500;
    draft.items = {Map{{"name", "Thali"}, {"qty", 1}, {"price", total}}};
    draft.subtotal = total;
    draft.total = total;
    // Even bills are all cash and odd ones are split, so both daily sums are exercised. Writer 0's
    // bill 1 totals 23: 23 / 3 gives 7 in cash, and the remaining 16 goes online, so the parts
    // still add up.
    draft.cashAmount = k % 2 == 0 ? total : total / 3;
    draft.onlineAmount = total - draft.cashAmount;
    draft.table = QStringLiteral("Table %1").arg(writer);
    return draft;
}

TEST(BillWriterProcess, Writes) {
    const QString path = qEnvironmentVariable("VELMORA_BILL_WRITER_DB");
    // In an ordinary run of the executable the variable is unset and the test is skipped; the
    // parent test sets it for its children.
    if (path.isEmpty()) {
        GTEST_SKIP() << "Runs only as a child of BillNumbersAcrossProcessesTest.";
    }
    const int writer = qEnvironmentVariableIntValue("VELMORA_BILL_WRITER_ID");
    // Each child needs its own clock on kDay, because the parent later looks for that day's
    // numbers, counter and statistics.
    testing::ManualClock clock(QDateTime(kDay, QTime(20, 0)));
    auto store = docstore::LocalStore::open(path);
    const TransactionsRepository repository = repositoryOver(Firestore(store));
    for (int k = 0; k < kBillsPerProcess; ++k) {
        testing::runTask(repository.createTransaction(billOf(writer, k)));
    }
}

TEST(BillNumbersAcrossProcessesTest, AThousandBillsGetAThousandGapFreeNumbers) {
    QTemporaryDir dir;
    // The parent creates the store file and lets go of it before starting any child, so the
    // writers meet on an existing file.
    const QString path = dir.filePath(QStringLiteral("store.sqlite"));
    { auto create = docstore::LocalStore::open(path); }

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kProcesses; ++i) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_BILL_WRITER_DB"), path);
        env.insert(QStringLiteral("VELMORA_BILL_WRITER_ID"), QString::number(i));
        process->setProcessEnvironment(env);
        // The child's error output goes straight to the parent's, while its standard output is
        // held back for the checks below.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starting does not wait for the child to end, so the writers overlap. The filter limits a
        // child to the writing test; without it the child would run this test too and start
        // children of its own.
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=BillWriterProcess.Writes")});
        writers.push_back(std::move(process));
    }
    for (auto& process : writers) {
        // The wait is in milliseconds, up to four minutes for one child.
        ASSERT_TRUE(process->waitForFinished(240000));
        const QByteArray out = process->readAllStandardOutput();
        EXPECT_EQ(process->exitCode(), 0) << out.toStdString();
        // A skipped test also exits with 0, so the exit code alone would not prove that the child
        // wrote its bills. The output must report one passed test.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }

    auto store = docstore::LocalStore::open(path);
    const Firestore db(store);
    const docstore::QuerySnapshot bills =
        testing::runTask(db.collection(QStringLiteral("restaurants/r1/transactions")).get());
    const int expected = kProcesses * kBillsPerProcess;
    ASSERT_EQ(bills.size(), expected);
    // Two bills with the same number would leave fewer than 1000 entries here, and the comparison
    // with the numbers 1 to 1000 would fail.
    QSet<QString> numbers;
    qint64 revenue = 0;
    qint64 cash = 0;
    qint64 online = 0;
    for (const auto& bill : bills.docs()) {
        numbers.insert(bill.get(QStringLiteral("billId")).toString());
        revenue += bill.get(QStringLiteral("total")).toInt();
        cash += bill.get(QStringLiteral("cashAmount")).toInt();
        online += bill.get(QStringLiteral("onlineAmount")).toInt();
    }
    QSet<QString> wanted;
    for (int seq = 1; seq <= expected; ++seq) {
        wanted.insert(TransactionsRepository::billNumber(kDay, seq));
    }
    EXPECT_EQ(numbers, wanted);

    // This sum comes from billOf and not from the store, so it catches a bill stored with a wrong
    // amount as well as aggregates that drifted.
    qint64 sum = 0;
    for (int i = 0; i < kProcesses; ++i) {
        for (int k = 0; k < kBillsPerProcess; ++k) {
            sum += billOf(i, k).total;
        }
    }
    EXPECT_EQ(revenue, sum);
    const auto read = [&](const QString& p) { return testing::runTask(db.doc(p).get()).data(); };
    // The counter holds the last number given out, so after 1000 bills without a gap it stands at
    // 1000. Its document id writes the day without dashes, the daily statistics with them.
    EXPECT_EQ(read(QStringLiteral("restaurants/r1/bill_counters/20260309")).value("seq").toInt(),
              expected);
    const Map daily = read(QStringLiteral("restaurants/r1/daily_stats/2026-03-09"));
    EXPECT_EQ(daily.value("revenue").toInt(), sum);
    EXPECT_EQ(daily.value("totalCash").toInt(), cash);
    EXPECT_EQ(daily.value("totalOnline").toInt(), online);
    EXPECT_EQ(daily.value("transactions").toInt(), expected);
    const Map summary = read(QStringLiteral("restaurants/r1/stats/summary"));
    EXPECT_EQ(summary.value("totalRevenue").toInt(), sum);
    EXPECT_EQ(summary.value("totalTransactions").toInt(), expected);
}

} // namespace
} // namespace velmora
