#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace velmora::ui {

// A text style: font family, size in logical pixels, optional weight and optional colour
// (without a colour the text keeps the colour around it).
struct TextStyle {
    QString family;
    qreal size = 14;
    std::optional<QColor> color;
    std::optional<int> weight; // CSS-like 100..900; empty: the family's own weight

    QFont font() const;
    // Sets the widget's font and, when the style has a colour, its text colours.
    void applyTo(QWidget* widget) const;
    // The same as a Qt style sheet fragment ("font-family: ...; font-size: ...px; color: ...").
    QString styleSheet() const;

    TextStyle withColor(const QColor& c) const;
    TextStyle withSize(qreal s) const;
    TextStyle withWeight(int w) const;
    bool operator==(const TextStyle&) const = default;
};

} // namespace velmora::ui
