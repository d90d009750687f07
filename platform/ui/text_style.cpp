/*
 * Turns a TextStyle into a QFont, a widget's font and palette, or a style sheet fragment. Absent
 * weight and colour are left out of each result, and the with... methods return changed copies,
 * leaving the original as it was.
 */
#include "platform/ui/text_style.h"

#include <QPalette>
#include <QWidget>

namespace velmora::ui {

QFont TextStyle::font() const {
    QFont f(family);
    // QFont needs a pixel size above zero: 0.4 rounds to 0 and becomes 1. styleSheet applies the
    // same rule, so both forms agree.
    f.setPixelSize(std::max(1, qRound(size)));
    if (weight) {
        f.setWeight(static_cast<QFont::Weight>(*weight));
    }
    return f;
}

void TextStyle::applyTo(QWidget* widget) const {
    widget->setFont(font());
    if (color) {
        QPalette palette = widget->palette();
        // Different widgets draw their text with different palette roles, so all three are set.
        palette.setColor(QPalette::WindowText, *color);
        palette.setColor(QPalette::Text, *color);
        palette.setColor(QPalette::ButtonText, *color);
        widget->setPalette(palette);
    }
}

QString TextStyle::styleSheet() const {
    QString css = QStringLiteral("font-family: \"%1\"; font-size: %2px;")
                      .arg(family)
                      .arg(std::max(1, qRound(size)));
    if (weight) {
        css += QStringLiteral(" font-weight: %1;").arg(*weight);
    }
    if (color) {
        // HexArgb keeps the alpha, which the plain #RRGGBB form would drop.
        css += QStringLiteral(" color: %1;").arg(color->name(QColor::HexArgb));
    }
    return css;
}

TextStyle TextStyle::withColor(const QColor& c) const {
    TextStyle copy = *this;
    copy.color = c;
    return copy;
}

TextStyle TextStyle::withSize(qreal s) const {
    TextStyle copy = *this;
    copy.size = s;
    return copy;
}

TextStyle TextStyle::withWeight(int w) const {
    TextStyle copy = *this;
    copy.weight = w;
    return copy;
}

} // namespace velmora::ui
