// velmora-server over loopback: how long a commit on one device takes to reach the live query
// of the others (p50 / p99, with 1, 10 and 50 listening devices) beside the floor measured in
// the same run, how many commits per second one device gets through, how long a device waits
// for documents of 1, 40 and 64 KB, and the server's memory per device and per listener (and
// what it gives back once the devices close).
// Prints figures; asserts nothing.
//
// The server runs as its own process (velmora-server on a temporary SQLite file, access rules
// on); every listening device is a process of its own (velmora_remote_peer), the writing
// device and the memory probe's devices are RemoteStore clients in this process.
//
// The floor is what no server can beat on this machine: a bare Qt WebSocket server (this
// program with --floor-server) that makes one synchronous WAL commit per frame and pushes the
// same commit frame, encoded once, to bare WebSocket listeners (this program with
// --floor-listener), each a process of its own. Floor and server rounds alternate; the medians
// of the rounds are printed with their ratio.

#include "platform/auth/auth_error.h"
#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include "platform/remote/wire_codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sqlite3.h>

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

namespace wire = remote::wire;

constexpr int kWarmup = 20;
constexpr int kSamples = 300;
constexpr int kRateCommits = 500;
constexpr int kRounds = 3; // floor and server rounds, alternating, for 50 devices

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

// A signed-in device; a server that throttles sign-ins from this address is waited for.
RemoteClient signedInDevice(const QUrl& url, const QString& email, const QString& password) {
    for (int attempt = 0;; ++attempt) {
        try {
            return server::testing::connectClient(url, email, password);
        } catch (const auth::AuthError& error) {
            if (error.code() != QLatin1String(auth::AuthErrorCode::kTooManyRequests) ||
                attempt == 60) {
                throw;
            }
            velmora::testing::spinFor(1000);
        }
    }
}

// ---- the floor: a bare Qt WebSocket fan-out of the same frames plus one synchronous WAL commit

