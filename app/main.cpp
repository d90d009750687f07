#include "app/app_entry.h"

#include "app/core/firebase/firebase_options.h"
#include "app/core/network/app_http_overrides.h"
#include "app/core/services/app_tab_settings.h"
#include "app/features/authentication/views/my_app.h"
#include "app/features/kitchen/services/kitchen_settings.h"
#include "app/features/settings/services/print_settings.h"
#include "app/features/tables/services/dashboard_settings.h"
#include "app/styles/app_fonts.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/ui/app_lifecycle.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLocale>

#include <exception>

namespace velmora {

namespace {

// Runs one start-up step to its end; its error, if any, reaches the caller.
void runStep(QCoro::Task<void> task) {
    std::exception_ptr failure;
    QCoro::waitFor([](QCoro::Task<void> inner, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            error = std::current_exception();
        }
    }(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QWidget* startupFailure(const QString& message) {
    auto* label = new QLabel(QStringLiteral("Velmora could not start.\n\n%1").arg(message));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setWindowTitle(QStringLiteral("Velmora"));
    return label;
}

} // namespace

QWidget* startApplication(const QStringList& entrypointArguments) {
    try {
        // The UI layer's binding to the platform: lifecycle events and the bundled fonts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ui::AppLifecycle::instance().attachToApplication();
        registerBundledFonts(bundledAssetsDir());

        runStep(AppHttpOverrides::installIfNeeded());
        runStep(initializeFirebaseApp(FirebaseOptions::currentPlatform(entrypointArguments)));
        runStep(configureFirestoreForPlatform());
        runStep(KitchenSettings::load());
        runStep(DashboardSettings::load());
        runStep(KitchenBackgroundAlertService::initialize());
        runStep(AppTabSettings::load());
        runStep(PrintSettings::load());
        return new MyApp();
    } catch (...) {
        const QString message = currentErrorMessage();
        debugLog(QStringLiteral("Startup"), QStringLiteral("Start-up failed: ") + message);
        return startupFailure(message);
    }
}

} // namespace velmora
