#pragma once

#include "app/core/models/user_profile.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// The admin part of the console's forms: create a new admin login (name, e-mail, password) or
// give the restaurant to an admin who already manages another one. Switching the mode keeps
// what was typed and the chosen admin; only the mode decides what is sent.
class RestaurantAdminAssignSection : public QWidget {
    Q_OBJECT

public:
    using RestaurantNames = std::function<QString(const UserProfile&)>;

    RestaurantAdminAssignSection(bool required, RestaurantNames restaurantNames,
                                 QWidget* parent = nullptr);

    // The admins to choose from; the chosen one stays chosen while it is offered.
    void setAdmins(const QList<UserProfile>& admins);
    int offeredAdminCount() const { return static_cast<int>(m_admins.size()); }

    AdminAssignmentMode mode() const { return m_mode; }
    void setMode(AdminAssignmentMode mode);
    const std::optional<UserProfile>& chosenAdmin() const { return m_chosen; }

    // The form's admin part as it stands, with availableAdminCount as given.
    AdminAssignmentInput input(int availableAdminCount) const;

Q_SIGNALS:
    void modeChanged(velmora::AdminAssignmentMode mode);

private:
    void renderAdmins();

    bool m_required;
    RestaurantNames m_restaurantNames;
    AdminAssignmentMode m_mode = AdminAssignmentMode::createNew;
    QList<UserProfile> m_admins;
    std::optional<UserProfile> m_chosen;
    QRadioButton* m_createChoice = nullptr;
    QRadioButton* m_assignChoice = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QWidget* m_existing = nullptr;
    QVBoxLayout* m_existingLayout = nullptr;
};

} // namespace velmora
