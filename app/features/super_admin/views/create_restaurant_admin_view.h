#pragma once

#include "app/features/super_admin/views/console_page.h"
#include "app/records/restaurant.h"
#include "platform/ui/navigator.h"

class QPushButton;

namespace velmora {

class RestaurantAdminAssignSection;

// "Assign Admin – <restaurant>": a new admin login for the restaurant, or an existing admin
// given the restaurant.
class CreateRestaurantAdminView : public ConsolePage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "createRestaurantAdmin";
    explicit CreateRestaurantAdminView(Restaurant restaurant, QWidget* parent = nullptr);
    static ui::RouteSpec route(const Restaurant& restaurant);

private:
    void submit();

    Restaurant m_restaurant;
    RestaurantAdminAssignSection* m_admin = nullptr;
    QPushButton* m_submit = nullptr;
};

} // namespace velmora
