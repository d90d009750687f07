// velmora-server over loopback: how long a commit on one device takes to reach the live query
// of the others (p50 / p99, with 1, 10 and 50 listening devices), how many commits per second
// one device gets through, and the server's memory per listener. Prints figures; asserts
// nothing.
//
// The server runs as its own process (velmora-server on a temporary SQLite file, access rules
// on); every listening device is a process of its own (velmora_remote_peer), the writing
// device and the memory probe's devices are RemoteStore clients in this process.

#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;
using server::testing::RemoteClient;
using server::testing::SeededDeployment;
using server::testing::ServerProcess;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

namespace {

constexpr int kWarmup = 20;
constexpr int kSamples = 300;
constexpr int kRateCommits = 500;

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// A listening device in its own process (velmora_remote_peer watch), reporting when each
// value arrived (CLOCK_MONOTONIC, comparable across processes).
struct Device {
    std::unique_ptr<QProcess> process;
    QByteArray buffer;
    bool ready = false;
    QHash<qint64, qint64> seenNs; // value -> arrival

    void read() {
        buffer += process->readAllStandardOutput();
        qsizetype end = 0;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QList<QByteArray> parts = buffer.left(end).split(' ');
            buffer.remove(0, end + 1);
            if (parts.value(0) == "ready") {
                ready = true;
            } else if (parts.value(0) == "seen" && parts.size() == 3) {
                seenNs.insert(parts[1].toLongLong(), parts[2].toLongLong());
            }
        }
    }
};

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void runRound(const QUrl& url, int listeners, RemoteClient& writer) {
    const QString collection = QStringLiteral("restaurants/A/bench%1").arg(listeners);
    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < listeners; ++i) {
        auto device = std::make_unique<Device>();
        device->process = std::make_unique<QProcess>();
        device->process->setStandardErrorFile(QProcess::nullDevice());
        device->process->start(QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora_remote_peer"),
                               {url.toString(), SeededDeployment::kStaffA,
                                SeededDeployment::kPassword, QStringLiteral("watch"), collection});
        devices.push_back(std::move(device));
    }
    auto readAll = [&] {
        for (auto& d : devices) {
            d->read();
        }
    };
    waitUntil(
        [&] {
            readAll();
            return std::all_of(devices.begin(), devices.end(),
                               [](const auto& d) { return d->ready; });
        },
        60000);
    auto db = writer.db();
    auto doc = db.collection(collection).doc("d");
    std::vector<double> latenciesMs;
    for (int i = 0; i < kWarmup + kSamples; ++i) {
        const qint64 startNs = monotonicNs();
        const docstore::Map fields{{"i", i}};
        runTask(doc.set(fields));
        waitUntil(
            [&] {
                readAll();
                return std::all_of(devices.begin(), devices.end(),
                                   [&](const auto& d) { return d->seenNs.contains(i); });
            },
            10000);
        if (i >= kWarmup) {
            for (const auto& d : devices) {
                if (d->seenNs.contains(i)) {
                    latenciesMs.push_back(static_cast<double>(d->seenNs.value(i) - startNs) / 1e6);
                }
            }
        }
    }
    // Commit rate of one device while the others listen.
    const qint64 rateStart = monotonicNs();
    for (int i = 0; i < kRateCommits; ++i) {
        const docstore::Map fields{{"i", kWarmup + kSamples + i}};
        runTask(doc.set(fields));
    }
    const double seconds = static_cast<double>(monotonicNs() - rateStart) / 1e9;
    std::printf("%3d listening devices: commit -> snapshot p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(%zu samples); %.0f commits/s\n",
                listeners, percentile(latenciesMs, 0.50), percentile(latenciesMs, 0.99),
                percentile(latenciesMs, 1.0), latenciesMs.size(), kRateCommits / seconds);
    std::fflush(stdout);
    for (auto& d : devices) {
        d->process->kill();
        d->process->waitForFinished(5000);
    }
}

void measureMemory(ServerProcess& process, const QUrl& url, RemoteClient& writer) {
    constexpr int kDevices = 10;
    constexpr int kListenersPerDevice = 300;
    // Every listened view holds one document, as an open order or a settings document would.
    docstore::WriteBatch batch = writer.db().batch();
    for (int l = 0; l < kListenersPerDevice; ++l) {
        const docstore::Map order{{"name", QStringLiteral("Table %1").arg(l)},
                                  {"items", docstore::Array{}}};
        batch.set(writer.db().collection(QStringLiteral("restaurants/A/mem%1").arg(l)).doc("t"),
                  order);
    }
    runTask(batch.commit());
    std::vector<RemoteClient> devices;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(server::testing::connectClient(url, SeededDeployment::kStaffA,
                                                         SeededDeployment::kPassword));
    }
    velmora::testing::spinFor(500);
    const qint64 pid = process.process().processId();
    const qint64 before = residentKiB(pid);
    std::vector<docstore::ListenerRegistration> registrations;
    int ready = 0;
    for (auto& device : devices) {
        for (int l = 0; l < kListenersPerDevice; ++l) {
            // Each on its own small view (one document), as the application's listeners are.
            registrations.push_back(
                device.db()
                    .collection(QStringLiteral("restaurants/A/mem%1").arg(l))
                    .snapshots([&](const docstore::QuerySnapshot&) { ++ready; }));
        }
    }
    waitUntil([&] { return ready >= kDevices * kListenersPerDevice; }, 30000);
    velmora::testing::spinFor(500);
    const qint64 after = residentKiB(pid);
    const int listeners = kDevices * kListenersPerDevice;
    std::printf(
        "server memory: %lld KiB before, %lld KiB with %d listeners: %.2f KiB per listener\n",
        static_cast<long long>(before), static_cast<long long>(after), listeners,
        static_cast<double>(after - before) / listeners);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QTemporaryDir dir;
    const QString database = dir.filePath("bench.db");
    SeededDeployment::seed(database);
    ServerProcess process(database, dir.filePath("server.log"));
    if (!process.start()) {
        std::fprintf(stderr, "velmora-server did not start\n");
        return 1;
    }
    std::printf("velmora-server at %s (SQLite, access rules on)\n",
                qPrintable(process.url().toString()));
    RemoteClient writer = server::testing::connectClient(process.url(), SeededDeployment::kAdminA,
                                                         SeededDeployment::kPassword);
    measureMemory(process, process.url(), writer); // first, before other rounds grow the heap
    for (int listeners : {1, 10, 50}) {
        runRound(process.url(), listeners, writer);
    }
    process.terminate();
    return 0;
}
