#pragma once

#include "app/core/widgets/settings_rows.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class ProfileController;

// "My Profile": the signed-in user's name, e-mail and role; admins change their own password
// here, everyone else is told to ask their restaurant admin.
class ProfileView : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "profile";
    static constexpr auto kUpdated = "Password updated successfully.";
    static constexpr auto kOtherSessionsEnded =
        "Other devices signed in to this account were signed out.";
    static constexpr auto kStaffHint =
        "Contact your restaurant admin if you need to reset your password.";

    explicit ProfileView(QWidget* parent = nullptr);
    static ui::RouteSpec route();

private:
    void render();
    void changePassword();
    QLineEdit* passwordField(const QString& objectName, const QString& label, QWidget* parent,
                             QVBoxLayout* layout);

    ProfileController& m_controller;
    QStackedWidget* m_stack;
    QWidget* m_content = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    SettingsSaveButton* m_updateButton = nullptr;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
