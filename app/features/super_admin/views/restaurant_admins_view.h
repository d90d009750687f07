#pragma once

#include "app/core/models/user_profile.h"
#include "app/records/restaurant.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"

#include <QWidget>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class SuperAdminController;

// "Admins – <restaurant>": the restaurant's admin accounts (deactivated ones still linked to it
// included), giving the restaurant to an admin of another one, and removing an admin from it.
class RestaurantAdminsView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "restaurantAdmins";
    explicit RestaurantAdminsView(Restaurant restaurant, QWidget* parent = nullptr);
    static ui::RouteSpec route(const Restaurant& restaurant);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderAdmins();
    QWidget* adminCard(const UserProfile& admin, QWidget* parent);
    void showAssignExistingDialog();
    void showDeleteAdminDialog(const UserProfile& admin);

    Restaurant m_restaurant;
    SuperAdminController& m_controller;
    QStackedWidget* m_body = nullptr;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_assignButton = nullptr;
    QPushButton* m_createButton = nullptr;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
