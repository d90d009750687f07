/*
 * Adds the restaurant profile fields to a caller's layout from top to bottom and hands back
 * pointers to them, through which the forms later read and check the input. The widgets belong to
 * the given parent, so the returned struct can be copied freely but must not be used after that
 * parent is gone.
 */
#include "app/features/super_admin/views/restaurant_form_parts.h"

#include "app/core/widgets/page_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmora {

bool RestaurantFormParts::validate() const {
    // Both checks run before their results are joined. Writing them straight into one && would
    // skip the numbers when the name is blank, and the user would see only one of two messages. A
    // valid name passes an empty optional, which clears an earlier message.
    const bool nameOk =
        name.show(name.edit->text().trimmed().isEmpty()
                      ? std::optional<QString>(QStringLiteral("Restaurant name is required."))
                      : std::nullopt);
    const bool mobilesOk = mobiles->validate();
    return nameOk && mobilesOk;
}

QString RestaurantFormParts::addressText() const {
    return address->toPlainText();
}

RestaurantFormParts addRestaurantFormParts(QVBoxLayout* layout, QWidget* parent) {
    RestaurantFormParts parts;
    parts.logo = new RestaurantLogoPicker(
        QStringLiteral("Restaurant Logo"), QStringLiteral("Pick Logo"),
        QStringLiteral("Change Logo"), QStringLiteral("logoPicker"), parent);
    layout->addWidget(parts.logo);
    parts.qrCode = new RestaurantLogoPicker(
        QStringLiteral("Restaurant QR Code"), QStringLiteral("Pick QR Code"),
        QStringLiteral("Change QR Code"), QStringLiteral("qrCodePicker"), parent);
    layout->addWidget(parts.qrCode);
    parts.name = addConsoleField(layout, QStringLiteral("Restaurant Name *"),
                                 QStringLiteral("restaurantNameField"), parent);
    layout->addWidget(
        AppStyle::label(QStringLiteral("Address"), MyFont::semiBold(AppColors::navy, 13), parent));
    parts.address = new QPlainTextEdit(parent);
    parts.address->setObjectName(QStringLiteral("addressField"));
    // Tab moves on to the next field, as in the single-line fields, and is not typed into the
    // address.
    parts.address->setTabChangesFocus(true);
    parts.address->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; border-radius: "
                       "8px; padding: 4px 6px; %2 }")
            .arg(AppColors::border.name(), MyFont::regular(14).styleSheet()));
    // Room for three lines of text plus 24 px around them: a line spacing of 17 px gives 75 px.
    const int line = QFontMetrics(parts.address->font()).lineSpacing();
    parts.address->setFixedHeight(line * 3 + 24);
    layout->addWidget(parts.address);
    layout->addSpacing(6);
    parts.mobiles = new RestaurantMobileFields(parent);
    layout->addWidget(parts.mobiles);
    return parts;
}

} // namespace velmora
