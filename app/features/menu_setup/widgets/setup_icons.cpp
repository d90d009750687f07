#include "app/features/menu_setup/widgets/setup_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Draws on a 24 x 24 grid.
void draw(QPainter& p, SetupIcon icon, const QColor& color) {
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case SetupIcon::folder: {
        QPainterPath path;
        path.moveTo(3, 7);
        path.lineTo(3, 19);
        path.lineTo(21, 19);
        path.lineTo(21, 8);
        path.lineTo(12, 8);
        path.lineTo(10, 5);
        path.lineTo(3, 5);
        path.closeSubpath();
        p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case SetupIcon::category:
        p.setBrush(color);
        p.drawEllipse(QRectF(3.5, 3.5, 7, 7));
        p.drawRect(QRectF(13.5, 3.5, 7, 7));
        p.drawRect(QRectF(3.5, 13.5, 7, 7));
        p.drawEllipse(QRectF(13.5, 13.5, 7, 7));
        break;
    case SetupIcon::menuBook:
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        p.drawLine(QPointF(8, 3), QPointF(8, 21));
        p.drawLine(QPointF(11, 8), QPointF(17, 8));
        p.drawLine(QPointF(11, 12), QPointF(17, 12));
        break;
    case SetupIcon::restaurant:
        p.drawLine(QPointF(7, 3), QPointF(7, 21));
        p.drawLine(QPointF(4, 3), QPointF(4, 8));
        p.drawLine(QPointF(10, 3), QPointF(10, 8));
        p.drawArc(QRectF(4, 4, 6, 8), 180 * 16, 180 * 16);
        p.drawLine(QPointF(17, 12), QPointF(17, 21));
        p.setBrush(color);
        p.drawRoundedRect(QRectF(15, 3, 5, 10), 2.5, 2.5);
        break;
    case SetupIcon::money:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    case SetupIcon::rupee: {
        QFont font = QGuiApplication::font();
        font.setPixelSize(19);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("₹"));
        break;
    }
    case SetupIcon::wireless:
        p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
        p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 18), 1.8, 1.8);
        break;
    case SetupIcon::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case SetupIcon::pencil: {
        QPainterPath path;
        path.moveTo(4, 20);
        path.lineTo(5, 15);
        path.lineTo(16, 4);
        path.lineTo(20, 8);
        path.lineTo(9, 19);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case SetupIcon::bin:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(9, 6), QPointF(10, 3.5));
        p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(14, 3.5), QPointF(15, 6));
        p.drawRoundedRect(QRectF(6, 6, 12, 15), 1.5, 1.5);
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case SetupIcon::cross:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case SetupIcon::tick:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case SetupIcon::cloudUpload: {
        QPainterPath cloud;
        cloud.addEllipse(QRectF(3, 9, 9, 9));
        cloud.addEllipse(QRectF(7, 5, 10, 10));
        cloud.addEllipse(QRectF(12, 9, 9, 9));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawPath(cloud.simplified());
        QPen white(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(white);
        p.drawLine(QPointF(12, 17), QPointF(12, 10));
        p.drawPolyline(QPolygonF({QPointF(9, 13), QPointF(12, 10), QPointF(15, 13)}));
        break;
    }
    case SetupIcon::menu:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        break;
    case SetupIcon::refresh:
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 3.5), QPointF(16.5, 6.5), QPointF(13.5, 8)}));
        break;
    case SetupIcon::upload:
        p.drawLine(QPointF(12, 16), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    }
}

} // namespace

QPixmap setupIconPixmap(SetupIcon icon, const QColor& color, int size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    draw(painter, icon, color);
    return pixmap;
}

QIcon setupIcon(SetupIcon icon, const QColor& color, int size) {
    QIcon result;
    result.addPixmap(setupIconPixmap(icon, color, size), QIcon::Normal);
    result.addPixmap(setupIconPixmap(icon, color, size), QIcon::Disabled);
    return result;
}

} // namespace velmora
