/*
 * Draws one order on the kitchen board, a single round or a table with its rounds, and turns
 * presses on it into callbacks. build() stacks the header, a time strip where one applies, and
 * either the line area or a delivery-platform screenshot body. setState() then patches the card
 * through updateInPlace() while structureKey() is unchanged, and otherwise tears it down and
 * builds again. rowFor() describes each line as a RowSlot, so old and new can be compared before a
 * widget is touched. m_rows, m_times and m_roundAnchors hold plain pointers into the widget tree
 * and must change together with it.
 */
#include "app/features/kitchen/widgets/kitchen_order_card.h"

#include "app/core/utils/order_name_utils.h"
#include "app/features/kitchen/utils/kitchen_theme.h"
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"
#include "app/features/orders/controllers/table_item_selection_controller.h"
#include "app/features/orders/widgets/order_item_row.h"
#include "app/features/orders/widgets/table_item_selection_action_bar.h"
#include "app/features/zomato/bindings/zomato_screens.h"
#include "app/records/zomato_order_utils.h"
#include "app/styles/app_fonts.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/layout_items.h"

#include <QApplication>
#include <QDateTime>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Rendered once per file, size and tint: a card's header is built again on every change it shows.
QPixmap svgPixmap(const QString& file, const QSize& size, const QColor& tint = {}) {
    static QHash<QString, QPixmap> rendered;
    // The key holds all that affects the picture. Without a tint its last part is empty, so the
    // untinted picture has an entry of its own.
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(file)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(tint.isValid() ? tint.name(QColor::HexArgb) : QString());
    if (const auto found = rendered.constFind(key); found != rendered.cend()) {
        return *found;
    }
    // A file that can't be opened gives empty data, which the renderer rejects. The result is a
    // transparent pixmap of the right size, and it is cached like any other.
    QFile source(bundledAssetsDir() + QStringLiteral("/images/") + file);
    QByteArray svg = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    if (tint.isValid()) {
        // Tinting is a text replacement, so it reaches only the parts of a drawing whose colour is
        // spelled "#000000".
        svg.replace("#000000", tint.name().toLatin1());
    }
    // Drawn at twice the size for sharp output on dense screens: 18 by 18 becomes 36 by 36 pixels,
    // and the ratio set after painting makes it take up 18 by 18 in a layout again.
    const qreal ratio = 2.0;
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    rendered.insert(key, pixmap);
    return pixmap;
}

// A plain panel that paints its own background (cheaper than a style sheet per widget, which
// every redraw of a card would match again).
class PaintedPanel : public QFrame {
public:
    // An invalid fill means no background at all, a radius of 0 means square corners, and topOnly
    // rounds just the upper two.
    PaintedPanel(QColor fill, int radius, bool topOnly, QWidget* parent)
        : QFrame(parent)
        , m_fill(std::move(fill))
        , m_radius(radius)
        , m_topOnly(topOnly) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Rows without a tint rely on this: nothing is painted and the card's own fill shows
        // through.
        if (!m_fill.isValid()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const QRectF area = rect();
        if (m_radius <= 0) {
            painter.drawRect(area);
        } else if (m_topOnly) {
            // The shape is made taller than the panel by one radius, and the clip cuts that part
            // off. With radius 11 and a height of 40 it is 51 high, so its lower corners begin to
            // curve at 40 and the visible bottom edge stays square.
            QPainterPath path;
            path.addRoundedRect(area.adjusted(0, 0, 0, m_radius), m_radius, m_radius);
            painter.setClipRect(area);
            painter.drawPath(path);
        } else {
            painter.drawRoundedRect(area, m_radius, m_radius);
        }
    }

private:
    QColor m_fill;
    int m_radius;
    bool m_topOnly;
};

// Takes the present from the shared Clock and not from the system, so the texts follow whatever
// clock is installed there.
QString relativeTime(qint64 atMs) {
    return kitchen_board::formatRelativeTime(QDateTime::fromMSecsSinceEpoch(atMs),
                                             Clock::instance().now());
}

} // namespace

// As in the accessors below, the round wins when it is set, then the table, then an empty value. A
// round card is thus known by its group and a table card by its document.
QString KitchenCardState::key() const {
    return round ? round->groupKey : (table ? table->docId : QString());
}

QString KitchenCardState::docId() const {
    return round ? round->docId : (table ? table->docId : QString());
}

QString KitchenCardState::name() const {
    return round ? round->name : (table ? table->name : QString());
}

bool KitchenCardState::isPaid() const {
    return round ? round->isPaid : (table && table->isPaid);
}

bool KitchenCardState::priority() const {
    return round ? round->kitchenPriority : (table && table->kitchenPriority);
}

// For a table, one delivery-platform round is enough. The name decides only when no round says so,
// which covers a table without rounds.
bool KitchenCardState::isZomato() const {
    if (round) {
        return round->isZomato();
    }
    if (!table) {
        return false;
    }
    for (const TableGroup& r : table->rounds) {
        if (r.isZomato()) {
            return true;
        }
    }
    return ZomatoOrderUtils::isZomatoOrderName(table->name);
}

