// From the sign-in click to the dashboard drawn, on the embedded store with the demo restaurant
// of `velmora-admin seed-demo`, offscreen at 1366 x 768: the whole application as it starts
// (registry, sign-in screen), then the admin's e-mail and password entered and "Sign In"
// pressed, until the dashboard has its first board and has been painted. Every run starts like
// a freshly started device: a new settings file (no menu cache, no device session) and a new
// registry. Target: at most 1 s on a quiet machine. The floor is the sign-in's one Argon2id
// password verification alone, measured in the same run on the same account.

#include "app/application/my_app.h"
#include "app/features/authentication/controllers/login_controller.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"
#include "tools/admin/admin_operations.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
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

// One freshly started device on the demo database.
struct Device {
    QTemporaryDir settings;
    std::shared_ptr<docstore::LocalStore> store;
    std::shared_ptr<auth::LocalAuth> accounts;

    Device() {
        ui::Navigator::root().clear();
        ui::Registry::resetForTesting();
        ui::MessageBar::cancelAll();
        settings::SettingsStore::setLocationForTesting(
            settings.filePath(QStringLiteral("settings.ini")));
        store = docstore::LocalStore::open(g_demo->database);
        docstore::Firestore::setInstance(store);
        auth::LocalAuthOptions options;
        options.databasePath = g_demo->database;
        options.sessionStore = std::make_shared<auth::MemorySessionStore>();
        accounts = std::make_shared<auth::LocalAuth>(options);
        auth::Auth::setInstance(accounts);
    }
    ~Device() {
        ui::Navigator::root().clear();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::Registry::resetForTesting();
        auth::Auth::setInstance(nullptr);
        accounts.reset();
        docstore::Firestore::setInstance(nullptr);
        store.reset();
    }
};

void BM_PasswordVerificationFloor(benchmark::State& state) {
    Device device;
    qint64 nanos = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        wait(device.accounts->signInWithEmailAndPassword(g_demo->email, g_demo->password));
        nanos += timer.nsecsElapsed();
        ++runs;
        state.PauseTiming();
        wait(device.accounts->signOut());
        state.ResumeTiming();
    }
    g_floorMs = runs > 0 ? static_cast<double>(nanos) / static_cast<double>(runs) / 1e6 : 0;
}
BENCHMARK(BM_PasswordVerificationFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SignInClickToDashboardDrawn(benchmark::State& state) {
    qint64 nanos = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>();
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
    g_signInMs = runs > 0 ? static_cast<double>(nanos) / static_cast<double>(runs) / 1e6 : 0;
}
BENCHMARK(BM_SignInClickToDashboardDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("sign-in click to dashboard drawn: %.1f ms (target <= %.0f ms on a quiet machine), "
                "floor (one Argon2id password verification) %.1f ms, ratio to floor %.2f\n",
                g_signInMs, kTargetMs, g_floorMs, g_floorMs > 0 ? g_signInMs / g_floorMs : 0.0);
    settings::SettingsStore::setLocationForTesting({});
    g_demo = nullptr;
    return 0;
}
