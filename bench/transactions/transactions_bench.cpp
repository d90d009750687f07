// Billing: bills stored per second on the embedded store (each one a store transaction that
// reads the day's counter, writes the bill and raises both aggregates), and the receipt PDF of
// an 80 mm roll with 30 lines (target: at most 50 ms), next to the floor of an empty page from
// the same PDF writer, with their ratio.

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

namespace {

using namespace velmora;
using docstore::Map;

void BM_CreateBillOnTheEmbeddedStore(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = docstore::LocalStore::open(dir.filePath("store.sqlite"));
    const docstore::Firestore db(store);
    const TransactionsRepository repository([db](const QString& name) {
        return db.collection(QStringLiteral("restaurants/r1/") + name);
    });
    TransactionDraft draft;
    draft.items = {Map{{"name", "Thali"}, {"qty", 2}, {"price", 180}},
                   Map{{"name", "Lassi"}, {"qty", 2}, {"price", 60}}};
    draft.subtotal = 480;
    draft.total = 480;
    draft.cashAmount = 480;
    draft.table = "Table 3";
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(repository.createTransaction(draft)));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bills_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateBillOnTheEmbeddedStore)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    writer.setResolution(720);
    writer.setPageSize(QPageSize(QSizeF(format.width, format.height), QPageSize::Point));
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
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const ReceiptInputs inputs = receiptOf30Lines();
    ReceiptDocument::buildPdf(inputs);
    const double floor = medianMs([&] { emptyPage(inputs.page); });
    const double receipt = medianMs([&] { ReceiptDocument::buildPdf(inputs); });
    std::printf("receipt 80 mm, 30 lines: %.2f ms (target <= 50 ms: %s); empty-page floor "
                "%.2f ms; ratio %.1fx\n",
                receipt, receipt <= 50 ? "met" : "missed", floor, floor > 0 ? receipt / floor : 0);
    return 0;
}