// The counts are compared apart from the rest because setPendingCounts() can apply a change of
// them alone, without a new state.
bool KitchenCardState::sameDrawing(const KitchenCardState& other) const {
    return pendingCounts == other.pendingCounts && sameDrawingButPendingCounts(other);
}

// Compares what the card shows, not whole records. The blink colour matters only while the card
// blinks. The tests that both sides have, or both lack, a round and a table also guard the
// dereferences of the other state further down.
bool KitchenCardState::sameDrawingButPendingCounts(const KitchenCardState& other) const {
    if (key() != other.key() || name() != other.name() || serial != other.serial ||
        firstUnpaid != other.firstUnpaid || compact != other.compact ||
        servedTab != other.servedTab || voice != other.voice || admin != other.admin ||
        canMarkDelivered != other.canMarkDelivered || preparationView != other.preparationView ||
        blinking != other.blinking || (blinking && blinkColor != other.blinkColor) ||
        bool(round) != bool(other.round) || bool(table) != bool(other.table) ||
        highlights != other.highlights || delayedKeys != other.delayedKeys ||
        delayedBlinkingKeys != other.delayedBlinkingKeys) {
        return false;
    }
    // The signature stands in for the lines, which are not compared one by one here; a field that
    // must cause a redraw has to be part of the signature or be listed in this test.
    auto sameRound = [](const TableGroup& a, const TableGroup& b) {
        return a.groupKey == b.groupKey && a.signature == b.signature &&
               a.items.size() == b.items.size() && a.screenshotUrl == b.screenshotUrl &&
               a.zomatoStatus == b.zomatoStatus && a.isPaid == b.isPaid &&
               a.kitchenPriority == b.kitchenPriority;
    };
    if (round) {
        return sameRound(*round, *other.round);
    }
    if (table) {
        // Given both end iterators, std::equal also returns false when the number of rounds
        // differs.
        return std::equal(table->rounds.cbegin(), table->rounds.cend(),
                          other.table->rounds.cbegin(), other.table->rounds.cend(), sameRound);
    }
    return true;
}

KitchenOrderCard::KitchenOrderCard(KitchenCardState state, KitchenCardActions actions,
                                   QWidget* parent)
    : QFrame(parent)
    , m_state(std::move(state))
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("kitchenOrderCard"));
    setProperty("cardKey", m_state.key());
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // The press has become a long press, so its release no longer needs watching.
        qApp->removeEventFilter(this);
        priorityGesture();
    });
    build();
    if (m_actions.selection) {
        // A change in this order's selection rebuilds the line area alone; the header and the time
        // strip keep their widgets. On a card that shows the screenshot body there is no line area
        // and the call returns at once.
        m_selectionSubscription =
            m_actions.selection->listenableFor(m_state.docId()).listen([this] { buildLineArea(); });
    }
}

KitchenOrderCard::~KitchenOrderCard() = default;

bool KitchenOrderCard::RowSlot::sameDrawing(const RowSlot& other) const {
    return sameDrawingBut(other) && pendingCount == other.pendingCount;
}

// Leaves out id and roundKey, since updateRoundRows() compares only slots it has already paired by
// id within one round. The pending count is left out too, because a badge can take a new number
// without a new row.
bool KitchenOrderCard::RowSlot::sameDrawingBut(const RowSlot& other) const {
    return line == other.line && docId == other.docId && tint == other.tint &&
           selecting == other.selecting && selected == other.selected;
}

// Returns false when the row has no badge to change, which tells the caller that the row must be
// built again.
bool KitchenOrderCard::setPendingCount(QWidget* holder, int count) {
    auto* badge = holder ? holder->findChild<KitchenCrossTablePendingBadge*>() : nullptr;
    if (!badge) {
        return false;
    }
    badge->setCount(count);
    return true;
}

// Sums up what updateInPlace() can't patch: the kind of card, its mode flags, and the rounds with
// their order, emptiness and delay. A compact round card with group K1, lines, and no other flag
// gives "r1000#K1|0|0". Lines that change within a round leave the key alone as long as the round
// doesn't become empty or stop being so. Something new that is drawn only by build() or
// buildLineArea() needs a place here.
QString KitchenOrderCard::structureKey() const {
    QString text;
    text.reserve(128);
    auto flag = [&text](bool on) { text += on ? u'1' : u'0'; };
    text += m_state.round ? u'r' : u't';
    flag(m_state.compact);
    flag(m_state.servedTab);
    flag(m_state.admin);
    flag(m_actions.selection && m_actions.selection->isSelectionModeFor(m_state.docId()));
    auto addRound = [&](const TableGroup& r) {
        text += u'#' + r.groupKey + u'|' + QString::number(r.items.isEmpty()) + u'|';
        flag(m_state.delayedKeys.contains(r.groupKey));
    };
    if (m_state.round) {
        addRound(*m_state.round);
    } else if (m_state.table) {
        for (const TableGroup& r : m_state.table->rounds) {
            addRound(r);
        }
    }
    return text;
}

