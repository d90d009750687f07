// Commits to a shared document database from a separate process, so that tests and
// benchmarks can watch another process's writes arrive.
//
//   velmora_docstore_peer <db> increment <document path> <field> <count>
//   velmora_docstore_peer <db> write <document path> <count> <interval ms>
//       sets {n: i, sentAtNs: <monotonic clock>} for i = 1..count, and prints how long each
//       commit took (nanoseconds, one line each)

#include "platform/docstore/local_store.h"

#include <QCoreApplication>
#include <QThread>

#include <time.h>

#include <cstdio>

using namespace velmora::docstore;

static qint64 monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: velmora_docstore_peer <db> increment|write ...\n");
        return 2;
    }
    try {
        auto store = LocalStore::open(args[1]);
        const QString command = args[2];
        if (command == QLatin1String("increment") && args.size() == 6) {
            const ResourcePath path = ResourcePath::parse(args[3]);
            const int count = args[5].toInt();
            for (int i = 0; i < count; ++i) {
                Write w;
                w.kind = Write::Kind::merge;
                w.path = path;
                w.data.insert(args[4], FieldValue::increment(1));
                store->commitNow({w});
            }
            return 0;
        }
        if (command == QLatin1String("write") && args.size() == 6) {
            const ResourcePath path = ResourcePath::parse(args[3]);
            const int count = args[4].toInt();
            const int intervalMs = args[5].toInt();
            for (int i = 1; i <= count; ++i) {
                Write w;
                w.kind = Write::Kind::set;
                w.path = path;
                w.data.insert(QStringLiteral("n"), i);
                const qint64 sentAt = monotonicNs();
                w.data.insert(QStringLiteral("sentAtNs"), sentAt);
                store->commitNow({w});
                std::printf("%lld\n", static_cast<long long>(monotonicNs() - sentAt));
                if (intervalMs > 0 && i < count) {
                    QThread::msleep(static_cast<unsigned long>(intervalMs));
                }
            }
            return 0;
        }
        std::fprintf(stderr, "velmora_docstore_peer: bad arguments\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_docstore_peer: %s\n", e.what());
        return 1;
    }
}
