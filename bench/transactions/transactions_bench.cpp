// Billing: bills stored per second on the embedded store (each one a store transaction that
// reads the day's counter, writes the bill and raises both aggregates), and the receipt PDF of
// an 80 mm roll with 30 lines (target: at most 50 ms), next to the floor of an empty page from
// the same PDF writer, with their ratio.
//
// With the server harness built: settles per second (the bill with its order's change, in one
// store transaction) from 10 and 20 devices billing at once over velmora-server, beside plain
// bill creation in the same run, and the number of conflicts that reached a cashier (target 0).

#include "app/features/settings/services/print_settings.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/receipt_document.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>

#ifdef VELMORA_BENCH_WITH_SERVER
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <vector>
#endif

namespace {

using namespace velmora;
using docstore::Map;

// Directory, store, repository and draft are built before the loop, so only createTransaction is
// timed. Every iteration stores its bill in the same database, so later iterations run against a
// store that already holds the earlier bills.
void BM_CreateBillOnTheEmbeddedStore(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = docstore::LocalStore::open(dir.filePath("store.sqlite"));
    const docstore::Firestore db(store);
    // The repository asks this callback for each collection by its bare name and gets it under one
    // restaurant's path. The lambda holds its own copy of db.
    const TransactionsRepository repository([db](const QString& name) {
        return db.collection(QStringLiteral("restaurants/r1/") + name);
    });
    TransactionDraft draft;
    draft.items = {Map{{"name", "Thali"}, {"qty", 2}, {"price", 180}},
                   Map{{"name", "Lassi"}, {"qty", 2}, {"price", 60}}};
    // Kept in step with the items by hand: 2 x 180 + 2 x 60 = 480, all of it paid in cash.
    draft.subtotal = 480;
    draft.total = 480;
    draft.cashAmount = 480;
    draft.table = "Table 3";
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(repository.createTransaction(draft)));
    }
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the count by the elapsed time. With UseRealTime below that is wall-clock
    // time, so time spent blocked on the disk counts too, which CPU time would leave out.
    state.counters["bills_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateBillOnTheEmbeddedStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both the receipt and its empty-page floor take their input from here, so the two PDFs share one
// page format and their ratio compares like with like.
ReceiptInputs receiptOf30Lines() {
    ReceiptInputs inputs;
    for (int i = 0; i < 30; ++i) {
        inputs.data.items.append(Map{{"name", QStringLiteral("Dish number %1 with a longer name "
                                                             "that wraps")
                                                  .arg(i)},
                                     {"qty", 1 + i % 3},
                                     {"price", 90 + i}});
    }
    inputs.data.table = "Table 7";
    inputs.data.billId = "BILL-20260309-0042";
    // These amounts are fixed, not added up from the lines above, but agree with each other: 2.5%
    // of 5000 is 125 for each tax, and 5000 + 125 + 125 - 50 = 5200.
    inputs.data.subtotal = 5000;
    inputs.data.cgstPercentage = 2.5;
    inputs.data.sgstPercentage = 2.5;
    inputs.data.cgstAmount = 125;
    inputs.data.sgstAmount = 125;
    inputs.data.discount = 50;
    inputs.data.total = 5200;
    inputs.data.cashAmount = 5200;
    inputs.printerType = PosPrinterType::rugtek80;
    inputs.page = PrintSettings::receiptPageFormat(PosPrinterType::rugtek80, true, false, true,
                                                   true, false, 30);
    inputs.header.restaurantName = "Spice Route";
    inputs.header.address = "12 MG Road, Pune";
    inputs.header.phonesLine = "+919876543210";
    inputs.now = QDateTime::currentDateTime();
    return inputs;
}

// The floor: one empty page of the same size from the same writer.
QByteArray emptyPage(const ReceiptPageFormat& format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The page size below is in points, 72 to the inch, so at this resolution one point is ten
    // device units.
    writer.setResolution(720);
    writer.setPageSize(QPageSize(QSizeF(format.width, format.height), QPageSize::Point));
    // Starting a painter on the writer is what opens the document and its single page. Nothing is
    // drawn, and end() completes the PDF in the buffer before the bytes are returned.
    QPainter painter(&writer);
    painter.end();
    return bytes;
}

void BM_EmptyPdfPageFloor(benchmark::State& state) {
    const ReceiptInputs inputs = receiptOf30Lines();
    for (auto _ : state) {
        benchmark::DoNotOptimize(emptyPage(inputs.page));
    }
}
BENCHMARK(BM_EmptyPdfPageFloor)->Unit(benchmark::kMillisecond);

void BM_Receipt80mmWith30Lines(benchmark::State& state) {
    const ReceiptInputs inputs = receiptOf30Lines();
    ReceiptDocument::buildPdf(inputs); // the font is parsed once per process
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReceiptDocument::buildPdf(inputs));
    }
}
BENCHMARK(BM_Receipt80mmWith30Lines)->Unit(benchmark::kMillisecond);