// Must cover each input of buildHeader() and of the header colour except the serial, or a patched
// card would keep an outdated header. A round card named "Table 4" that has lines and no flag set
// gives "Table 4|" and nine zeros, the ninth being the round's emptiness.
QString KitchenOrderCard::headerKey() const {
    // The serial number is set in place.
    QString text = m_state.name() + u'|';
    auto flag = [&text](bool on) { text += on ? u'1' : u'0'; };
    for (bool on : {m_state.compact, m_state.isZomato(), m_state.isPaid(), m_state.priority(),
                    m_state.anyDelayed(), m_state.canMarkDelivered, bool(m_actions.onServeOrder),
                    m_state.voice && bool(m_actions.onSpeak)}) {
        flag(on);
    }
    if (m_state.round) {
        flag(m_state.round->items.isEmpty());
    }
    return text;
}

void KitchenOrderCard::setState(KitchenCardState state, KitchenCardActions actions) {
    m_state = std::move(state);
    m_actions = std::move(actions);
    // A delivery-platform card (its body, status and screenshot) is simply built anew.
    if (layout() && !m_state.isZomato() && structureKey() == m_structureKey) {
        updateInPlace();
        return;
    }
    // These point at widgets that are about to be deleted, so they are emptied first.
    m_times.clear();
    m_rows.clear();
    m_header = nullptr;
    m_serial = nullptr;
    m_lineArea = nullptr;
    // Deleting a layout leaves its widgets alive, so they are deleted separately below. The old
    // layout has to go before build(), because a widget accepts a new layout only when it has
    // none.
    delete layout();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_sizeHint = QSize();
    build();
    updateGeometry();
}

// Expects a card without a layout or children: either a new one or one that setState() has just
// cleared. Both keys are stored here as the basis for later comparisons.
void KitchenOrderCard::build() {
    const bool delayed = m_state.anyDelayed();
    const QColor header =
        KitchenTheme::headerForOrderTable(m_state.name(), m_state.isZomato(), delayed);
    m_structureKey = structureKey();
    m_headerKey = headerKey();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    m_header = buildHeader(header);
    layout->addWidget(m_header);

    // The delivery-platform body stands in for the lines when the order has a screenshot.
    const TableGroup* zomatoRound = nullptr;
    if (m_state.round && m_state.round->isZomato() && !m_state.round->screenshotUrl.isEmpty()) {
        zomatoRound = &*m_state.round;
    } else if (m_state.table && m_state.isZomato()) {
        // Takes the first delivery-platform round, or the first round of all when only the table's
        // name marks the order as one.
        const TableGroup* chosen = &m_state.table->rounds.first();
        for (const TableGroup& r : m_state.table->rounds) {
            if (r.isZomato()) {
                chosen = &r;
                break;
            }
        }
        if (!chosen->screenshotUrl.isEmpty()) {
            zomatoRound = chosen;
        }
    }
    // A table card drawn as lines gets no strip here, because buildLineArea() puts a time above
    // each of its rounds.
    if (m_state.round || zomatoRound) {
        const TableGroup& timed = zomatoRound ? *zomatoRound : *m_state.round;
        layout->addWidget(
            buildTimeBar(timed.createdAtMs, m_state.delayedKeys.contains(timed.groupKey)));
    }
    if (zomatoRound) {
        layout->addWidget(buildZomatoBody(*zomatoRound));
    } else {
        m_lineArea = new QWidget(this);
        m_lineArea->setObjectName(QStringLiteral("kitchenLineArea"));
        layout->addWidget(m_lineArea);
        buildLineArea();
    }
    applyFrame(header);
}

// Sets border, fill, margins and shadows without replacing a widget, so it can run on each update.
// Priority outranks first unpaid: its colour wins when both apply, and the width is the same for
// both. It needs the card's layout to exist.
void KitchenOrderCard::applyFrame(const QColor& header) {
    const int radius = m_state.compact ? 8 : 12;
    double width = m_state.compact ? 1.5 : 1;
    QColor borderColor(0xEE, 0xEE, 0xEE);
    borderColor.setAlphaF(0.85);
    const bool highlight = m_state.priority() || m_state.firstUnpaid;
    if (m_state.priority()) {
        borderColor = KitchenTheme::priority;
        width = m_state.compact ? 2 : 2.5;
    } else if (m_state.firstUnpaid) {
        borderColor = header;
        width = m_state.compact ? 2 : 2.5;
    }
    m_fill = m_state.blinking ? m_state.blinkColor : QColor(Qt::white);
    m_border = borderColor;
    m_borderWidth = width;
    m_radius = radius;
    // The header and the rows stand inside the border.
    const int inset = static_cast<int>(std::ceil(width));
    layout()->setContentsMargins(inset, inset, inset, 8);
    update();
    // The shadows are painted by the panel that holds the card, behind it.
    QList<KitchenCardShadow> shadows = kitchen_card_shadows::forCard(
        m_state.priority() ? KitchenTheme::priority : header, highlight, m_state.compact);
    if (shadows != m_shadows) {
        // Called on both sides of the assignment because the reach comes from m_shadows: the first
        // call clears what the old shadows covered, the second paints the area of the new ones.
        updateShadowArea(geometry());
        m_shadows = std::move(shadows);
        updateShadowArea(geometry());
    }
}

