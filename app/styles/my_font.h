#pragma once

#include "platform/ui/text_style.h"

#include <QColor>

#include <optional>

namespace velmora {

// The text styles on the application's font families.
class MyFont {
public:
    static inline const QString kRegularFamily = QStringLiteral("Mulish Regular");
    static inline const QString kMediumFamily = QStringLiteral("Mulish Medium");
    static inline const QString kSemiBoldFamily = QStringLiteral("Mulish SemiBold");
    static inline const QString kBoldFamily = QStringLiteral("Mulish Bold");

    // "Mulish Bold" in the given colour and size (logical pixels).
    static ui::TextStyle bold(const QColor& color, qreal size);
    // "Mulish Regular"; without a colour the text keeps the colour around it.
    static ui::TextStyle regular(qreal size, std::optional<QColor> color = std::nullopt);
    // "Mulish SemiBold" in the given colour and size.
    static ui::TextStyle semiBold(const QColor& color, qreal size);
};

} // namespace velmora
