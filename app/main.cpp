/*
 * Brings the application up step by step and returns its top widget: the application itself, or a
 * label with the error if a step throws. The steps run one after another, each waited for, so the
 * settings are loaded before the application widget is constructed. A password-reset code among
 * the arguments adds a page that opens once the event loop runs.
 */
#include "app/app_entry.h"

#include "app/application/my_app.h"
#include "app/core/firebase/firebase_options.h"
#include "app/core/network/app_http_overrides.h"
#include "app/core/services/app_tab_settings.h"
#include "app/core/services/dashboard_settings.h"
#include "app/core/services/kitchen_settings.h"
#include "app/features/authentication/controllers/password_reset_controller.h"
#include "app/features/authentication/views/set_new_password_page.h"
#include "app/features/settings/services/print_settings.h"
#include "app/styles/app_fonts.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/wait_for_task.h"
#include "platform/ui/app_lifecycle.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace velmora {

namespace {

// The label has no parent and is not shown here; both are left to whoever receives it.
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

        waitForTask(AppHttpOverrides::installIfNeeded());
        // The Firebase app comes before the Firestore configuration, which needs an initialised
        // app. An exception from a step skips all the later ones and goes to the handler below.
        waitForTask(initializeFirebaseApp(FirebaseOptions::currentPlatform(entrypointArguments)));
        waitForTask(configureFirestoreForPlatform());
        waitForTask(KitchenSettings::load());
        waitForTask(DashboardSettings::load());
        waitForTask(KitchenBackgroundAlertService::initialize());
        waitForTask(AppTabSettings::load());
        waitForTask(PrintSettings::load());
        auto* app = new MyApp();
        if (const std::optional<QString> code = passwordResetCode(entrypointArguments)) {
            // A password-reset link: its page opens over the application once it shows.
            QTimer::singleShot(0, app, [app, code = *code] {
                auto* page = new SetNewPasswordPage(code, app);
                page->setAttribute(Qt::WA_DeleteOnClose);
                page->open();
            });
        }
        return app;
    } catch (...) {
        // The message is read inside the handler, while the exception is still the current one.
        const QString message = currentErrorMessage();
        debugLog(QStringLiteral("Startup"), QStringLiteral("Start-up failed: ") + message);
        return startupFailure(message);
    }
}

} // namespace velmora