// Shadows fall outside the card, where its own update() has no effect, so the parent is asked to
// repaint. With a reach of 10, a card at (20, 20) of 100 by 50 refreshes the area at (10, 10) of
// 120 by 70. Without a parent or shadows nothing happens.
void KitchenOrderCard::updateShadowArea(const QRect& area) {
    if (QWidget* panel = parentWidget(); panel && !m_shadows.isEmpty()) {
        const int reach = kitchen_card_shadows::reach(m_shadows);
        panel->update(area.adjusted(-reach, -reach, reach, reach));
    }
}

void KitchenOrderCard::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    // The place the card has left needs a repaint as well, or its shadow would stay behind there.
    updateShadowArea(QRect(event->oldPos(), size()));
    updateShadowArea(geometry());
}

void KitchenOrderCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A card that shrinks uncovers part of its old shadow area, so the old size is refreshed along
    // with the new one.
    updateShadowArea(QRect(pos(), event->oldSize()));
    updateShadowArea(geometry());
}

// Builds a header from the current state but doesn't put it in a layout; build() and
// updateInPlace() place it. As a side effect it sets m_serial when it makes a serial label.
QWidget* KitchenOrderCard::buildHeader(const QColor& color) {
    const int radius = m_state.compact ? 7 : 11;
    auto* header = new PaintedPanel(color, radius, true, this);
    header->setObjectName(QStringLiteral("kitchenCardHeader"));
    const QColor title = KitchenTheme::headerTitleColor(color);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(m_state.compact ? 8 : 12, 8, 8, 8);
    row->setSpacing(6);
    const QString name = m_state.name();
    if (!m_state.isZomato()) {
        auto* kind = new QLabel(header);
        kind->setObjectName(QStringLiteral("kitchenKindIcon"));
        kind->setPixmap(svgPixmap(isTakeAwayOrderName(name) ? QStringLiteral("packing.svg")
                                                            : QStringLiteral("tables.svg"),
                                  QSize(18, 18), title));
        row->addWidget(kind);
    }
    // One line, cut with an ellipsis at the width the header leaves it.
    auto* nameLabel = new ui::ElidedLabel(header);
    nameLabel->setObjectName(QStringLiteral("kitchenCardName"));
    nameLabel->setTextFormat(Qt::PlainText);
    MyFont::bold(title, m_state.compact ? 14 : 16).applyTo(nameLabel);
    // Ignored keeps a long name from widening the card: the label asks for no width of its own and
    // takes what the stretch leaves it.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLabel->setFullText(name);
    // The same four conditions as in tapHeaderName(). The property is how mouseReleaseEvent()
    // later recognises the name as something to tap.
    if (m_state.isPaid() && m_state.isZomato() && m_state.canMarkDelivered &&
        m_actions.onServeOrder) {
        nameLabel->setCursor(Qt::PointingHandCursor);
        nameLabel->setProperty("serveTarget", true);
    }
    row->addWidget(nameLabel, 1);
    if (m_state.priority()) {
        auto* ribbon = new QLabel(header);
        ribbon->setObjectName(QStringLiteral("kitchenPriorityRibbon"));
        ribbon->setPixmap(svgPixmap(m_state.isZomato() ? QStringLiteral("priority_icon_white.svg")
                                                       : QStringLiteral("priority_icon.svg"),
                                    m_state.compact ? QSize(36, 18) : QSize(44, 22)));
        row->addWidget(ribbon);
    }
    QList<OrderLine> spoken;
    if (m_state.round) {
        spoken = m_state.round->items;
    } else {
        for (const TableGroup& r : m_state.table->rounds) {
            spoken.append(r.items);
        }
    }
    // A round card without lines gets no button. A table card gets one regardless, and tapping it
    // while no round has lines does nothing.
    const bool speak = m_state.voice && m_actions.onSpeak && (m_state.table || !spoken.isEmpty());
    if (speak) {
        auto* button = new QToolButton(header);
        button->setObjectName(QStringLiteral("kitchenSpeakButton"));
        button->setToolTip(QStringLiteral("Speak order"));
        button->setText(QStringLiteral("\U0001F50A"));
        button->setAutoRaise(true);
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: none; }").arg(title.name()));
        // The lines are read when tapped: rows change in place without a new header.
        connect(button, &QToolButton::clicked, this, [this] {
            QList<OrderLine> lines;
            if (m_state.round) {
                lines = m_state.round->items;
            } else if (m_state.table) {
                for (const TableGroup& r : m_state.table->rounds) {
                    lines.append(r.items);
                }
            }
            if (!lines.isEmpty() && m_actions.onSpeak) {
                m_actions.onSpeak(lines);
            }
        });
        row->addWidget(button);
    }
    // The ribbon and the serial number exclude each other, so m_serial stays unset on a priority
    // card.
    if (!m_state.priority()) {
        auto* serial = new QLabel(QString::number(m_state.serial), header);
        serial->setObjectName(QStringLiteral("kitchenSerial"));
        serial->setAlignment(Qt::AlignCenter);
        const int size = m_state.compact ? 20 : 24;
        serial->setFixedSize(size, size);
        MyFont::bold(Qt::black, m_state.compact ? 11 : 12).applyTo(serial);
        // setStyleSheet() replaces the whole sheet, so the label's existing one is put in front.
        // Half the size as radius makes the badge a circle: 24 gives 12, and 20 gives 10.
        serial->setStyleSheet(
            serial->styleSheet() +
            QStringLiteral("QLabel { background: white; border-radius: %1px; }").arg(size / 2));
        row->addWidget(serial);
        m_serial = serial;
    }
    if (m_state.isPaid()) {
        auto* paid = new QLabel(QStringLiteral("PAID"), header);
        paid->setObjectName(QStringLiteral("kitchenPaidTag"));
        MyFont::bold(Qt::white, 11).applyTo(paid);
        paid->setStyleSheet(paid->styleSheet() +
                            QStringLiteral("QLabel { background: %1; border-radius: 6px; "
                                           "padding: 2px 6px; }")
                                .arg(KitchenTheme::paidTag.name()));
        row->addWidget(paid);
    }
    return header;
}

