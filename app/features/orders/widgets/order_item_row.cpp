/*
 * Makes an order line tappable and gives it a background and, in the kitchen, a pending badge. The
 * constructor settles the look once from the options, and no method changes it later, so a new
 * selection or served state needs a new row. A left release inside the row queues tap(), which
 * hands the row's key to the selection controller. The badge factory is shared by all rows and
 * must be installed before the rows that are to use it.
 */
#include "app/features/orders/widgets/order_item_row.h"

#include "app/features/orders/controllers/table_item_selection_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace velmora {

namespace {

const QColor kSelectedBackground(0xE8, 0xF5, 0xE9);
const QColor kServedBackground(0xD4, 0xED, 0xD6);

OrderItemRow::PendingBadgeFactory& badgeFactory() {
    static OrderItemRow::PendingBadgeFactory factory;
    return factory;
}

// The button handles its own left clicks, so a tap on the badge runs onTap without also selecting
// the row.
QWidget* defaultPendingBadge(int count, std::function<void()> onTap, QWidget* parent) {
    auto* badge = new QPushButton(QString::number(count), parent);
    badge->setObjectName(QStringLiteral("crossTablePendingBadge"));
    badge->setCursor(Qt::PointingHandCursor);
    badge->setStyleSheet(
        QStringLiteral("QPushButton { background: #1A3A5C; color: white; "
                       "border-radius: 9px; padding: 1px 7px; font-size: 11px; }"));
    QObject::connect(badge, &QPushButton::clicked, badge, [onTap] {
        if (onTap) {
            onTap();
        }
    });
    return badge;
}

} // namespace

OrderItemRow::OrderItemRow(Options options, QWidget* parent)
    : QFrame(parent)
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("orderItemRow"));
    m_served = m_options.item.isServed();
    // While a selection runs, a waiting line gets a check box; a served one does so only with
    // allowServedSelection and otherwise keeps its tick.
    m_showCheckbox = m_options.selectionActive && (!m_served || m_options.allowServedSelection);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    layout->addWidget(buildOrderItemLine(m_options.item, m_options.rowStyle, m_showCheckbox,
                                         m_options.lineSelected, this),
                      1);

    // A missing count is read as 0 and fails the test, so the count can be dereferenced inside the
    // block.
    if (m_options.rowStyle == OrderItemRowStyle::kitchen && !m_served &&
        m_options.crossTablePendingCount.value_or(0) >= 1 && m_options.onCrossTablePendingTap) {
        const auto& factory = badgeFactory();
        m_pendingBadge = factory ? factory(*m_options.crossTablePendingCount,
                                           m_options.onCrossTablePendingTap, this)
                                 : defaultPendingBadge(*m_options.crossTablePendingCount,
                                                       m_options.onCrossTablePendingTap, this);
        layout->addWidget(m_pendingBadge, 0, Qt::AlignTop);
    }

    // Selected wins over served. With neither, the colour stays invalid, which paintEvent() takes
    // as no background.
    QColor background;
    if (m_options.selectionActive && m_options.lineSelected) {
        background = kSelectedBackground;
    } else if (m_served) {
        background = kServedBackground;
    }
    // Painted rather than styled: boards hold many rows, and style sheets are slow to apply.
    m_background = background;
    if (m_options.rowStyle == OrderItemRowStyle::kitchen) {
        setContentsMargins(0, 0, 0, 4);
    }
    // The same condition under which tap() goes on, so the hand cursor does not appear on a row
    // that ignores taps.
    if (!m_served || m_options.allowServedSelection) {
        setCursor(Qt::PointingHandCursor);
    }
}

TableItemKey OrderItemRow::key() const {
    return TableItemKey::forLine(m_options.docId, m_options.item);
}

// An empty factory brings back the plain pill; rows already built keep the badge they have.
void OrderItemRow::setPendingBadgeFactory(PendingBadgeFactory factory) {
    badgeFactory() = std::move(factory);
}

// Does nothing for a served line that may not be selected, or without a controller.
void OrderItemRow::tap() {
    if (m_served && !m_options.allowServedSelection) {
        return;
    }
    TableItemSelectionController* controller = m_options.selectionController;
    if (!controller) {
        return;
    }
    if (m_options.selectionActive) {
        controller->toggle(key());
    } else {
        controller->startSelection(key());
    }
}

void OrderItemRow::paintEvent(QPaintEvent* event) {
    if (m_background.isValid()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_background);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    QFrame::paintEvent(event);
}

// A release outside the row, after dragging away, does not count as a tap. The queued call has
// this row as its context, so it is dropped if the row is destroyed first.
void OrderItemRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        // The selection change may rebuild the card that owns this row, so it runs after the
        // event has been delivered.
        QTimer::singleShot(0, this, [this] { tap(); });
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace velmora
