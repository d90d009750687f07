#pragma once

#include "app/features/super_admin/views/console_page.h"
#include "app/features/super_admin/views/restaurant_form_parts.h"
#include "app/records/restaurant.h"
#include "platform/ui/navigator.h"

#include <QByteArray>

#include <optional>

class QLabel;

namespace velmora {

class RestaurantAdminAssignSection;

// "Edit Restaurant": the restaurant's profile as the list held it when the card opened it, and
// optionally one more admin.
class EditRestaurantView : public ConsolePage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "editRestaurant";
    explicit EditRestaurantView(Restaurant restaurant, QWidget* parent = nullptr);
    static ui::RouteSpec route(const Restaurant& restaurant);

private:
    void showImages();
    void submit();

    Restaurant m_restaurant;
    RestaurantFormParts m_form;
    RestaurantAdminAssignSection* m_admin = nullptr;
    QLabel* m_currentAdmins = nullptr;
    std::optional<QByteArray> m_logo;
    bool m_removeLogo = false;
    std::optional<QByteArray> m_qrCode;
    bool m_removeQrCode = false;
};

} // namespace velmora
