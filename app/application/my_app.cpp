#include "app/application/my_app.h"

#include "app/application/app_binding.h"
#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/services/dashboard_settings.h"
#include "app/core/services/kitchen_settings.h"
#include "app/core/widgets/app_update_gate.h"
#include "app/core/widgets/pwa_install_host.h"
#include "app/styles/app_colors.h"
#include "platform/common/detached_task.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

QWidget* homeSpinner() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("homeWaiting"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(
        QStringLiteral("#homeWaiting { background: %1; }").arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new ui::Spinner(page), 0, Qt::AlignCenter);
    return page;
}

} // namespace

MyApp::MyApp(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Velmora"));
    // Registering a type twice keeps the first registration, so this is safe to repeat.
    AppBinding::dependencies();
    m_host = new ui::NavigatorHost(&ui::Navigator::root());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppUpdateGate(new PwaInstallHost(m_host)));

    ui::Navigator::root().replaceAll({QStringLiteral("home"), [] { return homeSpinner(); }});

    m_lifecycle = ui::AppLifecycle::instance().addObserver([this](ui::AppLifecycleState state) {
        if (state == ui::AppLifecycleState::resumed) {
            runDetached(syncKitchenMonitoring(false), QStringLiteral("MyApp"));
        }
    });
    ui::runAfterFrame(
        this, [this] { runDetached(syncKitchenMonitoring(true), QStringLiteral("MyApp")); });

    if (auth::Auth::hasInstance()) {
        m_authState = auth::Auth::instance().authStateChanges(
            [this](const std::optional<auth::User>& user) { onAuthStateChanged(user); });
    } else {
        AuthNavigation::openLoginPage();
    }
}

MyApp::~MyApp() = default;

void MyApp::onAuthStateChanged(const std::optional<auth::User>& user) {
    auto& navigator = ui::Navigator::root();
    if (!user) {
        // A sign-out through the app opens the sign-in screen itself when it has finished.
        if (AuthNavigation::isSignOutInProgress()) {
            return;
        }
        if (navigator.depth() == 1 &&
            navigator.currentRouteName() == QLatin1String(AuthNavigation::kLoginRouteName)) {
            return;
        }
        // The authentication service ended the session by itself (e.g. the password was
        // changed elsewhere): end it on this device as well, without touching the remote
        // device session, which this device can no longer tell is its own.
        if (ui::Registry::isRegistered<UserRepository>()) {
            runDetached(ui::Registry::find<UserRepository>().signOut(
                            UserRepository::SignOutReason::otherDeviceLogin),
                        QStringLiteral("MyApp"));
        } else {
            AuthNavigation::openLoginPage();
        }
        return;
    }
    // The sign-in screen opens the gate itself once the device session is claimed.
    if (AuthNavigation::isSignInInProgress()) {
        return;
    }
    // Already showing this user's gate (possibly with screens above it): nothing to do.
    const auto ids = navigator.routeIds();
    if (!ids.isEmpty()) {
        if (QWidget* bottom = navigator.widgetOf(ids.first());
            bottom && bottom->property("gateUid").toString() == user->uid) {
            return;
        }
    }
    AuthNavigation::openAuthenticatedApp();
}

QCoro::Task<void> MyApp::syncKitchenMonitoring(bool promptIfNeeded) {
    const bool enabled = KitchenSettings::backgroundOrderRingtoneEnabled().value() ||
                         DashboardSettings::orderCompletionNotificationEnabled().value();
    co_await KitchenBackgroundAlertService::syncMonitoringEnabled(enabled, promptIfNeeded);
}

} // namespace velmora
