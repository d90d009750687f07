/*
 * Loads the session of one user behind a spinner, claims the device and then puts the fitting
 * screen into a stacked layout. The constructor subscribes to the session and starts a detached
 * load, which ends in route(). Later changes of the profile or restaurant go through
 * leaveForBlockedScreen(), which clears the old screen and calls route() again. Both paths
 * therefore take their decision from the session's state in one place.
 */
#include "app/features/authentication/views/auth_gate_view.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/device_session_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/authentication/views/blocked_access_view.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/auth/auth_service.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "AuthGateView";

// False as well when no authentication service has been set up, so that instance() is not called
// without one.
bool isSignedIn(const QString& uid) {
    if (!auth::Auth::hasInstance()) {
        return false;
    }
    const auto user = auth::Auth::instance().currentUser();
    return user && user->uid == uid;
}

// A free function holding a QPointer, because the gate may be destroyed while the load is
// suspended. Failures are logged and do not stop it: after a failed session load, route() decides
// from whatever profile the session holds.
[[nodiscard]] QCoro::Task<void> runGateLoad(QPointer<AuthGateView> gate, QString uid,
                                            std::function<void()> done) {
    try {
        co_await ui::Registry::find<RestaurantSession>().loadForCurrentUser();
    } catch (...) {
        debugLog(QLatin1String(kTag),
                 QStringLiteral("Session load failed: ") + currentErrorMessage());
    }
    // A load that outlived its user's sign-in claims nothing and changes nothing.
    if (!isSignedIn(uid)) {
        co_return;
    }
    // The device service is optional; without it, or when watching fails, the gate still routes.
    if (auto* device = ui::Registry::tryFind<DeviceSessionService>()) {
        try {
            co_await device->startWatching(uid);
        } catch (...) {
            debugLog(QLatin1String(kTag), QStringLiteral("Could not watch the device session: ") +
                                              currentErrorMessage());
        }
    }
    // Asked again because the user may have signed out, or the gate may have gone, while
    // startWatching() was suspended.
    if (gate && isSignedIn(uid)) {
        done();
    }
}

} // namespace

AuthGateView::AuthGateView(QString uid, QWidget* parent)
    : QWidget(parent)
    , m_uid(std::move(uid))
    , m_layout(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("AuthGateView"));
    setProperty("gateUid", m_uid);
    auto* waiting = new QWidget(this);
    waiting->setAttribute(Qt::WA_StyledBackground, true);
    waiting->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::background.name()));
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(new ui::Spinner(waiting), 0, Qt::AlignCenter);
    // What the wait is for, under the spinner.
    auto* waitingText = new QLabel(QStringLiteral("Loading your restaurant\u2026"), waiting);
    waitingText->setObjectName(QStringLiteral("gateLoadingText"));
    waitingText->setAlignment(Qt::AlignCenter);
    MyFont::regular(14, AppColors::muted).applyTo(waitingText);
    waitingLayout->addSpacing(12);
    waitingLayout->addWidget(waitingText, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    m_layout->addWidget(waiting);
    auto& session = ui::Registry::find<RestaurantSession>();
    // The session is shared, so a profile with another user's id is ignored. Changes that arrive
    // during the load have no effect here, as m_loading is still true; route() reads the session
    // itself afterwards.
    m_profileWatch = session.profile.listen([this](const std::optional<UserProfile>& profile) {
        if (profile && profile->uid == m_uid && !profile->active) {
            leaveForBlockedScreen();
        }
    });
    m_restaurantWatch =
        session.currentRestaurant.listen([this](const std::optional<Restaurant>& restaurant) {
            const auto& profile = ui::Registry::find<RestaurantSession>().profile.value();
            // Super admins are exempt, since an active one is sent to the console whatever the
            // state of the restaurant.
            if (restaurant && restaurant->isDeactivated() && profile && profile->uid == m_uid &&
                !profile->isSuperAdmin()) {
                leaveForBlockedScreen();
            }
        });
    loadSession();
}

void AuthGateView::leaveForBlockedScreen() {
    // Does nothing before the first routing or when the blocked screen is already up, so two
    // notices about one deactivation do not rebuild it.
    if (m_loading || qobject_cast<BlockedAccessView*>(m_content)) {
        return;
    }
    // Pages and dialogs opened from the shell stand above the gate's own route.
    ui::Navigator& navigator = ui::Navigator::root();
    navigator.popUntil([this, &navigator](ui::RouteId id, const QString&) {
        return navigator.widgetOf(id) == this;
    });
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Deletion waits for the event loop, so a handler of the old screen that is still running
        // can finish. Clearing m_content keeps content() from handing out the dying widget.
        m_content->deleteLater();
        m_content = nullptr;
    }
    route();
}

void AuthGateView::loadSession() {
    QPointer<AuthGateView> self(this);
    runDetached(runGateLoad(self, m_uid,
                            [self] {
                                if (self) {
                                    self->route();
                                }
                            }),
                QLatin1String(kTag), QStringLiteral("The session load"));
}

void AuthGateView::route() {
    m_loading = false;
    auto& session = ui::Registry::find<RestaurantSession>();
    QWidget* screen = nullptr;
    const auto& profile = session.profile.value();
    if (!profile) {
        screen = new BlockedAccessView(
            QStringLiteral("Your account is not set up. Contact Super Admin or Restaurant Admin."),
            std::nullopt, this);
    } else if (profile->isSuperAdmin() && profile->active) {
        screen = AuthNavigation::buildSuperAdminConsole(this);
    } else {
        const RestaurantAccessInfo access = session.evaluateAccess();
        if (access.allowed) {
            screen = AuthNavigation::buildShell(this);
        } else {
            std::optional<QString> name;
            if (access.restaurant) {
                name = access.restaurant->name;
            }
            screen = new BlockedAccessView(
                access.message.value_or(QStringLiteral("Access denied.")), name, this);
        }
    }
    m_content = screen;
    m_layout->addWidget(screen);
    // Adding a widget does not bring it to the front, as the waiting page stays in the layout. The
    // signal comes last, so its receivers find content() already set.
    m_layout->setCurrentWidget(screen);
    emit routed();
}

} // namespace velmora
