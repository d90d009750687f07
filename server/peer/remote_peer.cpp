// A second device for the cross-process tests and the benchmark: signs in to a velmora-server
// and writes or listens as told, printing one line per event on stdout.
//
//   velmora_remote_peer URL EMAIL PASSWORD write PATH
//       sets the document {writer: "peer"}; prints "acked" and exits
//   velmora_remote_peer URL EMAIL PASSWORD batches COLLECTION COUNT
//       commits COUNT batches of two documents (b<i>x, b<i>y) one after another, printing
//       "acked <i>" after each; offline writes wait and are sent on reconnect; ends with "done"
//   velmora_remote_peer URL EMAIL PASSWORD listen COLLECTION
//       prints "snapshot <count>" for every snapshot until killed
//   velmora_remote_peer URL EMAIL PASSWORD watch COLLECTION
//       prints "ready" after the first snapshot, then "seen <i> <ns>" for every document with a
//       field i in a snapshot, ns being CLOCK_MONOTONIC nanoseconds at its arrival
//
// Failures print "error <message>" and exit with 1.

#include "platform/auth/auth_error.h"
#include "platform/common/app_error.h"
#include "platform/docstore/docstore.h"
#include "platform/remote/remote_auth.h"
#include "platform/remote/remote_connection.h"
#include "platform/remote/remote_store.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace velmora;

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QCoro::Task<int> run(QStringList args) {
    const QUrl url(args.value(0));
    const QString email = args.value(1);
    const QString password = args.value(2);
    const QString command = args.value(3);
    remote::RemoteConnectionOptions options;
    options.url = url;
    auto connection = std::make_shared<remote::RemoteConnection>(options);
    auto auth = std::make_shared<remote::RemoteAuth>(connection, nullptr);
    auto store = std::make_shared<remote::RemoteStore>(connection);
    docstore::Firestore db(store);
    try {
        // Many devices starting at once meet the server's sign-in rate limit: wait and retry.
        for (int attempt = 0;; ++attempt) {
            try {
                co_await auth->signInWithEmailAndPassword(email, password);
                break;
            } catch (const auth::AuthError& error) {
                if (error.code() != QLatin1String(auth::AuthErrorCode::kTooManyRequests) ||
                    attempt >= 60) {
                    throw;
                }
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        }
        if (command == QLatin1String("write")) {
            const docstore::Map fields{{QStringLiteral("writer"), QStringLiteral("peer")}};
            co_await db.doc(args.value(4)).set(fields);
            say(QStringLiteral("acked"));
            co_return 0;
        }
        if (command == QLatin1String("batches")) {
            const auto collection = db.collection(args.value(4));
            const int count = args.value(5).toInt();
            for (int i = 0; i < count; ++i) {
                docstore::WriteBatch batch = db.batch();
                const docstore::Map fields{{QStringLiteral("i"), i}};
                batch.set(collection.doc(QStringLiteral("b%1x").arg(i)), fields);
                batch.set(collection.doc(QStringLiteral("b%1y").arg(i)), fields);
                co_await batch.commit();
                say(QStringLiteral("acked %1").arg(i));
            }
            say(QStringLiteral("done"));
            co_return 0;
        }
        if (command == QLatin1String("watch")) {
            bool first = true;
            auto registration =
                db.collection(args.value(4))
                    .snapshots(
                        [&first](const docstore::QuerySnapshot& s) {
                            timespec now{};
                            clock_gettime(CLOCK_MONOTONIC, &now);
                            const qint64 ns = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
                            for (const auto& change : s.docChanges()) {
                                const docstore::Value i = change.doc().get(QStringLiteral("i"));
                                if (i.isInt()) {
                                    say(QStringLiteral("seen %1 %2").arg(i.toInt()).arg(ns));
                                }
                            }
                            if (first) {
                                first = false;
                                say(QStringLiteral("ready"));
                            }
                        },
                        [](const docstore::StoreError& e) {
                            say(QStringLiteral("error %1").arg(e.message()));
                            QCoreApplication::exit(1);
                        });
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return 0;
        }
        if (command == QLatin1String("listen")) {
            auto registration = db.collection(args.value(4))
                                    .snapshots(
                                        [](const docstore::QuerySnapshot& s) {
                                            say(QStringLiteral("snapshot %1").arg(s.size()));
                                        },
                                        [](const docstore::StoreError& e) {
                                            say(QStringLiteral("error %1").arg(e.message()));
                                            QCoreApplication::exit(1);
                                        });
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return 0;
        }
        say(QStringLiteral("error unknown command %1").arg(command));
    } catch (const std::exception& error) {
        say(QStringLiteral("error %1").arg(errorMessage(error)));
    }
    co_return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Ends with the process that started it (its end of our standard input closes).
    QSocketNotifier parentGone(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&parentGone, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            parentGone.setEnabled(false);
            QCoreApplication::exit(2);
        }
    });
    QStringList args = app.arguments().mid(1);
    int code = 1;
    QTimer::singleShot(0, &app, [&] {
        [](QStringList a, int* out) -> QCoro::Task<void> {
            *out = co_await run(std::move(a));
            QCoreApplication::exit(*out);
        }(args, &code);
    });
    app.exec();
    return code;
}
