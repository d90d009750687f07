// velmora-server over loopback: how long a commit on one device takes to reach the live query
// of the others (p50 / p99, with 1, 10 and 50 listening devices), how many commits per second
// one device gets through, and the server's memory per listener. Prints figures; asserts
// nothing.
//
// The server runs as its own process (velmora-server on a temporary SQLite file, access rules
// on); the devices are RemoteStore clients in this process.

#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

struct Listener {
    RemoteClient client;
    docstore::ListenerRegistration registration;
    qint64 lastSeen = -1;
    qint64 seenAtNs = 0;
};

void runRound(const QUrl& url, int listeners, RemoteClient& writer) {
    const QString collection = QStringLiteral("restaurants/A/bench%1").arg(listeners);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Listener>> devices;
    for (int i = 0; i < listeners; ++i) {
        auto device = std::make_unique<Listener>();
        device->client = server::testing::connectClient(url, SeededDeployment::kStaffA,
                                                        SeededDeployment::kPassword);
        Listener* raw = device.get();
        device->registration = device->client.db().collection(collection).snapshots(
            [raw, &clock](const docstore::QuerySnapshot& s) {
                for (const auto& d : s.docs()) {
                    raw->lastSeen = d.get("i").toInt(-1);
                    raw->seenAtNs = clock.nsecsElapsed();
                }
            });
        devices.push_back(std::move(device));
    }
    auto db = writer.db();
    auto doc = db.collection(collection).doc("d");
    std::vector<double> latenciesMs;
    for (int i = 0; i < kWarmup + kSamples; ++i) {
        const qint64 startNs = clock.nsecsElapsed();
        const docstore::Map fields{{"i", i}};
        runTask(doc.set(fields));
        waitUntil(
            [&] {
                return std::all_of(devices.begin(), devices.end(),
                                   [&](const auto& d) { return d->lastSeen == i; });
            },
            10000);
        if (i >= kWarmup) {
            for (const auto& d : devices) {
                if (d->lastSeen == i) {
                    latenciesMs.push_back(static_cast<double>(d->seenAtNs - startNs) / 1e6);
                }
            }
        }
    }
    // Commit rate of one device while the others listen.
    const qint64 rateStart = clock.nsecsElapsed();
    for (int i = 0; i < kRateCommits; ++i) {
        const docstore::Map fields{{"i", kWarmup + kSamples + i}};
        runTask(doc.set(fields));
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed() - rateStart) / 1e9;
    std::printf("%3d listening devices: commit -> snapshot p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(%zu samples); %.0f commits/s\n",
                listeners, percentile(latenciesMs, 0.50), percentile(latenciesMs, 0.99),
                percentile(latenciesMs, 1.0), latenciesMs.size(), kRateCommits / seconds);
    std::fflush(stdout);
}

void measureMemory(ServerProcess& process, const QUrl& url) {
    constexpr int kDevices = 10;
    constexpr int kListenersPerDevice = 100;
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
            registrations.push_back(device.db()
                                        .collection(QStringLiteral("restaurants/A/mem%1").arg(l))
                                        .snapshots([&](const docstore::QuerySnapshot&) { ++ready; }));
        }
    }
    waitUntil([&] { return ready >= kDevices * kListenersPerDevice; }, 30000);
    velmora::testing::spinFor(500);
    const qint64 after = residentKiB(pid);
    const int listeners = kDevices * kListenersPerDevice;
    std::printf("server memory: %lld KiB before, %lld KiB with %d listeners: %.2f KiB per listener\n",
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
    std::printf("velmora-server at %s (SQLite, access rules on)\n", qPrintable(process.url().toString()));
    RemoteClient writer = server::testing::connectClient(process.url(), SeededDeployment::kAdminA,
                                                         SeededDeployment::kPassword);
    for (int listeners : {1, 10, 50}) {
        runRound(process.url(), listeners, writer);
    }
    measureMemory(process, process.url());
    process.terminate();
    return 0;
}
