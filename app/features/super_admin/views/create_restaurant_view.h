#pragma once

#include "app/features/super_admin/views/console_page.h"
#include "app/features/super_admin/views/restaurant_form_parts.h"
#include "platform/ui/navigator.h"

#include <QByteArray>

#include <optional>

namespace velmora {

class RestaurantAdminAssignSection;

// "Create Restaurant": a new restaurant with its logo, QR code, numbers and first admin.
class CreateRestaurantView : public ConsolePage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "createRestaurant";
    explicit CreateRestaurantView(QWidget* parent = nullptr);
    static ui::RouteSpec route();

private:
    void submit();

    RestaurantFormParts m_form;
    RestaurantAdminAssignSection* m_admin = nullptr;
    std::optional<QByteArray> m_logo;
    std::optional<QByteArray> m_qrCode;
};

} // namespace velmora
