/*
 * Lays out summary cards in a grid that fixes its own height from its width, and paints a rounded
 * progress bar. The grid recomputes on each resize but moves the cards only when the number of
 * columns changes. The bar paints a fill given at construction, which fillFor() can work out.
 */
#include "app/features/inventory_reports/widgets/dashboard_parts.h"

#include "app/styles/app_colors.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace velmora::inventory {

namespace {
constexpr int kSpacing = 12;
constexpr double kAspect = 1.4;
} // namespace

DashboardSummaryGrid::DashboardSummaryGrid(QList<QWidget*> cards, QWidget* parent)
    : QWidget(parent)
    , m_cards(std::move(cards))
    , m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("summaryGrid"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kSpacing);
    for (QWidget* card : m_cards) {
        card->setParent(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    arrange(width());
}

void DashboardSummaryGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// At width 400 there are two columns: a card is (400 - 12) / 2 = 194 wide and int(194 / 1.4) = 138
// high, and five cards need 3 rows, 3 * 138 + 2 * 12 = 438. Cards under 126 wide stay 90 high.
void DashboardSummaryGrid::arrange(int width) {
    const int columns = columnsFor(width);
    const int cardWidth = (width - kSpacing * (columns - 1)) / std::max(columns, 1);
    const int cardHeight = std::max(90, int(cardWidth / kAspect));
    for (QWidget* card : m_cards) {
        card->setFixedHeight(cardHeight);
    }
    const int rows = int((m_cards.size() + columns - 1) / columns);
    setFixedHeight(rows * cardHeight + (rows - 1) * kSpacing);
    // Heights follow the width every time, so they are set before this return.
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    for (QWidget* card : m_cards) {
        m_grid->removeWidget(card);
    }
    for (int i = 0; i < m_cards.size(); ++i) {
        m_grid->addWidget(m_cards[i], i / columns, i % columns);
    }
    // Going from four columns to two must reset the stretch of the last two, or they would still
    // claim width.
    for (int c = 0; c < 4; ++c) {
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
    updateGeometry();
}

double DashboardBar::fillFor(double value, double first, double second) {
    // The floor of 1 avoids dividing by zero: 30 against 120 and 60 gives 0.25, and 0 against 0
    // and 0 gives 0.
    const double scale = std::max({first, second, 1.0});
    return std::clamp(value / scale, 0.0, 1.0);
}

DashboardBar::DashboardBar(double fill, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_color(color) {
    setMinimumHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::chip);
    painter.drawRoundedRect(track, radius, radius);
    if (m_fill > 0) {
        QRectF filled = track;
        // Never narrower than the track is high, so the ends stay round: at 200 by 12 the track is
        // 10 high, and a fill of 0.01 is drawn 10 wide, not 2.
        filled.setWidth(std::max(track.height(), track.width() * m_fill));
        painter.setBrush(m_color);
        painter.drawRoundedRect(filled, radius, radius);
    }
}

} // namespace velmora::inventory
