/*
 * Lays out one order line from left to right: mark, quantity badge, then the name above the
 * remarks. buildOrderItemLine() reads the order line once and returns a widget that keeps no link
 * to it, so a changed line needs a newly built widget. The served flag decides the colours of
 * badge, name and remarks, and the style decides their sizes and the form of the badge. The mark
 * is a small painted widget with the same 18 pixel square for its three kinds.
 */
#include "app/features/orders/widgets/order_item_line.h"

#include "app/features/orders/widgets/portion_aware_name.h"
#include "app/styles/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kServedGreen(0x2E, 0x7D, 0x32);
const QColor kWaitingOrange(0xF5, 0x7C, 0x35);
const QColor kDarkText(0x21, 0x21, 0x21);
const QColor kRemarksRed(0xD3, 0x2F, 0x2F);
const QColor kBoxGrey(0x9E, 0x9E, 0x9E);

// The leading mark: a ticked or empty check box, or a small tick.
class LineMark : public QWidget {
public:
    enum class Kind { checkedBox, emptyBox, tick };
    LineMark(Kind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        // The empty slot in kitchen rows has this same size; if the two differ, the names shift
        // when check boxes appear.
        setFixedSize(18, 18);
        setObjectName(kind == Kind::checkedBox ? QStringLiteral("lineMarkChecked")
                      : kind == Kind::emptyBox ? QStringLiteral("lineMarkEmpty")
                                               : QStringLiteral("lineMarkTick"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Two pixels off each side leave a 14 by 14 box, with room for the 1.5 pixel outline
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        // The points are fractions of the rectangle, so the tick scales with it. In the 14 pixel
        // box at (2, 2) it runs from (4.8, 9.7) down to (7.88, 12.5) and up to (13.2, 6.2).
        auto drawTick = [&p](const QRectF& r, const QColor& color, qreal width) {
            p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF tick;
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
            // Drawn after the green box, which would otherwise cover it.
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

} // namespace

// The parts are children of the returned widget and go with it; without a parent the caller owns
// that widget. lineSelected matters only while showCheckbox is set.
QWidget* buildOrderItemLine(const OrderLine& item, OrderItemRowStyle style, bool showCheckbox,
                            bool lineSelected, QWidget* parent) {
    const bool served = item.isServed();
    const bool kitchen = style == OrderItemRowStyle::kitchen;
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The check box comes before the tick, so a served line that can be selected shows a box and
    // tells its state by colour alone. A waiting line on the dashboard gets no mark and no slot,
    // and its badge starts at the left edge.
    if (showCheckbox) {
        layout->addWidget(
            new LineMark(lineSelected ? LineMark::Kind::checkedBox : LineMark::Kind::emptyBox,
                         line),
            0, Qt::AlignTop);
    } else if (served) {
        layout->addWidget(new LineMark(LineMark::Kind::tick, line), 0, Qt::AlignTop);
    } else if (kitchen) {
        // The kitchen's rows keep the mark's place empty, so that the check boxes a selection
        // brings neither push the names aside nor wrap them onto another line: the row under
        // the pointer stays where it was for the next tap.
        auto* slot = new QWidget(line);
        slot->setObjectName(QStringLiteral("lineMarkSlot"));
        slot->setFixedSize(18, 18);
        layout->addWidget(slot, 0, Qt::AlignTop);
    }

    const QColor badgeColor = served ? kServedGreen : kWaitingOrange;
    const qint64 qty = item.quantity();
    auto* badge = new QLabel(kitchen ? QString::number(qty) + u'x'
                                     : QStringLiteral("\u00D7") + QString::number(qty),
                             line);
    badge->setObjectName(QStringLiteral("quantityBadge"));
    MyFont::bold(badgeColor, kitchen ? 14 : 13).applyTo(badge);
    if (kitchen) {
        badge->setStyleSheet(QStringLiteral("QLabel#quantityBadge { border: 1.5px solid %1; "
                                            "border-radius: 4px; padding: 0px 4px; }")
                                 .arg(badgeColor.name()));
    }
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* text = new QWidget(line);
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    const QString name = item.name();
    // The result is a single label or a box of several words, depending on the name, so it is
    // handled as a plain QWidget.
    QWidget* nameWidget = buildPortionAwareName(
        name, MyFont::semiBold(served ? kServedGreen : kDarkText, kitchen ? 15 : 14), text);
    nameWidget->setObjectName(QStringLiteral("itemName"));
    textLayout->addWidget(nameWidget);
    const QString remarks = item.remarks();
    // Empty remarks add no label, which would leave a blank row under the name.
    if (!remarks.isEmpty()) {
        auto* remarksLabel = new QLabel(QStringLiteral("* ") + remarks, text);
        remarksLabel->setObjectName(QStringLiteral("itemRemarks"));
        remarksLabel->setTextFormat(Qt::PlainText);
        remarksLabel->setWordWrap(true);
        MyFont::regular(12, served ? kServedGreen : kRemarksRed).applyTo(remarksLabel);
        // Italic is added to the font the label already has, after applyTo(), so that the size set
        // there is kept.
        QFont font = remarksLabel->font();
        font.setItalic(true);
        remarksLabel->setFont(font);
        textLayout->addWidget(remarksLabel);
    }
    // The text takes all the width that mark and badge leave, which gives long names and remarks
    // room before they wrap.
    layout->addWidget(text, 1);
    return line;
}

} // namespace velmora