QWidget* KitchenOrderCard::buildTimeBar(qint64 atMs, bool delayed) {
    auto* bar = new PaintedPanel(delayed ? KitchenTheme::delayedTimeBar : KitchenTheme::timeBar, 0,
                                 false, this);
    bar->setObjectName(QStringLiteral("kitchenTimeBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(6);
    auto* clock = new QLabel(bar);
    clock->setPixmap(AppStyle::iconPixmap(
        AppIcon::schedule, delayed ? KitchenTheme::delayedHeader : KitchenTheme::timeBarClock, 14));
    row->addWidget(clock);
    auto* time = new QLabel(relativeTime(atMs), bar);
    time->setObjectName(QStringLiteral("kitchenRelativeTime"));
    MyFont::semiBold(delayed ? KitchenTheme::delayedText : KitchenTheme::timeBarText, 12)
        .applyTo(time);
    // Registering the label is what lets refreshTimes() keep its text current.
    m_times.append({time, atMs});
    row->addWidget(time, 1);
    if (delayed) {
        auto* word = new QLabel(QStringLiteral("DELAYED"), bar);
        word->setObjectName(QStringLiteral("kitchenDelayed"));
        MyFont::bold(KitchenTheme::delayedText, 11).applyTo(word);
        row->addWidget(word);
    }
    return bar;
}

QWidget* KitchenOrderCard::buildZomatoBody(const TableGroup& round) {
    // The dashboard's body: the badges, the screenshot (loaded once and cached) and its viewer.
    return zomato_screens::createOrderCardBody(
        round.screenshotUrl,
        round.zomatoStatus.isEmpty() ? QStringLiteral("Pending") : round.zomatoStatus,
        m_state.compact, this);
}

// Replaces everything inside the line area, on the first build and again whenever the selection
// changes. Rows, round times and anchors are all made anew here, so pointers to the old ones must
// not be kept across this call.
void KitchenOrderCard::buildLineArea() {
    if (!m_lineArea) {
        return;
    }
    // The cached size belongs to the old rows; updateGeometry() makes the board ask again.
    m_sizeHint = QSize();
    updateGeometry();
    // The times of the line area are rebuilt with it; the time strip's stays.
    m_times.removeIf([this](const std::pair<QLabel*, qint64>& entry) {
        return m_lineArea->isAncestorOf(entry.first);
    });
    m_rows.clear();
    m_roundAnchors.clear();
    delete m_lineArea->layout();
    qDeleteAll(m_lineArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* column = new QVBoxLayout(m_lineArea);
    column->setContentsMargins(m_state.compact ? 6 : 10, 6, m_state.compact ? 6 : 10, 0);
    column->setSpacing(2);
    if (m_state.round) {
        // One anchor per round, in card order. A null anchor says that the round's rows start at
        // the very top of the layout.
        m_roundAnchors.append(nullptr);
        addRoundRows(column, *m_state.round);
    } else {
        bool first = true;
        for (const TableGroup& round : m_state.table->rounds) {
            if (!first) {
                auto* divider = new QFrame(m_lineArea);
                divider->setObjectName(QStringLiteral("kitchenRoundDivider"));
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("QFrame { border-top: 1px dotted %1; }")
                                           .arg(KitchenTheme::roundDivider.name()));
                column->addSpacing(4);
                column->addWidget(divider);
                column->addSpacing(2);
            }
            first = false;
            const bool delayed = m_state.delayedKeys.contains(round.groupKey);
            auto* time = new QLabel(relativeTime(round.createdAtMs), m_lineArea);
            time->setObjectName(QStringLiteral("kitchenRoundTime"));
            time->setAlignment(Qt::AlignRight);
            QFont font = MyFont::regular(11, delayed ? KitchenTheme::delayedText
                                                     : KitchenTheme::timeBarClock)
                             .font();
            font.setItalic(true);
            time->setFont(font);
            QPalette palette = time->palette();
            palette.setColor(QPalette::WindowText,
                             delayed ? KitchenTheme::delayedText : KitchenTheme::timeBarClock);
            time->setPalette(palette);
            m_times.append({time, round.createdAtMs});
            column->addWidget(time);
            // The anchor marks where the round's rows begin, and updateInPlace() also uses its
            // index to find which round a time label belongs to.
            m_roundAnchors.append(time);
            addRoundRows(column, round);
        }
    }
    // The bar shows only while this order selects; it is made only then.
    if (m_actions.selection && m_actions.selection->isSelectionModeFor(m_state.docId())) {
        auto* bar = new TableItemSelectionActionBar(m_state.docId(), m_actions.selection,
                                                    m_state.servedTab
                                                        ? TableItemSelectionAction::markPending
                                                        : TableItemSelectionAction::serve,
                                                    m_state.admin, m_lineArea);
        bar->setObjectName(QStringLiteral("kitchenSelectionBar"));
        column->addWidget(bar);
    }
}

void KitchenOrderCard::addRoundRows(QLayout* layout, const TableGroup& round) {
    for (const OrderLine& line : round.items) {
        RowSlot slot = rowFor(round, line);
        slot.holder = buildRow(slot);
        layout->addWidget(slot.holder);
        m_rows.append(std::move(slot));
    }
}

// The one place that decides how a line looks. It creates no widget, so updateRoundRows() can call
// it for each line and compare the result with the row on screen.
KitchenOrderCard::RowSlot KitchenOrderCard::rowFor(const TableGroup& round,
                                                   const OrderLine& line) const {
    TableItemSelectionController* selection = m_actions.selection;
    RowSlot slot;
    slot.id = kitchen_board::lineId(round.docId, line);
    slot.roundKey = round.groupKey;
    slot.line = line;
    slot.docId = round.docId;
    slot.selecting = selection && selection->isSelectionModeFor(round.docId);
    slot.selected = selection && selection->isSelected(TableItemKey::forLine(round.docId, line));
    if (!line.isServed() && !m_state.preparationView && !m_state.servedTab &&
        m_actions.onPendingTap) {
        const int count = m_state.pendingCounts.value(line.name(), 0);
        // A badge needs a count of at least 2: 3 shows as 3, while 1 becomes 0 and shows none.
        // setPendingCounts() applies the same conditions, and the two must stay alike.
        slot.pendingCount = count >= 2 ? count : 0;
    }
    // A highlight outranks the delay colours, and a served line in a delayed round stays untinted.
    // The tint is kept as a word that rows can be compared by; buildRow() turns it into a colour.
    if (m_state.highlights.contains(slot.id)) {
        slot.tint = QStringLiteral("highlight");
    } else if (m_state.delayedKeys.contains(round.groupKey) && !line.isServed()) {
        slot.tint = m_state.delayedBlinkingKeys.contains(round.groupKey)
                        ? QStringLiteral("delayedBlink")
                        : QStringLiteral("delayed");
    }
    return slot;
}

QWidget* KitchenOrderCard::buildRow(const RowSlot& slot) {
    OrderItemRow::Options options;
    options.item = slot.line;
    options.docId = slot.docId;
    options.selectionController = m_actions.selection;
    options.selectionActive = slot.selecting;
    options.lineSelected = slot.selected;
    options.rowStyle = OrderItemRowStyle::kitchen;
    options.allowServedSelection = m_state.servedTab;
    // A count above 0 implies that rowFor() found onPendingTap set, so the copy taken here can be
    // called. The row holds its own copy of the callback and the name, independent of later
    // changes to m_state.
    if (slot.pendingCount > 0) {
        options.crossTablePendingCount = slot.pendingCount;
        const QString name = slot.line.name();
        auto onTap = m_actions.onPendingTap;
        options.onCrossTablePendingTap = [onTap, name] { onTap(name); };
    }
    // Stays invalid when the slot has no tint, and the panel then paints no background.
    QColor tint;
    if (slot.tint == u"highlight") {
        tint = KitchenTheme::highlightedLine;
    } else if (slot.tint == u"delayedBlink") {
        tint = KitchenTheme::delayedLineBlink;
    } else if (slot.tint == u"delayed") {
        tint = KitchenTheme::delayedLine;
    }
    auto* holder = new PaintedPanel(tint, 8, false, m_lineArea);
    holder->setObjectName(QStringLiteral("kitchenLine"));
    holder->setProperty("lineId", slot.id);
    if (!slot.tint.isEmpty()) {
        holder->setProperty("tint", slot.tint);
    }
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new OrderItemRow(std::move(options), holder));
    return holder;
}

// Brings one round's rows in line with its new lines in a single forward pass, reusing the widgets
// that still fit. With old rows A, B, C and new lines A, C, D, A stays, finding C drops B, and D
// is inserted at position 2. Finished slots go to `rows` in display order. Returns true when a row
// was added, removed or rebuilt, but not when only a badge number changed.
bool KitchenOrderCard::updateRoundRows(const TableGroup& round, QWidget* anchor,
                                       QList<RowSlot>& old, QList<RowSlot>& rows,
                                       const std::function<void()>& beforeChange) {
    // The cast relies on buildLineArea() having given the line area a QVBoxLayout.
    auto* column = static_cast<QBoxLayout*>(m_lineArea->layout());
    // A row may be taken out from inside its own tap: it goes once the event is done.
    auto drop = [column, &beforeChange](QWidget* holder) {
        beforeChange();
        column->removeWidget(holder);
        holder->hide();
        holder->deleteLater();
    };
    // This round's old rows lead `old` (rounds keep their order in a card of the same make).
    qsizetype ownRows = 0;
    while (ownRows < old.size() && old[ownRows].roundKey == round.groupKey) {
        ++ownRows;
    }
    // The round's rows are taken off the front of `old`, so the next round finds its own there.
    // Rounds must therefore be passed in card order.
    QList<RowSlot> mine = old.mid(0, ownRows);
    old.remove(0, ownRows);
    bool changed = false;
    // The layout also holds dividers, spacings and times, so row positions are counted from just
    // after the round's anchor.
    const int base = anchor ? column->indexOf(anchor) + 1 : 0;
    qsizetype next = 0; // the first old row not yet matched
    int position = 0;
    for (const OrderLine& line : round.items) {
        RowSlot slot = rowFor(round, line);
        // The search starts after the last match, so kept rows hold their relative order. A line
        // that has moved up takes its old row along, and the rows it jumped over are dropped and
        // built again at their new places.
        qsizetype match = next;
        while (match < mine.size() && mine[match].id != slot.id) {
            ++match;
        }
        if (match < mine.size()) {
            for (qsizetype gone = next; gone < match; ++gone) {
                drop(mine[gone].holder);
                changed = true;
            }
            next = match + 1;
            RowSlot& kept = mine[match];
            if (kept.sameDrawing(slot)) {
                rows.append(std::move(kept));
            } else if (kept.pendingCount > 0 && slot.pendingCount > 0 &&
                       kept.sameDrawingBut(slot) &&
                       setPendingCount(kept.holder, slot.pendingCount)) {
                // Another order took or served the item: the badge's number changes in place.
                kept.pendingCount = slot.pendingCount;
                rows.append(std::move(kept));
            } else {
                // Same line but a different look, for example a new tint or selection state: a
                // fresh row takes the old one's place in the layout.
                beforeChange();
                slot.holder = buildRow(slot);
                // replaceWidget() hands back the old layout item, which the caller owns; the
                // widget itself is not deleted by this.
                delete column->replaceWidget(kept.holder, slot.holder);
                kept.holder->hide();
                kept.holder->deleteLater();
                slot.holder->show();
                rows.append(std::move(slot));
                changed = true;
            }
        } else {
            beforeChange();
            slot.holder = buildRow(slot);
            // Rows already passed over have left the layout, and old rows not yet matched stand
            // after this point, so base plus position is exactly where the new row belongs.
            column->insertWidget(base + position, slot.holder);
            slot.holder->show();
            rows.append(std::move(slot));
            changed = true;
        }
        ++position;
    }
    // Old rows after the last match have no line any more.
    for (qsizetype gone = next; gone < mine.size(); ++gone) {
        drop(mine[gone].holder);
        changed = true;
    }
    return changed;
}

// Applies m_state to the existing widgets. It relies on an unchanged structureKey(), which means
// the same rounds in the same order, so the anchors by index and the rows by round still fit. The
// steps are header, frame, rows and times, and a new size is announced only if a part was really
// replaced.
void KitchenOrderCard::updateInPlace() {
    bool changed = false;
    // Each new part shown would place the whole board again at once: the layouts stay off
    // until all parts are in, then lay out once from the event loop. A card whose parts all stay
    // (a new serial number or badge number, another frame) is not laid out at all, so the board
    // does not measure it again.
    std::optional<ui::LayoutPause> pause;
    const auto beforeChange = [this, &pause] {
        if (!pause) {
            pause.emplace(m_lineArea ? m_lineArea : this);
        }
    };
    const QColor header =
        KitchenTheme::headerForOrderTable(m_state.name(), m_state.isZomato(), m_state.anyDelayed());
    if (const QString key = headerKey(); key != m_headerKey) {
        beforeChange();
        // Cleared first because buildHeader() sets it only when the card shows a serial number;
        // otherwise it would go on pointing into the header being retired.
        m_serial = nullptr;
        QWidget* rebuilt = buildHeader(header);
        delete layout()->replaceWidget(m_header, rebuilt);
        // The header may be replaced from inside its own tap: it goes once the event is done.
        m_header->hide();
        m_header->deleteLater();
        rebuilt->show();
        m_header = rebuilt;
        m_headerKey = key;
        changed = true;
    } else if (m_serial) {
        m_serial->setText(QString::number(m_state.serial));
    }
    // Runs even with an unchanged header, since blinking and first unpaid are not part of the
    // header key.
    applyFrame(header);
    if (m_lineArea) {
        // The rows are moved out and collected again in `rows`; m_rows is whole again only after
        // the last round is done.
        QList<RowSlot> old = std::move(m_rows);
        QList<RowSlot> rows;
        rows.reserve(old.size());
        qsizetype r = 0;
        auto update = [&](const TableGroup& round) {
            QWidget* anchor = r < m_roundAnchors.size() ? m_roundAnchors[r] : nullptr;
            ++r;
            if (updateRoundRows(round, anchor, old, rows, beforeChange)) {
                changed = true;
            }
        };
        if (m_state.round) {
            update(*m_state.round);
        } else if (m_state.table) {
            for (const TableGroup& round : m_state.table->rounds) {
                update(round);
            }
        }
        m_rows = std::move(rows);
    }
    pause.reset();
    // The times follow their rounds' earliest lines.
    for (auto& [label, atMs] : m_times) {
        // A round card has just the one time. In a table card the label's position among the
        // anchors gives the round, and the bounds check covers a label that is no anchor.
        if (m_state.round) {
            atMs = m_state.round->createdAtMs;
        } else if (const qsizetype r = m_roundAnchors.indexOf(label);
                   r >= 0 && r < m_state.table->rounds.size()) {
            atMs = m_state.table->rounds[r].createdAtMs;
        }
    }
    refreshTimes();
    // Leaving here keeps the cached size, so a new serial, badge number or frame costs the board
    // no measuring.
    if (!changed) {
        return;
    }
    // The card's own layout places the new parts once the changes are in; the board measures
    // this card again and the others from what it kept.
    if (m_lineArea) {
        m_lineArea->updateGeometry();
    }
    layout()->invalidate();
    m_sizeHint = QSize();
    updateGeometry();
}

// Measuring goes through all rows, so the result is kept until it is reset. Code that changes the
// card's content has to clear m_sizeHint before calling updateGeometry(), or the old size is
// returned again.
QSize KitchenOrderCard::sizeHint() const {
    if (!m_sizeHint.isValid()) {
        m_sizeHint = QFrame::sizeHint();
    }
    return m_sizeHint;
}

void KitchenOrderCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half of it would fall outside the widget and be cut off.
    // Moving the path in by half the width, 1.25 for a border of 2.5, keeps the whole stroke
    // visible.
    const qreal half = m_borderWidth / 2;
    const QRectF area = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(m_border, m_borderWidth));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(area, m_radius, m_radius);
}

