/*
 * Draws the ordering icons as vector strokes and returns them as pixmaps or icons in a given
 * colour. Shapes are described in fractions of the icon's side and scaled when drawn, so one
 * description serves any size. Drawing takes place at twice the requested size, and the pixmap is
 * then marked with that ratio so that it is shown at the requested size.
 */
#include "app/features/ordering/widgets/ordering_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Expects a fresh painter on a square of side s. Pen and brush are changed and not restored, so
// the painter should serve one icon only.
void draw(QPainter& p, OrderingIcon icon, const QColor& color, qreal s) {
    // The line width follows the size: a side of 48 pixels gives about 4.3.
    QPen pen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Maps the unit square to pixels, with y running downwards: at s = 48, (0.5, 0.25) becomes
    // (24, 12).
    auto at = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    switch (icon) {
    case OrderingIcon::cart: {
        QPainterPath path;
        path.moveTo(at(0.08, 0.18));
        path.lineTo(at(0.22, 0.18));
        path.lineTo(at(0.34, 0.66));
        path.lineTo(at(0.80, 0.66));
        path.lineTo(at(0.90, 0.32));
        path.lineTo(at(0.27, 0.32));
        p.drawPath(path);
        // Filled only now, because a brush set earlier would also fill the open basket path.
        p.setBrush(color);
        p.drawEllipse(at(0.38, 0.82), s * 0.06, s * 0.06);
        p.drawEllipse(at(0.76, 0.82), s * 0.06, s * 0.06);
        break;
    }
    case OrderingIcon::clock:
        p.drawEllipse(at(0.5, 0.5), s * 0.38, s * 0.38);
        p.drawLine(at(0.5, 0.5), at(0.5, 0.26));
        p.drawLine(at(0.5, 0.5), at(0.68, 0.6));
        break;
    case OrderingIcon::search:
        p.drawEllipse(at(0.42, 0.42), s * 0.26, s * 0.26);
        p.drawLine(at(0.62, 0.62), at(0.88, 0.88));
        break;
    case OrderingIcon::close:
        p.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        p.drawLine(at(0.78, 0.22), at(0.22, 0.78));
        break;
    case OrderingIcon::refresh: {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at 60 degrees and spans 290, leaving a gap of 70 degrees at the upper right,
        // where the arrow head sits.
        p.drawArc(QRectF(at(0.18, 0.18), at(0.82, 0.82)), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(at(0.66, 0.08));
        head.lineTo(at(0.70, 0.26));
        head.lineTo(at(0.52, 0.30));
        p.drawPath(head);
        break;
    }
    case OrderingIcon::filter: {
        QPainterPath path;
        path.moveTo(at(0.12, 0.18));
        path.lineTo(at(0.88, 0.18));
        path.lineTo(at(0.58, 0.52));
        path.lineTo(at(0.58, 0.84));
        path.lineTo(at(0.42, 0.76));
        path.lineTo(at(0.42, 0.52));
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case OrderingIcon::bin:
        p.drawLine(at(0.18, 0.26), at(0.82, 0.26));
        p.drawLine(at(0.40, 0.16), at(0.60, 0.16));
        p.drawRoundedRect(QRectF(at(0.26, 0.30), at(0.74, 0.88)), s * 0.05, s * 0.05);
        p.drawLine(at(0.42, 0.42), at(0.42, 0.76));
        p.drawLine(at(0.58, 0.42), at(0.58, 0.76));
        break;
    case OrderingIcon::receipt: {
        QPainterPath path;
        path.moveTo(at(0.22, 0.10));
        path.lineTo(at(0.78, 0.10));
        // The lower edge alternates between 0.90 and 0.82 to form the torn paper.
        path.lineTo(at(0.78, 0.90));
        path.lineTo(at(0.66, 0.82));
        path.lineTo(at(0.56, 0.90));
        path.lineTo(at(0.44, 0.82));
        path.lineTo(at(0.34, 0.90));
        path.lineTo(at(0.22, 0.82));
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(at(0.34, 0.32), at(0.66, 0.32));
        p.drawLine(at(0.34, 0.48), at(0.66, 0.48));
        p.drawLine(at(0.34, 0.64), at(0.56, 0.64));
        break;
    }
    case OrderingIcon::comment:
    case OrderingIcon::commentFilled: {
        QPainterPath path;
        path.addRoundedRect(QRectF(at(0.12, 0.16), at(0.88, 0.70)), s * 0.10, s * 0.10);
        path.moveTo(at(0.30, 0.70));
        path.lineTo(at(0.26, 0.90));
        path.lineTo(at(0.48, 0.70));
        if (icon == OrderingIcon::commentFilled) {
            p.setBrush(color);
        }
        // Joins the bubble and its tail into one outline; otherwise the bubble's lower edge would
        // be drawn across the tail.
        p.drawPath(path.simplified());
        break;
    }
    case OrderingIcon::minus:
        p.drawLine(at(0.22, 0.5), at(0.78, 0.5));
        break;
    case OrderingIcon::plus:
        p.drawLine(at(0.22, 0.5), at(0.78, 0.5));
        p.drawLine(at(0.5, 0.22), at(0.5, 0.78));
        break;
    case OrderingIcon::arrowForward:
        p.drawLine(at(0.16, 0.5), at(0.84, 0.5));
        p.drawLine(at(0.58, 0.24), at(0.84, 0.5));
        p.drawLine(at(0.58, 0.76), at(0.84, 0.5));
        break;
    case OrderingIcon::arrowDown:
        p.drawLine(at(0.22, 0.38), at(0.5, 0.66));
        p.drawLine(at(0.78, 0.38), at(0.5, 0.66));
        break;
    case OrderingIcon::arrowUp:
        p.drawLine(at(0.22, 0.62), at(0.5, 0.34));
        p.drawLine(at(0.78, 0.62), at(0.5, 0.34));
        break;
    case OrderingIcon::cooking: {
        // A pot with a lid and steam.
        p.drawRoundedRect(QRectF(at(0.16, 0.48), at(0.84, 0.86)), s * 0.08, s * 0.08);
        p.drawLine(at(0.08, 0.54), at(0.16, 0.54));
        p.drawLine(at(0.84, 0.54), at(0.92, 0.54));
        p.drawLine(at(0.12, 0.42), at(0.88, 0.42));
        p.drawLine(at(0.44, 0.36), at(0.56, 0.36));
        QPainterPath steam;
        steam.moveTo(at(0.36, 0.28));
        steam.cubicTo(at(0.30, 0.20), at(0.42, 0.16), at(0.36, 0.06));
        // Starts a second, separate curve, so no line connects the two.
        steam.moveTo(at(0.62, 0.28));
        steam.cubicTo(at(0.56, 0.20), at(0.68, 0.16), at(0.62, 0.06));
        p.drawPath(steam);
        break;
    }
    }
}

} // namespace

// The size is in logical pixels and must be positive: 24 gives a pixmap of 48 by 48.
QPixmap orderingIconPixmap(OrderingIcon icon, const QColor& color, int size) {
    const qreal ratio = 2.0;
    QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, icon, color, size * ratio);
    painter.end();
    // Set after drawing, because the shapes were scaled to real pixels. Set before, the painter
    // would apply the ratio too and draw them twice as large. The painter is ended first, as a
    // pixmap should not be changed while it is painted on.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The icon holds this single pixmap, which Qt can scale down but does not enlarge, so the size
// should be the largest one needed.
QIcon orderingIcon(OrderingIcon icon, const QColor& color, int size) {
    return QIcon(orderingIconPixmap(icon, color, size));
}

} // namespace velmora
