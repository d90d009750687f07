/*
 * Paints the soft shadows around order cards on the panel that holds them, not in the cards. Qt
 * paints a parent before its children, so a shadow can spread past its card's edges and still lie
 * under the cards. A blurred picture is made once for each colour, blur and corner radius, kept
 * for the life of the process, and stretched in nine slices to fit any large enough card. A card's
 * list of shadows decides what is drawn, and its reach decides whether a repaint concerns it.
 */
#include "app/features/kitchen/widgets/kitchen_card_shadows.h"

#include "app/features/kitchen/widgets/kitchen_order_card.h"

#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace velmora {

namespace {

// One pass of a box blur of the alpha channel (premultiplied colour follows it), along rows or
// columns.
void boxBlur(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> sums(4);
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i) {
            // The sums read from this copy, because the results are written over the same pixels
            // that later sums still need.
            line[static_cast<size_t>(i)] = pixel(i);
        }
        // The divisor stays the full window even near the border, so pixels outside the image
        // count as transparent and the shadow fades out. Colour and alpha are divided alike, which
        // keeps each colour value no larger than its alpha, as premultiplied pixels require.
        const int window = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            int r = 0;
            int g = 0;
            int b = 0;
            int a = 0;
            for (int k = i - radius; k <= i + radius; ++k) {
                if (k < 0 || k >= length) {
                    continue;
                }
                const QRgb c = line[static_cast<size_t>(k)];
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
                a += qAlpha(c);
            }
            pixel(i) = qRgba(r / window, g / window, b / window, a / window);
        }
    }
}

struct Slices {
    QImage image;
    int corner = 0; // the size of a corner slice; the middle row and column are one pixel
};

// Returns the picture for this colour, blur and radius, making it on first use. The shadow's
// offset is not in the key because it only moves the picture. The reference points into the hash,
// so use it before asking for another one: an insertion may move the entries.
const Slices& slicesFor(const KitchenCardShadow& shadow, int radius) {
    static QHash<QString, Slices> made;
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(shadow.color.name(QColor::HexArgb))
                            .arg(shadow.blur)
                            .arg(radius);
    auto found = made.find(key);
    if (found != made.end()) {
        return *found;
    }
    const int pad = shadow.blur;
    Slices slices;
    // Blur 14 and radius 12 give a corner of 27 and a picture of 55 by 55, the smallest that holds
    // the corners and a middle pixel.
    slices.corner = pad + radius + 1;
    const int size = 2 * slices.corner + 1;
    slices.image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    slices.image.fill(Qt::transparent);
    {
        QPainter painter(&slices.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow.color);
        painter.drawRoundedRect(QRectF(pad, pad, size - 2 * pad, size - 2 * pad), radius, radius);
    }
    // Three box passes come close to a gaussian of about half the blur radius.
    const int box = std::max(1, static_cast<int>(std::lround(shadow.blur / 3.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(slices.image, box, true);
        boxBlur(slices.image, box, false);
    }
    return *made.insert(key, std::move(slices));
}

} // namespace

namespace kitchen_card_shadows {

// Compact cards have no shadow. The others get a dark one, and a highlighted card gets a glow of
// its own colour after it, so that the glow is painted on top.
QList<KitchenCardShadow> forCard(const QColor& colour, bool highlight, bool compact) {
    if (compact) {
        return {};
    }
    QList<KitchenCardShadow> shadows{{QColor(0, 0, 0, 97), 14, QPointF(0, 5)}};
    if (highlight) {
        QColor glow = colour;
        glow.setAlphaF(0.32);
        shadows.append({glow, 16, QPointF(0, 2)});
    }
    return shadows;
}

// How far the shadows extend past a card at most, 0 without any. Only the vertical offset counts,
// as forCard moves shadows only downwards: 14 + 5 = 19 and 16 + 2 = 18 give 19.
int reach(const QList<KitchenCardShadow>& shadows) {
    int most = 0;
    for (const KitchenCardShadow& shadow : shadows) {
        most =
            std::max(most, shadow.blur + static_cast<int>(std::ceil(std::abs(shadow.offset.y()))));
    }
    return most;
}

// For a card of 300 by 200 with blur 14 and radius 12, the target is 328 by 228. The corners keep
// their 27 pixels and the middle is stretched to 274 by 174.
void paint(QPainter& painter, const QRect& card, int radius, const KitchenCardShadow& shadow) {
    const Slices& slices = slicesFor(shadow, radius);
    const int c = slices.corner;
    const QRectF target = QRectF(card)
                              .translated(shadow.offset)
                              .adjusted(-shadow.blur, -shadow.blur, shadow.blur, shadow.blur);
    // The corners would overlap below this size, so such a card gets no shadow.
    if (target.width() < 2 * c || target.height() < 2 * c) {
        return;
    }
    const qreal midW = target.width() - 2 * c;
    const qreal midH = target.height() - 2 * c;
    const qreal xs[3] = {target.left(), target.left() + c, target.right() - c};
    const qreal ys[3] = {target.top(), target.top() + c, target.bottom() - c};
    const qreal ws[3] = {qreal(c), midW, qreal(c)};
    const qreal hs[3] = {qreal(c), midH, qreal(c)};
    // Source columns and rows: the first corner, the single middle pixel at c, and the second
    // corner right after it.
    const int sx[3] = {0, c, c + 1};
    const int sw[3] = {c, 1, c};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.drawImage(QRectF(xs[column], ys[row], ws[column], hs[row]), slices.image,
                              QRectF(sx[column], sx[row], sw[column], sw[row]));
        }
    }
}

} // namespace kitchen_card_shadows

KitchenCardShadowPanel::KitchenCardShadowPanel(QWidget* parent)
    : QWidget(parent) {}

// Only direct children are looked at, so a card's geometry is already in the panel's coordinates
// and needs no mapping.
void KitchenCardShadowPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (QObject* child : children()) {
        auto* card = qobject_cast<KitchenOrderCard*>(child);
        if (!card || card->isHidden()) {
            continue;
        }
        const QList<KitchenCardShadow>& shadows = card->shadows();
        const int reach = kitchen_card_shadows::reach(shadows);
        // The card's rectangle is grown by the reach, because a repaint beside a card can still
        // touch its shadow.
        if (shadows.isEmpty() ||
            !event->rect().intersects(card->geometry().adjusted(-reach, -reach, reach, reach))) {
            continue;
        }
        for (const KitchenCardShadow& shadow : shadows) {
            kitchen_card_shadows::paint(painter, card->geometry(), card->cornerRadius(), shadow);
        }
    }
}

} // namespace velmora
