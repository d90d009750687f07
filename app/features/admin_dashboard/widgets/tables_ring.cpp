/*
 * Paints a faint full circle, an accent arc over it for the share, and two lines of text in the
 * middle. setShare() stores the values and requests a repaint; the arc follows the ratio and the
 * text the percentage, and neither is derived from the other.
 */
#include "app/features/admin_dashboard/widgets/tables_ring.h"

#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora {

TablesRing::TablesRing(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tablesRing"));
    setFixedSize(120, 120);
}

void TablesRing::setShare(double ratio, int percent) {
    m_ratio = std::clamp(ratio, 0.0, 1.0);
    m_percent = percent;
    update();
}

void TablesRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int stroke = 12;
    // A pen is centred on its outline, so half the stroke (6) plus 2 spare is taken off each side:
    // 120 becomes 104.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2.0 + 2, stroke / 2.0 + 2,
                                                -stroke / 2.0 - 2, -stroke / 2.0 - 2);
    QPen track(QColor(255, 255, 255, 60), stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(track);
    painter.drawEllipse(ring);
    // A zero share is skipped because the round cap could leave a dot. Angles are in sixteenths of
    // a degree, negative for clockwise: 0.375 gives -2160.
    if (m_ratio > 0) {
        QPen arc(AppColors::accent, stroke, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Clockwise from the top.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(m_ratio * 360 * 16));
    }
    painter.setPen(Qt::white);
    painter.setFont(MyFont::bold(Qt::white, 24).font());
    const QRectF upper(0, height() / 2.0 - 24, width(), 30);
    painter.drawText(upper, Qt::AlignCenter, QStringLiteral("%1%").arg(m_percent));
    painter.setFont(MyFont::regular(12).font());
    painter.setPen(QColor(0xCF, 0xD8, 0xE3));
    const QRectF lower(0, height() / 2.0 + 6, width(), 18);
    painter.drawText(lower, Qt::AlignCenter, QStringLiteral("in use"));
}

} // namespace velmora
