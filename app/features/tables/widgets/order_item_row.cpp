/*
 * Draws one order line as a row and passes taps on it to the selection controller. The constructor
 * derives the served and check box states from its options, lets TableItemServed::buildItemLine
 * make the mark, quantity and text, then adds the kitchen badge, background and cursor. Nothing
 * here redraws a finished row, so a new selection state shows only once the owner builds a new
 * row. The pending badge factory is shared by all rows and read while a row is being built, so it
 * must be installed before the rows that should use it.
 */
#include "app/features/tables/widgets/order_item_row.h"

#include "app/features/tables/controllers/table_item_selection_controller.h"
#include "app/features/tables/services/table_item_served.h"
#include "app/features/tables/utils/line_values.h"
#include "app/features/tables/widgets/portion_aware_name.h"
#include "app/styles/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

using docstore::Map;
using docstore::Value;

namespace {

const QColor kServedGreen(0x2E, 0x7D, 0x32);
const QColor kWaitingOrange(0xF5, 0x7C, 0x35);
const QColor kDarkText(0x21, 0x21, 0x21);
const QColor kRemarksRed(0xD3, 0x2F, 0x2F);
const QColor kBoxGrey(0x9E, 0x9E, 0x9E);
const QColor kSelectedBackground(0xE8, 0xF5, 0xE9);
const QColor kServedBackground(0xD4, 0xED, 0xD6);

// The function-local static is created on first use, so installing a factory doesn't depend on the
// initialisation order of other files. It starts empty, which tests as false and selects the plain
// pill.
OrderItemRow::PendingBadgeFactory& badgeFactory() {
    static OrderItemRow::PendingBadgeFactory factory;
    return factory;
}

// The leading mark: a ticked or empty check box, or a small tick.
class LineMark : public QWidget {
public:
    enum class Kind { checkedBox, emptyBox, tick };
    LineMark(Kind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        setFixedSize(18, 18);
        setObjectName(kind == Kind::checkedBox ? QStringLiteral("lineMarkChecked")
                      : kind == Kind::emptyBox ? QStringLiteral("lineMarkEmpty")
                                               : QStringLiteral("lineMarkTick"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 turns the 18 by 18 widget into a 14 by 14 box and leaves room for the
        // pen, which paints on both sides of the outline.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        auto drawTick = [&p](const QRectF& r, const QColor& color, qreal width) {
            p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF tick;
            // The points are fractions of the box, so the tick scales with it. For the box from
            // (2, 2) to (16, 16) they are (4.8, 9.7), (7.88, 12.5) and (13.2, 6.2).
            tick << QPointF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.55)
                 << QPointF(r.left() + r.width() * 0.42, r.top() + r.height() * 0.75)
                 << QPointF(r.left() + r.width() * 0.8, r.top() + r.height() * 0.3);
            p.drawPolyline(tick);
        };
        switch (m_kind) {
        case Kind::checkedBox:
            p.setPen(Qt::NoPen);
            p.setBrush(kServedGreen);
            p.drawRoundedRect(box, 3, 3);
            drawTick(box, Qt::white, 2);
            break;
        case Kind::emptyBox:
            p.setPen(QPen(kBoxGrey, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 3, 3);
            break;
        case Kind::tick:
            drawTick(box, kServedGreen, 2);
            break;
        }
    }

private:
    Kind m_kind;
};

// The button handles left clicks itself, so a click on the badge runs onTap and doesn't also
// toggle the row beneath it.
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

// Builds the content shared by both styles as a child of parent; the caller still has to place it
// in a layout. It reads the served state from the item again, so the colours depend on the item
// and not on the row.
QWidget* TableItemServed::buildItemLine(const Map& item, OrderItemRowStyle style, bool showCheckbox,
                                        bool lineSelected, QWidget* parent) {
    const bool served = isServed(item);
    const bool kitchen = style == OrderItemRowStyle::kitchen;
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The check box takes the place of the tick. A served line that can be selected is then
    // recognised by its green quantity and name alone.
    if (showCheckbox) {
        layout->addWidget(
            new LineMark(lineSelected ? LineMark::Kind::checkedBox : LineMark::Kind::emptyBox,
                         line),
            0, Qt::AlignTop);
    } else if (served) {
        layout->addWidget(new LineMark(LineMark::Kind::tick, line), 0, Qt::AlignTop);
    }

    const QColor badgeColor = served ? kServedGreen : kWaitingOrange;
    const qint64 qty = OrderItemRow::displayQuantity(item);
    // A quantity of 3 reads "3x" in the kitchen and has the multiplication sign in front on the
    // dashboard.
    auto* badge = new QLabel(kitchen ? QString::number(qty) + u'x'
                                     : QStringLiteral("\u00D7") + QString::number(qty),
                             line);
    badge->setObjectName(QStringLiteral("quantityBadge"));
    MyFont::bold(badgeColor, kitchen ? 14 : 13).applyTo(badge);
    if (kitchen) {
        // The selector names the badge, so the border stays on this label.
        badge->setStyleSheet(QStringLiteral("QLabel#quantityBadge { border: 1.5px solid %1; "
                                            "border-radius: 4px; padding: 0px 4px; }")
                                 .arg(badgeColor.name()));
    }
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* text = new QWidget(line);
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    const QString name = tables_detail::valueText(item.value(QStringLiteral("name")));
    QWidget* nameWidget = buildPortionAwareName(
        name, MyFont::semiBold(served ? kServedGreen : kDarkText, kitchen ? 15 : 14), text);
    nameWidget->setObjectName(QStringLiteral("itemName"));
    textLayout->addWidget(nameWidget);
    const QString remarks = tables_detail::valueText(item.value(QStringLiteral("remarks")));
    if (!remarks.isEmpty()) {
        auto* remarksLabel = new QLabel(QStringLiteral("* ") + remarks, text);
        remarksLabel->setObjectName(QStringLiteral("itemRemarks"));
        // QLabel otherwise guesses the format, and remarks that look like markup would be rendered
        // as rich text instead of shown as typed.
        remarksLabel->setTextFormat(Qt::PlainText);
        remarksLabel->setWordWrap(true);
        MyFont::regular(12, served ? kServedGreen : kRemarksRed).applyTo(remarksLabel);
        // font() gives a copy, so the italics reach the label only through setFont.
        QFont font = remarksLabel->font();
        font.setItalic(true);
        remarksLabel->setFont(font);
        textLayout->addWidget(remarksLabel);
    }
    layout->addWidget(text, 1);
    return line;
}

OrderItemRow::OrderItemRow(Options options, QWidget* parent)
    : QFrame(parent)
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("orderItemRow"));
    m_served = TableItemServed::isServed(m_options.item);
    // A served line gets a box only where served lines may be selected. While a card selects with
    // allowServedSelection false, its served rows keep their tick and its other rows show a box.
    m_showCheckbox = m_options.selectionActive && (!m_served || m_options.allowServedSelection);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    layout->addWidget(TableItemServed::buildItemLine(m_options.item, m_options.rowStyle,
                                                     m_showCheckbox, m_options.lineSelected, this),
                      1);

