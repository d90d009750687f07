/*
 * Builds text styles from a fixed family name, a size and a colour; the family name alone selects
 * the weight, never a weight field.
 */
#include "app/styles/my_font.h"

namespace velmora {

ui::TextStyle MyFont::bold(const QColor& color, qreal size) {
    return ui::TextStyle{kBoldFamily, size, color, std::nullopt};
}

ui::TextStyle MyFont::regular(qreal size, std::optional<QColor> color) {
    return ui::TextStyle{kRegularFamily, size, color, std::nullopt};
}

ui::TextStyle MyFont::semiBold(const QColor& color, qreal size) {
    return ui::TextStyle{kSemiBoldFamily, size, color, std::nullopt};
}

} // namespace velmora
