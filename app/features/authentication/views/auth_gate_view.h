#pragma once

#include "platform/ui/observable.h"

#include <QString>
#include <QWidget>

class QStackedLayout;

namespace velmora {

// Between sign-in and the app: loads the restaurant session of one signed-in user and then
// shows the super-admin console, the shell or the blocked screen. Keyed by the user's id; a
// new user gets a new gate and so a fresh load.
//
// The load is tagged with the user it was started for: when that user is no longer the
// signed-in one by the time the load ends, the gate claims nothing and shows nothing.
//
// Once routed, it follows the session's profile: an account deactivated meanwhile (the device
// session watch marks the profile inactive), or a restaurant in scope deactivated meanwhile,
// leaves the shell or console for the blocked screen at once, closing every page opened above
// the gate.
class AuthGateView : public QWidget {
    Q_OBJECT

public:
    explicit AuthGateView(QString uid, QWidget* parent = nullptr);

    const QString& uid() const { return m_uid; }
    bool isLoading() const { return m_loading; }
    // The screen routed to once the load has ended (nullptr while loading).
    QWidget* content() const { return m_content; }

signals:
    void routed();

private:
    void loadSession();
    void route();
    void leaveForBlockedScreen();

    QString m_uid;
    QStackedLayout* m_layout;
    QWidget* m_content = nullptr;
    bool m_loading = true;
    ui::Subscription m_profileWatch;
    ui::Subscription m_restaurantWatch;
};

} // namespace velmora
