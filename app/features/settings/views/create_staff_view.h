#pragma once

#include "app/core/widgets/settings_rows.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace velmora {

class StaffController;

// "Create Staff": name, e-mail and password of a new staff login of the restaurant in scope.
// After a success the fields are emptied and the form stays open for the next account.
class CreateStaffView : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "create_staff";
    static constexpr auto kCreated = "Staff account created successfully.";

    explicit CreateStaffView(QWidget* parent = nullptr);
    static ui::RouteSpec route();

private:
    void submit();
    void setObscured(bool obscured);

    StaffController& m_controller;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_eye = nullptr;
    SettingsSaveButton* m_submit = nullptr;
    bool m_obscurePassword = true;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
