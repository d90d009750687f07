#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QPainter;

namespace velmora {

// One shadow of a card: its colour (with its opacity), blur radius and offset.
struct KitchenCardShadow {
    QColor color;
    int blur = 0;
    QPointF offset;

    bool operator==(const KitchenCardShadow&) const = default;
};

// Paints card shadows without graphics effects (which render each card off screen and blur it
// on every repaint): a blurred rounded rectangle made once per colour, radius and blur and drawn
// in nine slices around the card.
namespace kitchen_card_shadows {
// The shadows of a card: none on the compact grid; a black drop shadow at 38 % opacity, 5 down,
// blur 14; for a highlighted card also a glow of its colour at 32 % opacity, 2 down, blur 16.
QList<KitchenCardShadow> forCard(const QColor& colour, bool highlight, bool compact);
void paint(QPainter& painter, const QRect& card, int radius, const KitchenCardShadow& shadow);
// How far the shadows reach beyond the card.
int reach(const QList<KitchenCardShadow>& shadows);
} // namespace kitchen_card_shadows

// A plain container that paints the shadows of its child cards behind them.
class KitchenCardShadowPanel : public QWidget {
    Q_OBJECT

public:
    explicit KitchenCardShadowPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
