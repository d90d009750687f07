#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace velmora {

// The symbols of the ordering screen and the cart, drawn in code so that they scale and take
// any colour.
enum class OrderingIcon {
    cart,
    clock,
    search,
    close,
    refresh,
    filter,
    bin,
    receipt,
    comment,
    commentFilled,
    minus,
    plus,
    arrowForward,
    arrowDown,
    arrowUp,
    cooking,
};

QPixmap orderingIconPixmap(OrderingIcon icon, const QColor& color, int size);
QIcon orderingIcon(OrderingIcon icon, const QColor& color, int size = 20);

} // namespace velmora
