#pragma once

#include "app/records/restaurant.h"
#include "platform/common/lifetime_guard.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class SuperAdminController;

// The super admin's home screen: every restaurant with its status, numbers and admins, and the
// entry to each console action.
class SuperAdminHomeView : public QWidget {
    Q_OBJECT

public:
    explicit SuperAdminHomeView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderRestaurants();
    QWidget* restaurantCard(const Restaurant& restaurant, QWidget* parent);
    void confirmDeactivate(const Restaurant& restaurant);
    void changeStatus(const QString& restaurantId, bool activate);

    SuperAdminController& m_controller;
    QStackedWidget* m_body = nullptr;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
