#pragma once

#include "platform/ui/text_style.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace velmora {

enum class PortionType { half, full };

// A plate seen from above: a full disc for a full portion, its left half for a half portion,
// inside a ring.
class PortionPlateIcon : public QWidget {
    Q_OBJECT

public:
    PortionPlateIcon(PortionType portion, qreal size, const QColor& color,
                     QWidget* parent = nullptr);

    PortionType portion() const { return m_portion; }
    QColor color() const { return m_color; }
    void setPortion(PortionType portion);
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PortionType m_portion;
    qreal m_size;
    QColor m_color;
};

// One piece of a portion-aware name: plain text, or a matched portion word (with the brackets and
// blanks the match took) that is shown extra bold and followed by a plate icon.
struct PortionNamePart {
    QString text;
    bool isPortion = false;
    PortionType portion = PortionType::full;

    friend bool operator==(const PortionNamePart&, const PortionNamePart&) = default;
};

// Splits an item name at the whole words "half" and "full" (any letter case, with an optional
// bracket and blanks around them).
QList<PortionNamePart> portionNameParts(const QString& name);

// The item name in `style`, each portion word extra bold with a plate icon after it. Without a
// portion word: a plain label.
QWidget* buildPortionAwareName(const QString& name, const ui::TextStyle& style,
                               QWidget* parent = nullptr);

} // namespace velmora
