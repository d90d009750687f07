#pragma once

#include "app/features/super_admin/widgets/restaurant_profile_fields.h"

class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace velmora {

// The profile part shared by the create and edit forms: the logo and QR pickers, the name, the
// address and the three mobile numbers, in this order.
struct RestaurantFormParts {
    RestaurantLogoPicker* logo = nullptr;
    RestaurantLogoPicker* qrCode = nullptr;
    ConsoleField name;
    QPlainTextEdit* address = nullptr;
    RestaurantMobileFields* mobiles = nullptr;

    // Checks the name and the numbers, showing each message under its field.
    bool validate() const;
    QString addressText() const;
};

RestaurantFormParts addRestaurantFormParts(QVBoxLayout* layout, QWidget* parent);

} // namespace velmora