// The floor's server (this program with --floor-server DB): for every frame a writer sends,
// one synchronous WAL commit, then the frame velmora-server would push, encoded once, to every
// other connection, and an answer to the writer. Its sockets send without Nagle delay.
int runFloorServer(const QString& databasePath) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(databasePath).constData(), &db) != SQLITE_OK) {
        return 1;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE IF NOT EXISTS docs (path TEXT PRIMARY KEY, body BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO docs (path, body) VALUES ('d', ?)", -1, &upsert,
                       nullptr);
    QWebSocketServer server(QStringLiteral("floor"), QWebSocketServer::NonSecureMode);
    QList<QWebSocket*> clients;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            clients.append(socket);
            QObject::connect(socket, &QWebSocket::disconnected, socket, [&clients, socket] {
                clients.removeAll(socket);
                socket->deleteLater();
            });
            QObject::connect(
                socket, &QWebSocket::binaryMessageReceived, socket,
                [&, socket](const QByteArray& bytes) {
                    const QCborMap request = QCborValue::fromCbor(bytes).toMap();
                    const QCborMap write =
                        request.value(wire::member::kWrites).toArray().first().toMap();
                    const docstore::Map fields = wire::decodeFields(write.value("data"));
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                    sqlite3_bind_blob(upsert, 1, bytes.constData(), int(bytes.size()),
                                      SQLITE_TRANSIENT);
                    sqlite3_step(upsert);
                    sqlite3_reset(upsert);
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                    docstore::StoredDocument doc;
                    doc.path = docstore::ResourcePath::parse(QStringLiteral("restaurants/A/x/d"));
                    doc.fields = fields;
                    QCborMap change;
                    change.insert(wire::member::kChangePath, doc.path.toString());
                    change.insert(wire::member::kInView, true);
                    change.insert(wire::member::kChangedDocument, wire::encodeDocument(doc));
                    QCborMap snap;
                    snap.insert(wire::member::kListenerId, 1);
                    snap.insert(wire::member::kChanges, QCborArray{change});
                    QCborMap event = wire::event(wire::ev::kCommit);
                    event.insert(wire::member::kSequence, 1);
                    event.insert(wire::member::kSnapshots, QCborArray{snap});
                    const QByteArray frame = wire::encodeFrame(event);
                    for (QWebSocket* client : clients) {
                        if (client != socket) {
                            client->sendBinaryMessage(frame);
                        }
                    }
                    QCborMap ack;
                    ack.insert(wire::member::kReplyTo, request.value(wire::member::kId));
                    socket->sendBinaryMessage(wire::encodeFrame(ack));
                });
        }
    });
    // Accepted here so that every socket sends without Nagle delay, as velmora-server's do.
    QTcpServer listener;
    QObject::connect(&listener, &QTcpServer::pendingConnectionAvailable, &listener, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            server.handleConnection(socket);
        }
    });
    if (!listener.listen(QHostAddress::LocalHost, 0)) {
        return 1;
    }
    std::printf("listening %d\n", listener.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// A listening device of the floor (--floor-listener URL): prints "ready" once connected and
// "seen <i> <ns>" for every frame, as velmora_remote_peer does.
int runFloorListener(const QUrl& url) {
    QWebSocket socket;
    QObject::connect(&socket, &QWebSocket::connected, &socket, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QObject::connect(
        &socket, &QWebSocket::binaryMessageReceived, &socket, [](const QByteArray& bytes) {
            const qint64 ns = monotonicNs();
            const QCborMap frame = QCborValue::fromCbor(bytes).toMap();
            const QCborMap change = frame.value(wire::member::kSnapshots)
                                        .toArray()
                                        .first()
                                        .toMap()
                                        .value(wire::member::kChanges)
                                        .toArray()
                                        .first()
                                        .toMap();
            const docstore::StoredDocument doc =
                wire::decodeDocument(change.value(wire::member::kChangedDocument));
            std::printf("seen %lld %lld\n", static_cast<long long>(doc.fields.value("i").toInt()),
                        static_cast<long long>(ns));
            std::fflush(stdout);
        });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket,
                     [] { QCoreApplication::exit(0); });
    socket.open(url);
    return QCoreApplication::exec();
}

struct Latency {
    double p50 = 0;
    double p99 = 0;
};

// The writing device of a floor round: a bare WebSocket that sends one commit frame and waits
// for its answer.
class FloorWriter {
public:
    explicit FloorWriter(const QUrl& url) {
        QObject::connect(
            &m_socket, &QWebSocket::binaryMessageReceived, &m_socket,
            [this](const QByteArray& bytes) {
                m_acked =
                    QCborValue::fromCbor(bytes).toMap().value(wire::member::kReplyTo).toInteger();
            });
        m_socket.open(url);
        waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    void commit(int i) {
        docstore::Write write;
        write.kind = docstore::Write::Kind::set;
        write.path = docstore::ResourcePath::parse(QStringLiteral("restaurants/A/x/d"));
        write.data = docstore::Map{{"i", i}};
        QCborMap frame = wire::request(wire::op::kCommit, i);
        frame.insert(wire::member::kWrites, QCborArray{wire::encodeWrite(write)});
        m_socket.sendBinaryMessage(wire::encodeFrame(frame));
        waitUntil([&] { return m_acked == i; }, 10000);
    }

private:
    QWebSocket m_socket;
    qint64 m_acked = -1;
};

// One round: `listeners` devices (processes) listen; each of the commits is timed from its
// start on the writer until each device has seen it.
template <typename Commit>
Latency measureFanOut(const QString& program, const QStringList& arguments, int listeners,
                      const Commit& commit, int firstValue) {
    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < listeners; ++i) {
        auto device = std::make_unique<Device>();
        device->process = std::make_unique<QProcess>();
        device->process->setStandardErrorFile(QProcess::nullDevice());
        device->process->start(program, arguments);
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
    std::vector<double> latenciesMs;
    for (int n = 0; n < kWarmup + kSamples; ++n) {
        const int i = firstValue + n;
        const qint64 startNs = monotonicNs();
        commit(i);
        waitUntil(
            [&] {
                readAll();
                return std::all_of(devices.begin(), devices.end(),
                                   [&](const auto& d) { return d->seenNs.contains(i); });
            },
            10000);
        if (n >= kWarmup) {
            for (const auto& d : devices) {
                if (d->seenNs.contains(i)) {
                    latenciesMs.push_back(static_cast<double>(d->seenNs.value(i) - startNs) / 1e6);
                }
            }
        }
    }
    for (auto& d : devices) {
        d->process->kill();
        d->process->waitForFinished(5000);
    }
    return {percentile(latenciesMs, 0.50), percentile(latenciesMs, 0.99)};
}

Latency floorRound(const QUrl& floorUrl, int listeners) {
    FloorWriter writer(floorUrl);
    return measureFanOut(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--floor-listener"), floorUrl.toString()}, listeners,
        [&](int i) { writer.commit(i); }, 0);
}

Latency serverRound(const QUrl& url, int listeners, RemoteClient& writer, int round) {
    const QString collection = QStringLiteral("restaurants/A/bench%1_%2").arg(listeners).arg(round);
    auto doc = writer.db().collection(collection).doc("d");
    return measureFanOut(
        QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora_remote_peer"),
        {url.toString(), SeededDeployment::kStaffA, SeededDeployment::kPassword,
         QStringLiteral("watch"), collection},
        listeners,
        [&](int i) {
            const docstore::Map fields{{"i", i}};
            runTask(doc.set(fields));
        },
        0);
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

void compareWithFloor(const QUrl& url, const QUrl& floorUrl, RemoteClient& writer) {
    for (int listeners : {1, 10, 50}) {
        const int rounds = listeners == 50 ? kRounds : 1;
        std::vector<double> floorP50, floorP99, serverP50, serverP99;
        for (int r = 0; r < rounds; ++r) {
            const Latency f = floorRound(floorUrl, listeners);
            const Latency s = serverRound(url, listeners, writer, r);
            floorP50.push_back(f.p50);
            floorP99.push_back(f.p99);
            serverP50.push_back(s.p50);
            serverP99.push_back(s.p99);
        }
        const double fp50 = median(floorP50), fp99 = median(floorP99);
        const double sp50 = median(serverP50), sp99 = median(serverP99);
        std::printf("%3d listening devices: commit -> snapshot p50 %.2f ms (floor %.2f ms, %.2fx), "
                    "p99 %.2f ms (floor %.2f ms, %.2fx); median of %d rounds\n",
                    listeners, sp50, fp50, sp50 / fp50, sp99, fp99, sp99 / fp99, rounds);
        std::fflush(stdout);
    }
}

// How long a device waits for one document read from the server, by the document's size:
// frames of 32-65 KB are those a Nagle delay holds back.
void measureReads(RemoteClient& writer) {
    constexpr int kReads = 50;
    for (int kib : {1, 40, 64}) {
        auto doc = writer.db().doc(QStringLiteral("restaurants/A/reads/d%1").arg(kib));
        const docstore::Map fields{{"notes", QString(kib * 1024 - 64, QLatin1Char('x'))}};
        runTask(doc.set(fields));
        std::vector<double> ms;
        for (int i = 0; i < kReads; ++i) {
            const qint64 start = monotonicNs();
            runTask(doc.get(docstore::Source::server));
            ms.push_back(static_cast<double>(monotonicNs() - start) / 1e6);
        }
        std::printf("read of a %2d KB document: p50 %.2f ms, p99 %.2f ms (%d reads)\n", kib,
                    percentile(ms, 0.5), percentile(ms, 0.99), kReads);
    }
    std::fflush(stdout);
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
    // Devices: each connected, signed in and listening to one document.
    constexpr int kIdleDevices = 50;
    const qint64 pidNow = process.process().processId();
    velmora::testing::spinFor(300);
    const qint64 empty = residentKiB(pidNow);
    std::vector<RemoteClient> idle;
    std::vector<docstore::ListenerRegistration> idleListeners;
    int idleReady = 0;
    for (int i = 0; i < kIdleDevices; ++i) {
        idle.push_back(signedInDevice(url, SeededDeployment::kStaffA, SeededDeployment::kPassword));
        idleListeners.push_back(
            idle.back()
                .db()
                .collection(QStringLiteral("restaurants/A/mem0"))
                .snapshots([&](const docstore::QuerySnapshot&) { ++idleReady; }));
    }
    waitUntil([&] { return idleReady >= kIdleDevices; }, 30000);
    velmora::testing::spinFor(500);
    const qint64 withDevices = residentKiB(pidNow);
    std::printf("server memory: %lld KiB with no device, %lld KiB with %d devices: %.2f KiB per "
                "device\n",
                static_cast<long long>(empty), static_cast<long long>(withDevices), kIdleDevices,
                static_cast<double>(withDevices - empty) / kIdleDevices);
    std::fflush(stdout);
    std::vector<RemoteClient> devices;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(
            signedInDevice(url, SeededDeployment::kStaffA, SeededDeployment::kPassword));
    }
    const qint64 pid = process.process().processId();
    velmora::testing::spinFor(500);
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
    // What the server gives back once those devices are gone.
    registrations.clear();
    devices.clear();
    velmora::testing::spinFor(1500);
    const qint64 closed = residentKiB(pid);
    std::printf("server memory: %lld KiB once those devices closed: %lld of the %lld KiB they took "
                "given back\n",
                static_cast<long long>(closed), static_cast<long long>(after - closed),
                static_cast<long long>(after - before));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--floor-server")) {
        return runFloorServer(arguments[2]);
    }
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--floor-listener")) {
        return runFloorListener(QUrl(arguments[2]));
    }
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
    RemoteClient writer =
        signedInDevice(process.url(), SeededDeployment::kAdminA, SeededDeployment::kPassword);
    measureMemory(process, process.url(), writer); // first, before other rounds grow the heap
    measureReads(writer);

    QProcess floor;
    floor.setStandardErrorFile(QProcess::nullDevice());
    floor.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--floor-server"), dir.filePath("floor.db")});
    QUrl floorUrl;
    waitUntil(
        [&] {
            const QByteArray line = floor.readLine().trimmed();
            if (line.startsWith("listening ")) {
                floorUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(line.mid(10).toInt()));
            }
            return floorUrl.isValid();
        },
        10000);
    compareWithFloor(process.url(), floorUrl, writer);
    floor.kill();
    floor.waitForFinished(5000);
    for (int listeners : {1, 10, 50}) {
        runRound(process.url(), listeners, writer);
    }
    process.terminate();
    return 0;
}