    // The badge needs a kitchen row that isn't served, a count of at least 1 and an action to run.
    // A missing count is read as 0 and fails the test, so the count can be dereferenced below.
    if (m_options.rowStyle == OrderItemRowStyle::kitchen && !m_served &&
        m_options.crossTablePendingCount.value_or(0) >= 1 && m_options.onCrossTablePendingTap) {
        const auto& factory = badgeFactory();
        m_pendingBadge = factory ? factory(*m_options.crossTablePendingCount,
                                           m_options.onCrossTablePendingTap, this)
                                 : defaultPendingBadge(*m_options.crossTablePendingCount,
                                                       m_options.onCrossTablePendingTap, this);
        layout->addWidget(m_pendingBadge, 0, Qt::AlignTop);
    }

    // A default QColor is invalid, which stands for no background. Selection is tested first, so a
    // selected served line shows the selected colour.
    QColor background;
    if (m_options.selectionActive && m_options.lineSelected) {
        background = kSelectedBackground;
    } else if (m_served) {
        background = kServedBackground;
    }
    if (background.isValid()) {
        setStyleSheet(QStringLiteral("QFrame#orderItemRow { background: %1; border-radius: 6px; }")
                          .arg(background.name()));
    }
    if (m_options.rowStyle == OrderItemRowStyle::kitchen) {
        // This margin lies outside the layout's own, so the content has 4 + 4 = 8 pixels beneath
        // it in the kitchen.
        setContentsMargins(0, 0, 0, 4);
    }
    // The hand cursor follows the same condition as the first check in tap(), so it appears only
    // on rows that tap() doesn't turn away as served.
    if (!m_served || m_options.allowServedSelection) {
        setCursor(Qt::PointingHandCursor);
    }
}

TableItemKey OrderItemRow::key() const {
    return TableItemKey(m_options.docId, m_options.groupIndex, m_options.itemIndexInGroup,
                        tables_detail::valueText(m_options.item.value(QStringLiteral("name"))),
                        tables_detail::valueText(m_options.item.value(QStringLiteral("itemId"))));
}

// Integers pass through as they are, including 0 and negative values. Other values are trimmed as
// text before parsing, so " 4 " gives 4 while "two" gives 1.
qint64 OrderItemRow::displayQuantity(const Map& item) {
    const Value qty = item.value(QStringLiteral("qty"));
    if (qty.isNull()) {
        return 1;
    }
    if (qty.isInt()) {
        return qty.toInt();
    }
    bool ok = false;
    const qint64 parsed = tables_detail::valueText(qty).trimmed().toLongLong(&ok);
    return ok ? parsed : 1;
}

void OrderItemRow::setPendingBadgeFactory(PendingBadgeFactory factory) {
    badgeFactory() = std::move(factory);
}

// Whether the tap starts a selection or toggles within one depends on selectionActive as it was
// when the row was built, not on the controller's present state. Without a controller the tap does
// nothing.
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

void OrderItemRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row doesn't count as a tap, so a press can be cancelled by moving off
    // the row. Other buttons go on to the base class.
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