// Median of a few runs, for the summary line.
double medianMs(const std::function<void()>& fn) {
    std::vector<double> runs;
    // An odd number of runs gives a true middle: after sorting, runs[7] has seven on either side,
    // so a single slow run does not move the result.
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

#ifdef VELMORA_BENCH_WITH_SERVER

// One device's tally. Each billFrom writes only to its own, and billsPerSecond adds them up once
// all the devices have finished.
struct DeviceRun {
    int stored = 0;
    int shownFailures = 0;
};

TransactionsRepository billsOf(const docstore::Firestore& db) {
    return TransactionsRepository([db](const QString& name) {
        return db.collection(QStringLiteral("restaurants/A/") + name);
    });
}

// One device's bills: plain ones, or settles of its own orders (seeded beforehand).
QCoro::Task<void> billFrom(docstore::Firestore db, int device, int bills, bool settle,
                           DeviceRun* run) {
    const TransactionsRepository repository = billsOf(db);
    for (int k = 0; k < bills; ++k) {
        TransactionDraft draft;
        // Both kinds of bill come to the same amount: one line of 2 x 180 when plain, two seeded
        // lines of 180 when settling.
        draft.subtotal = 360;
        draft.total = 360;
        draft.cashAmount = 360;
        draft.table = QStringLiteral("Table %1").arg(device);
        try {
            if (settle) {
                // Must match the ids measureOverServer seeds: device 3's fifth bill settles d3-o4.
                // No two bills of a run share an order, so devices do not compete for the same
                // one.
                const QString id = QStringLiteral("d%1-o%2").arg(device).arg(k);
                const docstore::DocumentReference ref =
                    db.doc(QStringLiteral("restaurants/A/tables/") + id);
                // This read falls inside the timed span, so a settle's cost includes fetching the
                // order whose lines it bills.
                const docstore::DocumentSnapshot snapshot = co_await ref.get();
                const docstore::Map order = snapshot.data();
                SettleRequest request;
                request.orderId = id;
                for (const OrderLine& line : bill_settlement::billableLines(
                         decodeOrderRounds(order.value(QStringLiteral("items"))))) {
                    request.draft.items.append(line.fields());
                }
                request.draft.subtotal = draft.subtotal;
                request.draft.total = draft.total;
                request.draft.cashAmount = draft.cashAmount;
                request.draft.table = draft.table;
                co_await repository.settleBill(request);
            } else {
                draft.items = {Map{{"name", "Thali"}, {"qty", 2}, {"price", 180}}};
                co_await repository.createTransaction(draft);
            }
            ++run->stored;
        } catch (const std::exception&) {
            // Any std::exception counts here, whatever its cause. The loop carries on with the
            // next bill, so stored and shownFailures together come to the number of bills asked
            // for.
            ++run->shownFailures;
        }
    }
}

// Bills per second from `devices` devices at once, and the failures a cashier would have seen.
std::pair<double, int> billsPerSecond(const std::vector<docstore::Firestore>& devices, int each,
                                      bool settle) {
    // Sized once and never grown, because each coroutine keeps a pointer to its element until it
    // finishes.
    std::vector<DeviceRun> runs(devices.size());
    std::vector<QCoro::Task<void>> running;
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < devices.size(); ++i) {
        // A QCoro task starts running when called and returns at its first suspension, so all the
        // devices are under way before the first wait below.
        running.push_back(billFrom(devices[i], static_cast<int>(i), each, settle, &runs[i]));
    }
    for (QCoro::Task<void>& task : running) {
        // waitFor spins an event loop, so the other devices advance while one is awaited. The
        // clock stops when the slowest is done.
        QCoro::waitFor(std::move(task));
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    int stored = 0;
    int failures = 0;
    for (const DeviceRun& run : runs) {
        stored += run.stored;
        failures += run.shownFailures;
    }
    // Only stored bills count, though failed ones still use up time: 250 stored in 2 s gives 125
    // per second.
    return {seconds > 0 ? stored / seconds : 0, failures};
}

void measureOverServer() {
    using server::testing::SeededDeployment;
    QTemporaryDir dir;
    const QString database = dir.filePath("bench.db");
    SeededDeployment::seed(database);
    server::testing::ServerProcess process(database, dir.filePath("server.log"));
    if (!process.start()) {
        std::fprintf(stderr, "velmora-server did not start\n");
        return;
    }
    constexpr int kEach = 25;
    // Both passes use the same server and database. The second writes orders d0 to d9 again under
    // the same ids, replacing what the first pass's settles left there.
    for (const int count : {10, 20}) {
        std::vector<server::testing::RemoteClient> clients;
        std::vector<docstore::Firestore> devices;
        for (int i = 0; i < count; ++i) {
            clients.push_back(server::testing::connectClient(
                process.url(), QString::fromLatin1(SeededDeployment::kAdminA),
                QString::fromLatin1(SeededDeployment::kPassword)));
            devices.push_back(clients.back().db());
        }
        // The orders the settles bill: one per bill, two lines each, seeded before timing.
        for (int i = 0; i < count; ++i) {
            // The first device seeds everyone's orders, one batch of 25 for each device.
            docstore::WriteBatch batch = devices.front().batch();
            for (int k = 0; k < kEach; ++k) {
                const docstore::Array items{
                    Map{{"name", "Thali"}, {"qty", 1}, {"price", 180}, {"groupIndex", 0}},
                    Map{{"name", "Thali"}, {"qty", 1}, {"price", 180}, {"groupIndex", 1}}};
                batch.set(devices.front().doc(
                              QStringLiteral("restaurants/A/tables/d%1-o%2").arg(i).arg(k)),
                          Map{{"name", QStringLiteral("Table %1").arg(i)}, {"items", items}});
            }
            QCoro::waitFor(batch.commit());
        }
        // Each call blocks until its bills are done, so plain bills and settles never overlap; the
        // settles run on a database that already holds the plain ones.
        const auto [plain, plainFailures] = billsPerSecond(devices, kEach, false);
        const auto [settles, settleFailures] = billsPerSecond(devices, kEach, true);
        std::printf("velmora-server, %d devices x %d bills: plain bills %.0f/s, settles (each with "
                    "its billing read) %.0f/s "
                    "(ratio %.2f); conflicts shown to the user: %d (plain: %d)\n",
                    count, kEach, plain, settles, plain > 0 ? settles / plain : 0, settleFailures,
                    plainFailures);
    }
}

#endif

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin on construction.
    // A platform set by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const ReceiptInputs inputs = receiptOf30Lines();
    // Warms up the font again, since a benchmark filter on the command line may have skipped the
    // receipt benchmark.
    ReceiptDocument::buildPdf(inputs);
    const double floor = medianMs([&] { emptyPage(inputs.page); });
    const double receipt = medianMs([&] { ReceiptDocument::buildPdf(inputs); });
    // A missed target only changes the printed word; the exit code stays 0.
    std::printf("receipt 80 mm, 30 lines: %.2f ms (target <= 50 ms: %s); empty-page floor "
                "%.2f ms; ratio %.1fx\n",
                receipt, receipt <= 50 ? "met" : "missed", floor, floor > 0 ? receipt / floor : 0);
#ifdef VELMORA_BENCH_WITH_SERVER
    measureOverServer();
#endif
    return 0;
}
