// From the sign-in click to the dashboard drawn, with the demo restaurant of
// `velmora-admin seed-demo`, offscreen at 1366 x 768: the whole application as it starts
// (store and accounts opened as at start-up, registry, sign-in screen), then the admin's e-mail
// and password entered and "Sign In" pressed, until the dashboard has its first board and has
// been painted. Once on the embedded store, once through velmora-server on localhost (its own
// process, on a copy of the same database). Every run starts like a freshly started device: a
// new settings file (no menu cache, no device session), a new session file and a new registry.
// Target: at most 1 s on a quiet machine. The floor is the sign-in's one Argon2id password
// verification alone, measured in the same run on the same account.

#include "app/application/my_app.h"
#include "app/core/firebase/firebase_options.h"
#include "app/features/authentication/controllers/login_controller.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "platform/docstore/docstore.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"
#include "server/testing/server_process.h"
#include "tools/admin/admin_operations.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace velmora;

constexpr double kTargetMs = 1000.0;

struct Demo {
    QTemporaryDir dir;
    QString database;
    QString email;
    QString password;
};

Demo* g_demo = nullptr;
double g_floorMs = 0;
double g_signInMs = 0;
double g_serverSignInMs = 0;
double g_firstSignInMs = 0;
double g_firstServerSignInMs = 0;

template <typename T> T wait(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30'000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

TableDashboardView* shownDashboard() {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<TableDashboardView*>(widget);
        if (view && view->isVisible() && !view->controller().isLoading()) {
            return view;
        }
    }
    return nullptr;
}

QString g_serverUrl;

// One freshly started device on the demo database (or on the server when serverUrl is set).
struct Device {
    QTemporaryDir files;

    explicit Device(const QString& serverUrl = {}) {
        ui::Navigator::root().clear();
        ui::Registry::resetForTesting();
        ui::MessageBar::cancelAll();
        FirebaseOptions options;
        options.databasePath = g_demo->database;
        options.settingsPath = files.filePath(QStringLiteral("settings.ini"));
        options.sessionFilePath = files.filePath(QStringLiteral("velmora.session"));
        options.serverUrl = serverUrl;
        wait(initializeFirebaseApp(options));
    }
    ~Device() {
        ui::Navigator::root().clear();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::Registry::resetForTesting();
        auth::Auth::setInstance(nullptr);
        docstore::Firestore::setInstance(nullptr);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_PasswordVerificationFloor(benchmark::State& state) {
    Device device;
    qint64 nanos = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        wait(auth::Auth::instance().signInWithEmailAndPassword(g_demo->email, g_demo->password));
        nanos += timer.nsecsElapsed();
        ++runs;
        state.PauseTiming();
        wait(auth::Auth::instance().signOut());
        state.ResumeTiming();
    }
    g_floorMs = runs > 0 ? static_cast<double>(nanos) / static_cast<double>(runs) / 1e6 : 0;
}
BENCHMARK(BM_PasswordVerificationFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// The mean over the runs; the first run of the process (nothing warm yet: fonts, symbols, the
// server's caches) in firstMs.
double signInClickToDashboardMs(benchmark::State& state, const QString& serverUrl,
                                double& firstMs) {
    qint64 nanos = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(serverUrl);
        auto app = std::make_unique<MyApp>();
        app->resize(1366, 768);
        app->show();
        spinUntil(
            [] { return ui::Navigator::root().currentRouteName() == QLatin1String("login"); });
        auto& login = ui::Registry::find<LoginController>();
        // What the user typed in the two fields.
        login.emailController().setText(g_demo->email);
        login.passwordController().setText(g_demo->password);
        QApplication::processEvents();
        state.ResumeTiming();

        auto* signIn = app->findChild<QPushButton*>(QStringLiteral("signInButton"));
        QElapsedTimer timer;
        timer.start();
        if (signIn) {
            QTest::mouseClick(signIn, Qt::LeftButton);
        }
        const bool drawn = signIn && spinUntil([] { return shownDashboard() != nullptr; });
        if (drawn) {
            // The frame that shows the board.
            shownDashboard()->repaint();
        }
        const qint64 elapsed = timer.nsecsElapsed();

        state.PauseTiming();
        const bool failed = !drawn;
        if (failed) {
            std::fprintf(stderr, "the sign-in did not reach the dashboard (route %s)\n",
                         qPrintable(ui::Navigator::root().currentRouteName()));
        } else {
            if (runs == 0) {
                firstMs = static_cast<double>(elapsed) / 1e6;
            }
            nanos += elapsed;
            ++runs;
        }
        if (auth::Auth::instance().currentUser()) {
            wait(auth::Auth::instance().signOut());
        }
        app.reset();
        device.reset();
        if (failed) {
            state.SkipWithError("the sign-in did not reach the dashboard");
            break;
        }
        state.ResumeTiming();
    }
    return runs > 0 ? static_cast<double>(nanos) / static_cast<double>(runs) / 1e6 : 0;
}

void BM_SignInClickToDashboardDrawn(benchmark::State& state) {
    g_signInMs = signInClickToDashboardMs(state, {}, g_firstSignInMs);
}
BENCHMARK(BM_SignInClickToDashboardDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SignInThroughServerToDashboardDrawn(benchmark::State& state) {
    if (g_serverUrl.isEmpty()) {
        state.SkipWithError("velmora-server did not start");
        return;
    }
    g_serverSignInMs = signInClickToDashboardMs(state, g_serverUrl, g_firstServerSignInMs);
}
BENCHMARK(BM_SignInThroughServerToDashboardDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Demo demo;
    demo.database = demo.dir.filePath(QStringLiteral("velmora.db"));
    {
        admin::AdminOperations operations(demo.database);
        const admin::DemoSeedResult seeded = wait(operations.seedDemo());
        for (const admin::DemoAccount& account : seeded.accounts) {
            if (account.role == QLatin1String("Admin")) {
                demo.email = account.email;
                demo.password = account.password;
            }
        }
    }
    if (demo.email.isEmpty()) {
        std::fprintf(stderr, "the demo restaurant has no admin\n");
        return 1;
    }
    g_demo = &demo;
    // velmora-server on a copy of the seeded database, so that the embedded runs keep theirs.
    const QString serverDatabase = demo.dir.filePath(QStringLiteral("server.db"));
    QFile::copy(demo.database, serverDatabase);
    server::testing::ServerProcess server(serverDatabase,
                                          demo.dir.filePath(QStringLiteral("server.log")));
    if (server.start()) {
        g_serverUrl = server.url().toString();
    } else {
        std::fprintf(stderr, "velmora-server did not start\n");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](double ms) { return g_floorMs > 0 ? ms / g_floorMs : 0.0; };
    std::printf("sign-in click to dashboard drawn, embedded store: %.1f ms, first run %.1f ms "
                "(target <= %.0f ms on a quiet machine), floor (one Argon2id password "
                "verification) %.1f ms, ratio to floor %.2f\n",
                g_signInMs, g_firstSignInMs, kTargetMs, g_floorMs, ratio(g_signInMs));
    std::printf("sign-in click to dashboard drawn, velmora-server on localhost: %.1f ms, first run "
                "%.1f ms (target <= %.0f ms), ratio to floor %.2f\n",
                g_serverSignInMs, g_firstServerSignInMs, kTargetMs, ratio(g_serverSignInMs));
    settings::SettingsStore::setLocationForTesting({});
    server.terminate();
    g_demo = nullptr;
    return 0;
}
