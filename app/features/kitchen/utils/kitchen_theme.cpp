/*
 * Picks the header colour of a kitchen card, by the order's kind or from its key, and the title
 * colour that goes with that header.
 */
#include "app/features/kitchen/utils/kitchen_theme.h"

#include "app/core/utils/order_name_utils.h"

#include <QCryptographicHash>

namespace velmora {

QColor KitchenTheme::headerForOrderTable(const QString& name, bool isZomato, bool isDelayed) {
    if (isZomato) {
        return zomatoHeader;
    }
    if (isDelayed) {
        return delayedHeader;
    }
    return isDiningTableName(name) ? tableHeader : takeAwayHeader;
}

QColor KitchenTheme::headerForOrderKey(const QString& key) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    // Unsigned, so the remainder is 0, 1 or 2: a first byte of 200 gives 2, the blue header.
    const auto value = static_cast<unsigned char>(digest.at(0));
    switch (value % 3) {
    case 0:
        return delayedHeader;
    case 1:
        return takeAwayHeader;
    default:
        return tableHeader;
    }
}

bool KitchenTheme::isYellowHeader(const QColor& color) {
    // rgb() ignores transparency, so a translucent yellow still gets the dark title.
    return color.rgb() == delayedHeader.rgb();
}

QColor KitchenTheme::headerTitleColor(const QColor& header) {
    return isYellowHeader(header) ? darkTitle : QColor(Qt::white);
}

} // namespace velmora