// The cheap path for a change of counts alone. A badge going from 3 to 4 just gets the new number,
// while 2 to 1 means no badge and needs a rebuilt row.
void KitchenOrderCard::setPendingCounts(QHash<QString, int> counts) {
    // Stored before the loop because updateInPlace() reads the counts from m_state through
    // rowFor().
    m_state.pendingCounts = std::move(counts);
    for (RowSlot& slot : m_rows) {
        const bool badged = !slot.line.isServed() && !m_state.preparationView &&
                            !m_state.servedTab && m_actions.onPendingTap;
        const int count = badged ? m_state.pendingCounts.value(slot.line.name(), 0) : 0;
        const int shown = count >= 2 ? count : 0;
        if (shown == slot.pendingCount) {
            continue;
        }
        if (shown == 0 || slot.pendingCount == 0 || !setPendingCount(slot.holder, shown)) {
            // A badge comes or goes: its row is built again.
            updateInPlace();
            // updateInPlace() has already dealt with the remaining rows and has replaced m_rows,
            // so the loop must not go on.
            return;
        }
        slot.pendingCount = shown;
    }
}

// Works out each text again from the stored time and the present moment. The labels don't age by
// themselves, so this has to be called again as time passes.
void KitchenOrderCard::refreshTimes() {
    for (const auto& [label, atMs] : m_times) {
        label->setText(relativeTime(atMs));
    }
}

