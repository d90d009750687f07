#pragma once

#include "platform/auth/auth_service.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace velmora::ui {
class NavigatorHost;
}

namespace velmora {

// The application object: fills the service registry once, frames every screen in the update
// gate and the install host, and keeps the home screen in step with the authentication state
// (no user: the sign-in screen; a user: that user's access gate).
class MyApp : public QWidget {
    Q_OBJECT

public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    ui::NavigatorHost* navigatorHost() const { return m_host; }

private:
    void onAuthStateChanged(const std::optional<auth::User>& user);
    [[nodiscard]] QCoro::Task<void> syncKitchenMonitoring(bool promptIfNeeded = true);

    ui::NavigatorHost* m_host;
    auth::AuthStateSubscription m_authState;
    ui::Subscription m_lifecycle;
};

} // namespace velmora
