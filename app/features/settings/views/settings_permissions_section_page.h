#pragma once

#include "app/core/models/staff_member.h"
#include "app/core/widgets/settings_rows.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class SettingsController;
class StaffController;

// The "Permissions" page (admins): the restaurant's staff edit/delete time limit, saved with
// "Save", and the live list of the restaurant's admins and staff, each with the switch of their
// mark-as-delivered right.
class SettingsPermissionsSectionPage : public SettingsSectionScaffold {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "settings_permissions";
    static constexpr auto kInvalidMinutes = "Enter a valid number of minutes (0 or more).";
    static constexpr auto kSaved = "Permission settings saved.";
    static constexpr auto kSaveFailed = "Could not save permissions.";
    static constexpr auto kNoUsers = "No users found for this restaurant.";

    explicit SettingsPermissionsSectionPage(QWidget* parent = nullptr);
    ~SettingsPermissionsSectionPage() override;
    static ui::RouteSpec route();

    // The field trimmed and read as a whole number; none when it does not read as one.
    static std::optional<int> parseMinutes(const QString& text);

private:
    void loadFields();
    void save();
    void showUsers(const QList<StaffMember>& users);
    void showError(const QString& message);
    QWidget* userRow(const StaffMember& member);

    SettingsController& m_controller;
    StaffController& m_staff;
    QLineEdit* m_limitField = nullptr;
    SettingsSaveButton* m_saveButton = nullptr;
    QStackedWidget* m_usersStack = nullptr;
    QWidget* m_usersList = nullptr;
    QVBoxLayout* m_usersLayout = nullptr;
    QLabel* m_usersMessage = nullptr;
    ui::Subscription m_usersWatch;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