// Checks the conditions itself instead of relying on the label's property, so it can be called
// directly. Returns true only when the serve callback was run.
bool KitchenOrderCard::tapHeaderName() {
    if (!(m_state.isPaid() && m_state.isZomato() && m_state.canMarkDelivered &&
          m_actions.onServeOrder)) {
        return false;
    }
    m_actions.onServeOrder(m_state.name(), m_state.docId());
    return true;
}

// Reached by a long press or a double click. It passes on the present priority, not the wanted
// one, so turning it over is up to the callback.
void KitchenOrderCard::priorityGesture() {
    if (m_actions.onPriority) {
        m_actions.onPriority(m_state.docId(), m_state.priority(), m_state.name());
    }
}

void KitchenOrderCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_longPress.start();
        // A line row takes its own release (a tap selects the line), so the release that ends
        // the press is watched application-wide while the press lasts.
        qApp->installEventFilter(this);
    }
    QFrame::mousePressEvent(event);
}

// The timer and the application-wide filter belong together and are ended together. Calling this
// without a press in progress is harmless: stopping an idle timer and removing a filter that isn't
// installed do nothing.
void KitchenOrderCard::stopLongPress() {
    m_longPress.stop();
    qApp->removeEventFilter(this);
}

// Sees the release wherever it is delivered, including a child row that handles it itself. The
// event is only observed: the result comes from the base class, so the release still reaches its
// target.
bool KitchenOrderCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        stopLongPress();
    }
    return QFrame::eventFilter(watched, event);
}

void KitchenOrderCard::mouseReleaseEvent(QMouseEvent* event) {
    stopLongPress();
    if (event->button() == Qt::LeftButton) {
        // Looked up at each release because the header, and the name label with it, may have been
        // replaced since the press. The position is mapped into the label, so a release elsewhere
        // on the card serves nothing.
        if (auto* name = findChild<QLabel*>(QStringLiteral("kitchenCardName"));
            name && name->property("serveTarget").toBool() &&
            name->rect().contains(name->mapFrom(this, event->position().toPoint()))) {
            tapHeaderName();
        }
    }
    QFrame::mouseReleaseEvent(event);
}

void KitchenOrderCard::mouseDoubleClickEvent(QMouseEvent* event) {
    // Stopped first so that a timer still running can't trigger the priority gesture a second
    // time.
    stopLongPress();
    priorityGesture();
    event->accept();
}

} // namespace velmora
