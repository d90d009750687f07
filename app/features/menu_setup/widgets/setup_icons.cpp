/*
 * Turns the setup screens' own symbols into pixmaps and icons: each is mapped to an application
 * symbol, which AppStyle renders in the requested colour and size.
 */
#include "app/features/menu_setup/widgets/setup_icons.h"

#include "app/styles/app_style.h"

namespace velmora {

namespace {

AppIcon appIcon(SetupIcon icon) {
    switch (icon) {
    case SetupIcon::folder:
        return AppIcon::folder;
    case SetupIcon::category:
        return AppIcon::category;
    case SetupIcon::menuBook:
        return AppIcon::menuBook;
    case SetupIcon::restaurant:
        return AppIcon::restaurant;
    case SetupIcon::money:
        return AppIcon::payments;
    case SetupIcon::rupee:
        return AppIcon::currencyRupee;
    case SetupIcon::wireless:
        return AppIcon::wifi;
    case SetupIcon::plus:
        return AppIcon::add;
    case SetupIcon::pencil:
        return AppIcon::edit;
    case SetupIcon::bin:
        return AppIcon::deleteBin;
    case SetupIcon::cross:
        return AppIcon::close;
    case SetupIcon::tick:
        return AppIcon::check;
    case SetupIcon::cloudUpload:
        return AppIcon::cloudUpload;
    case SetupIcon::menu:
        return AppIcon::menu;
    case SetupIcon::refresh:
        return AppIcon::refresh;
    case SetupIcon::upload:
        return AppIcon::upload;
    }
    // The switch has no default, so a compiler can warn when an enumerator lacks its case. Only a
    // value cast from outside the enum gets here, and it still yields a drawable symbol.
    return AppIcon::restaurant;
}

} // namespace

QPixmap setupIconPixmap(SetupIcon icon, const QColor& color, int size) {
    return AppStyle::iconPixmap(appIcon(icon), color, size);
}

QIcon setupIcon(SetupIcon icon, const QColor& color, int size) {
    QIcon result;
    const QPixmap pixmap = setupIconPixmap(icon, color, size);
    result.addPixmap(pixmap, QIcon::Normal);
    // Qt would otherwise derive a greyed pixmap for the disabled state. Giving it the same one
    // keeps the chosen colour whatever the state of the button.
    result.addPixmap(pixmap, QIcon::Disabled);
    result.addPixmap(pixmap, QIcon::Active);
    return result;
}

} // namespace velmora
