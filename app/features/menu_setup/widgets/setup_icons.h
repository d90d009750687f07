#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace velmora {

// The symbols of the menu setup screens (the application's SVG symbols, in any colour and size).
enum class SetupIcon {
    folder,
    category,
    menuBook,
    restaurant,
    money,
    rupee,
    wireless,
    plus,
    pencil,
    bin,
    cross,
    tick,
    cloudUpload,
    menu,
    refresh,
    upload,
};

QPixmap setupIconPixmap(SetupIcon icon, const QColor& color, int size);
QIcon setupIcon(SetupIcon icon, const QColor& color, int size = 18);

} // namespace velmora
