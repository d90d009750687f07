/*
 * Shows an item name with a plate icon after each "half" or "full" in it. portionNameParts() cuts
 * the name into plain and portion parts with one shared pattern, and buildPortionAwareName() turns
 * the parts into widgets: one wrapping label when no portion is found, else a flow of single words
 * and word-with-icon units. PortionPlateIcon paints the plate from a portion, a size and a colour.
 */
#include "app/features/orders/widgets/portion_aware_name.h"

#include "app/core/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

// The word boundaries keep words such as "halfway" plain. Brackets and blanks around the word are
// optional and belong to the match, so "(Half)" is taken as one piece.
const QRegularExpression& portionPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\(?\\s*\\b(half|full)\\b\\s*\\)?"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QLabel* textLabel(const QString& text, const ui::TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    style.applyTo(label);
    return label;
}

} // namespace

PortionPlateIcon::PortionPlateIcon(PortionType portion, qreal size, const QColor& color,
                                   QWidget* parent)
    : QWidget(parent)
    , m_portion(portion)
    , m_size(size)
    , m_color(color) {
    // The size is fixed here for good, so the setters below need only a repaint and no new layout.
    setFixedSize(sizeHint());
}

void PortionPlateIcon::setPortion(PortionType portion) {
    if (portion != m_portion) {
        m_portion = portion;
        update();
    }
}

void PortionPlateIcon::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

QSize PortionPlateIcon::sizeHint() const {
    // At least one pixel, so that a size of zero or less still gives a valid widget.
    const int side = std::max(1, qRound(m_size));
    return {side, side};
}

void PortionPlateIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const QPointF c(w / 2.0, height() / 2.0);
    // The filled part is 62% of the width. At 16 pixels its radius is 4.96; the ring is 1.44 wide
    // with a radius of 7.28, so its inner edge lies at 6.56 and a gap of 1.6 stays between them.
    const qreal discRadius = 0.62 * w / 2.0;
    const QRectF disc(c.x() - discRadius, c.y() - discRadius, 2 * discRadius, 2 * discRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    if (m_portion == PortionType::full) {
        painter.drawEllipse(disc);
    } else {
        // The left half: from straight down through the left to straight up, closed through the
        // centre (Qt angles run counter-clockwise from 3 o'clock).
        QPainterPath half;
        half.moveTo(c);
        half.arcTo(disc, 90.0, 180.0);
        half.closeSubpath();
        painter.drawPath(half);
    }
    const qreal stroke = std::max(1.0, 0.09 * w);
    QColor ringColor = m_color;
    // Scales the colour's own alpha, so a translucent colour stays translucent: 0.5 becomes 0.425.
    ringColor.setAlphaF(ringColor.alphaF() * 0.85);
    painter.setPen(QPen(ringColor, stroke));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so half its width is taken off to keep the ring inside the
    // widget.
    const qreal ringRadius = w / 2.0 - stroke / 2.0;
    painter.drawEllipse(c, ringRadius, ringRadius);
}

// The parts keep the order of the name, and their texts joined give it back unchanged. "Dal (Half)
// Fry" becomes "Dal ", "(Half)" and " Fry": the match covers characters 4 to 9, last moves to 10,
// and the rest is added after the loop.
QList<PortionNamePart> portionNameParts(const QString& name) {
    QList<PortionNamePart> parts;
    qsizetype last = 0;
    auto it = portionPattern().globalMatch(name);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() == 0) {
            continue;
        }
        if (match.capturedStart() > last) {
            parts.append({name.mid(last, match.capturedStart() - last)});
        }
        // The pattern captures only these two words, so whatever is not half is full.
        const bool half =
            match.captured(1).compare(QLatin1String("half"), Qt::CaseInsensitive) == 0;
        parts.append({match.captured(0), true, half ? PortionType::half : PortionType::full});
        last = match.capturedEnd();
    }
    // A name without a portion, even an empty one, gives one plain part, so callers can rely on
    // the list having a first element.
    if (parts.isEmpty()) {
        return {{name}};
    }
    if (last < name.size()) {
        parts.append({name.mid(last)});
    }
    return parts;
}

QWidget* buildPortionAwareName(const QString& name, const ui::TextStyle& style, QWidget* parent) {
    const QList<PortionNamePart> parts = portionNameParts(name);
    // A name that is nothing but a portion word also has one part, but goes on to the flow to get
    // its icon.
    if (parts.size() == 1 && !parts.first().isPortion) {
        auto* label = textLabel(name, style, parent);
        label->setWordWrap(true);
        return label;
    }
    // Words wrap like the plain name's: each word is an item of a flow, and a portion word
    // keeps its plate icon on its line.
    auto* box = new QWidget(parent);
    auto* layout = new FlowLayout(box, 0, 0);
    const qreal iconSize = style.size + 2;
    // A style without a colour of its own gets a black icon.
    const QColor iconColor = style.color.value_or(QColor(Qt::black));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const PortionNamePart& part = parts[i];
        if (!part.isPortion) {
            // Every word with the blank after it, so that the flow needs no spacing of its own.
            static const QRegularExpression words(QStringLiteral("\\S+\\s*"));
            // "Dal Fry " gives the labels "Dal " and "Fry ". Blanks at the start of a part are
            // skipped, as they belong to no word.
            auto it = words.globalMatch(part.text);
            while (it.hasNext()) {
                layout->addWidget(textLabel(it.next().captured(0), style, box));
            }
            continue;
        }
        auto* unit = new QWidget(box);
        auto* unitLayout = new QHBoxLayout(unit);
        unitLayout->setContentsMargins(0, 0, 0, 0);
        unitLayout->setSpacing(0);
        ui::TextStyle strong = style.withWeight(800);
        auto* word = textLabel(part.text.trimmed(), strong, unit);
        QFont font = word->font();
        font.setBold(true);
        font.setWeight(QFont::ExtraBold);
        word->setFont(font);
        unitLayout->addWidget(word);
        unitLayout->addSpacing(4);
        unitLayout->addWidget(new PortionPlateIcon(part.portion, iconSize, iconColor, unit), 0,
                              Qt::AlignVCenter);
        // The gap stands in for the skipped blank before the next part; the last unit needs none.
        unitLayout->addSpacing(i + 1 < parts.size() ? 6 : 0);
        layout->addWidget(unit);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells that the height depends on the width: a narrower box wraps into more rows and becomes
    // taller.
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    return box;
}
} // namespace velmora
