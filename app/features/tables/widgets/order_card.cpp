/*
 * Draws one order of the dashboard as a card and handles the taps, drags and drops on it.
 * refresh() looks the order up by m_name, compares it with what was last drawn, and rebuilds just
 * the header, the body or the single rows that differ. Selection changes come in separately,
 * through a watch that updates rows without a refresh. The pointers to rows, times, footer and bar
 * point into the current body, so they are reset together when it is rebuilt. Replaced widgets are
 * hidden and deleted later, because the event that led to the change may still be running inside
 * them.
 */
#include "app/features/tables/widgets/order_card.h"

#include "app/core/services/dashboard_settings.h"
#include "app/core/utils/future_order_utils.h"
#include "app/features/orders/widgets/order_item_row.h"
#include "app/features/orders/widgets/table_item_selection_action_bar.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/zomato/bindings/zomato_screens.h"
#include "app/records/zomato_order_utils.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/elided_label.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("OrderCard");
// A press must be held this long before a move can start a drag.
constexpr int kLongPressMs = 500;
const QColor kZomatoRed(0xE5, 0x39, 0x35);
const QColor kPaidRed(0xD3, 0x2F, 0x2F);
const QColor kLinesGreen(0x4C, 0xAF, 0x50);
const QColor kBlinkBlue(0xE1, 0xF5, 0xFE);
const QColor kAmber(0xFF, 0xC1, 0x07);
const QColor kDeepOrange(0xE6, 0x4A, 0x19);

// Runs a task whose answer is not needed here (its failures are reported on their own).
QCoro::Task<void> discardResult(QCoro::Task<bool> task) {
    // The parameter lives in this coroutine's frame, so the task stays alive until it has
    // finished, even though the caller's own object is gone by then.
    co_await std::move(task);
}

// A rounded pill behind a short text (painted: cards are many, style sheets are slow). It keeps
// its width: the order's name gives way first.
class PillLabel : public QLabel {
public:
    PillLabel(const QString& text, const QColor& background, bool compact, QWidget* parent)
        : QLabel(text, parent)
        , m_background(background) {
        setContentsMargins(compact ? 5 : 8, 1, compact ? 5 : 8, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLabel opens its own: a widget can have
            // just one active painter at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(m_background);
            // Capped at half the height, so a low pill gets round ends: a height of 14 gives a
            // radius of 7, a height of 24 gives 9.
            const qreal radius = std::min<qreal>(9, height() / 2.0);
            p.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_background;
};

QLabel* pill(const QString& text, const QColor& background, const QColor& foreground,
             const QString& objectName, bool compact, QWidget* parent) {
    auto* label = new PillLabel(text, background, compact, parent);
    label->setObjectName(objectName);
    // Keeps a text that looks like markup from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    MyFont::bold(foreground, 11).applyTo(label);
    return label;
}

QToolButton* iconButton(AppIcon icon, const QString& tooltip, const QString& objectName,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(AppStyle::icon(icon, Qt::white, 18));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The coloured header strip, its top corners rounded like the card's.
class CardHeader : public QFrame {
public:
    CardHeader(const QColor& color, QWidget* parent)
        : QFrame(parent)
        , m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The bottom edge is not inset, so no gap shows between the strip and the body below it.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
        QPainterPath path;
        constexpr qreal radius = 12;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top() + radius);
        // Angles count anticlockwise from three o'clock, so 180 with a sweep of -90 runs from the
        // left edge up to the top. The second arc goes on from 90 down to 0. The two bottom
        // corners stay square.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

// The time since a round was sent, redrawn every minute while shown.
class RoundTimeLabel : public QLabel {
public:
    RoundTimeLabel(docstore::Timestamp sent, QWidget* parent)
        : QLabel(parent)
        , m_sent(sent) {
        setObjectName(QStringLiteral("roundTimeAgo"));
        setAlignment(Qt::AlignRight);
        MyFont::regular(11, AppColors::muted).applyTo(this);
        QFont f = font();
        f.setItalic(true);
        setFont(f);
        redraw();
        m_timer.setInterval(60'000);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { redraw(); });
        m_timer.start();
    }

    // Lets a row update keep the label when a round's time changes. The timer is not restarted, so
    // the next tick comes at its old pace.
    void setSent(const docstore::Timestamp& sent) {
        if (!(sent == m_sent)) {
            m_sent = sent;
            redraw();
        }
    }

private:
    void redraw() {
        setText(dashboard_rules::formatTimeAgo(m_sent.toDateTime(), Clock::instance().now()));
    }
    docstore::Timestamp m_sent;
    QTimer m_timer;
};

// A dotted line between two rounds.
class RoundSeparator : public QWidget {
public:
    explicit RoundSeparator(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(AppColors::divider, 1, Qt::DotLine));
        p.drawLine(0, height() / 2, width(), height() / 2);
    }
};

} // namespace

// The first match wins, so the order of the tests is the rule: a paid Zomato order keeps the
// Zomato red, and a paid take-away order with lines gets the paid red, not green or navy.
QColor OrderCard::headerColor(bool isZomato, bool isPaid, bool hasLines, bool isTakeAway) {
    if (isZomato) {
        return kZomatoRed;
    }
    if (isPaid) {
        return kPaidRed;
    }
    if (hasLines) {
        return kLinesGreen;
    }
    if (isTakeAway) {
        return AppColors::navy;
    }
    return AppColors::accent;
}

// The card fills itself here through build(), so the controller must be valid and its board is
// read at once. With no order under this name the layout stays empty until a later refresh finds
// one.
OrderCard::OrderCard(TableDashboardController* controller, const QString& name, QWidget* parent,
                     bool compactWidth)
    : QFrame(parent)
    , m_controller(controller)
    , m_name(name)
    , m_compact(compactWidth) {
    setObjectName(QStringLiteral("orderCard"));
    setProperty("orderName", name);
    setAcceptDrops(true);
    build();
}

OrderCard::~OrderCard() = default;

// Changes the name without redrawing. The next refresh sees that the name in HeaderState differs
// and rebuilds the header, which also gives its buttons the new name, since they hold a copy of
// the old one.
void OrderCard::setName(const QString& name) {
    m_name = name;
    setProperty("orderName", name);
}

void OrderCard::build() {
    m_layout = new QVBoxLayout(this);
    // One pixel is left free at the sides and the bottom, so that the children do not cover the
    // border drawn in paintEvent.
    m_layout->setContentsMargins(1, 0, 1, 1);
    m_layout->setSpacing(0);
    refresh(m_compact);
}

// Returns true when the blinking changed, the header or body was replaced, or at least one row was
// built. It returns false for a missing order and leaves what is drawn as it was. A new footer
// text or selection bar does not count by itself.
bool OrderCard::refresh(bool compactWidth) {
    m_rowsBuilt = 0;
    const TableOrder* order = m_controller->board().order(m_name);
    if (!order) {
        return false;
    }
    // Rounds that wait for the store are drawn with their mark (and, before a snapshot holds
    // them, from the device's queue).
    const QList<TableDashboardController::PendingRound> pending =
        m_controller->pendingRounds(m_name);
    // Holds the merged order for the rest of the call: the order pointer is turned to it below, so
    // it must not go out of scope earlier.
    std::optional<TableOrder> withPending;
    QString pendingKey;
    m_pending.clear();
    if (!pending.isEmpty()) {
        withPending = m_controller->shownOrder(m_name);
        order = &*withPending;
        for (const auto& round : pending) {
            m_pending.insert(round.roundId, round);
            // Waiting round r1 and refused round r2 with the error "Closed" give "r1|r2!Closed|",
            // so the key differs when a round is refused even though its lines are the same.
            pendingKey += round.roundId + (round.refused ? u'!' + round.error : QString()) + u'|';
        }
    }
    m_compact = compactWidth;
    bool changed = false;
    const bool blinking = m_controller->blinkingNames().contains(m_name);
    if (blinking != m_blinking) {
        m_blinking = blinking;
        // Blinking changes just the background that the card paints itself, so a repaint is enough
        // and no child is rebuilt.
        update();
        changed = true;
    }
    // Rounds still shared with the board compare at once.
    const bool sameRounds = m_header && m_shownRounds == order->rounds;
    const HeaderState state = headerState(*order, sameRounds);
    if (!m_header || state != m_headerState) {
        QWidget* header = buildHeader(*order);
        if (m_header) {
            // replaceWidget hands back the old layout item, which the caller must delete; the
            // widget itself is not deleted by that. It goes later, since a button in it may still
            // be handling its click.
            delete m_layout->replaceWidget(m_header, header);
            m_header->hide();
            m_header->deleteLater();
        } else {
            m_layout->insertWidget(0, header);
        }
        // A child added to a parent that is already on screen starts hidden.
        header->show();
        m_header = header;
        m_headerState = state;
        changed = true;
    }
    const QWidget* body = m_body;
    const std::optional<QDateTime> schedule =
        order->isFutureOrder ? order->scheduledAt : std::nullopt;
    // A new document id matters even when the rounds are equal, because rows and selection are
    // tied to the id of the order they were built for.
    if (!sameRounds || schedule != m_shownSchedule || order->id != m_linesDocId ||
        bodyKey(*order) != m_bodyKey || pendingKey != m_shownPendingKey) {
        updateBody(*order);
        m_shownRounds = order->rounds;
        m_shownSchedule = schedule;
        m_shownPendingKey = pendingKey;
    } else if (m_lines) {
        // The right to delete can change while the rounds stay the same, so the bar is checked
        // even when the body needs no update.
        updateSelectionBar(*order);
    }
    // Comparing addresses works here because a replaced body is still waiting for its deletion, so
    // the new one cannot have been given the same address.
    return changed || body != m_body || m_rowsBuilt > 0;
}

// Collects the values that buildHeader draws from, so that comparing two states tells whether the
// header is out of date. A value newly used in buildHeader must be added here too, or a change of
// it would not show.
OrderCard::HeaderState OrderCard::headerState(const TableOrder& order, bool sameRounds) const {
    const DashboardBoard& board = m_controller->board();
    HeaderState state;
    state.name = m_name;
    state.takeAway = board.isTakeAway(m_name);
    state.zomato = board.isZomato(m_name);
    state.paid = order.isPaid;
    state.hasLines = order.hasLines();
    state.future = order.isFutureOrder;
    state.admin = m_controller->isAdmin();
    state.compact = m_compact;
    state.notify = DashboardSettings::orderCompletionNotificationEnabled().value();
    if (state.hasLines) {
        const std::optional<qint64> billed = m_controller->billTotal(m_name);
        state.billed = billed.has_value();
        if (billed) {
            state.total = *billed;
        } else {
            // The sum is reused while the rounds are the same, which saves adding up the lines at
            // each refresh. A billed total is not reused this way, as it may differ from the sum.
            // Otherwise the sum is rounded to whole units: 249.5 becomes 250.
            state.total = sameRounds && m_headerState && !m_headerState->billed
                              ? m_headerState->total
                              : std::llround(dashboard_rules::orderTotal(order.rounds));
        }
    }
    return state;
}

void OrderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE2, 0xE6, 0xEC), 1));
    p.setBrush(m_blinking ? kBlinkBlue : QColor(Qt::white));
    // The half pixel inset puts the one pixel pen on whole pixels, which keeps the border sharp.
    // The radius of 12 matches the top corners of the header strip.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Builds a new strip from left to right, without touching the one on show: refresh() puts it into
// the layout and retires the old one.
QWidget* OrderCard::buildHeader(const TableOrder& order) {
    const DashboardBoard& board = m_controller->board();
    const bool takeAway = board.isTakeAway(m_name);
    const bool zomato = board.isZomato(m_name);
    const bool hasLines = order.hasLines();
    auto* header = new CardHeader(headerColor(zomato, order.isPaid, hasLines, takeAway), this);
    header->setObjectName(QStringLiteral("cardHeader"));
    header->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(m_compact ? 8 : 10, 8, m_compact ? 6 : 8, 8);
    row->setSpacing(m_compact ? 4 : 6);
    // The table icon is the first thing to go when space is short.
    if (!takeAway && !m_compact) {
        auto* icon = new QLabel(header);
        icon->setPixmap(AppStyle::iconPixmap(AppIcon::tableRestaurant, Qt::white, 18));
        row->addWidget(icon);
    }
    // A take-away name that yields no number shows just its title.
    if (const auto number = dashboard_rules::takeAwayNumber(m_name); takeAway && number) {
        row->addWidget(pill(QStringLiteral("# %1").arg(*number), Qt::white, AppColors::navy,
                            QStringLiteral("takeAwayNumber"), m_compact, header));
    }
    auto* title = new ui::ElidedLabel(header);
    title->setObjectName(QStringLiteral("cardTitle"));
    MyFont::bold(Qt::white, 15).applyTo(title);
    title->setFullText(dashboard_rules::shortDisplayName(m_name));
    row->addWidget(title, 1);
    if (hasLines) {
        // A paid order shows what it was billed, once its bill is read.
        const qint64 total = m_controller->billTotal(m_name).value_or(
            std::llround(dashboard_rules::orderTotal(order.rounds)));
        row->addWidget(pill(QStringLiteral("\u20B9") + QString::number(total), Qt::white,
                            AppColors::navy, QStringLiteral("totalPill"), m_compact, header));
    }
    // A dialog can stay open after this card or its controller has gone, so the handlers take a
    // guarded pointer and their own copy of the name.
    QPointer<TableDashboardController> controller(m_controller);
    const QString name = m_name;
    if (hasLines && !order.isPaid &&
        DashboardSettings::orderCompletionNotificationEnabled().value()) {
        auto* notify = iconButton(AppIcon::campaign, QStringLiteral("Notify Admin"),
                                  QStringLiteral("notifyAdminButton"), header);
        connect(notify, &QToolButton::clicked, this, [controller, name] {
            // The values are passed as parameters, not captured: parameters are copied into the
            // coroutine's frame, while captures would die with the lambda at the end of this
            // statement, before the dialog is answered.
            [](QPointer<TableDashboardController> c, QString n) -> QCoro::Task<void> {
                ui::ConfirmDialogOptions options;
                options.title = QStringLiteral("Notify Admin");
                options.message = QStringLiteral(
                    "Are you sure you want to notify the admin that this order is completed?");
                options.confirmLabel = QStringLiteral("Notify");
                QCoro::Task<bool> asking = ui::showConfirmDialog(options);
                const bool yes = co_await std::move(asking);
                // Tested after the wait, as the controller may have been destroyed while the
                // dialog was open.
                if (yes && c) {
                    co_await c->notifyAdmin(n);
                }
            }(controller, name);
        });
        row->addWidget(notify);
    }
    if (hasLines && !order.isPaid && m_controller->isAdmin()) {
        auto* bill = iconButton(AppIcon::payments, QStringLiteral("Bill"),
                                QStringLiteral("billButton"), header);
        connect(bill, &QToolButton::clicked, this, [controller, name] {
            if (controller) {
                runDetached(controller->openBilling(name), kLog,
                            QStringLiteral("Opening the billing"));
            }
        });
        row->addWidget(bill);
    }
    if (order.isFutureOrder) {
        row->addWidget(pill(QStringLiteral("FUTURE"), kAmber, Qt::black,
                            QStringLiteral("futurePill"), m_compact, header));
    }
    if (order.isPaid) {
        row->addWidget(pill(QStringLiteral("PAID"), Qt::white, kPaidRed, QStringLiteral("paidPill"),
                            m_compact, header));
    }
    return header;
}

// Lays out the schedule line, then for every round its rows followed by a pending mark or a time,
// with separators between rounds, and the footer last. It also records the widgets that updateRows
// and updateSelectionBar later change in place. The result is a child of the card until updateBody
// moves it into the new body.
QWidget* OrderCard::buildLines(const TableOrder& order) {
    auto* part = new QWidget(this);
    part->setObjectName(QStringLiteral("cardLines"));
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    TableItemSelectionController& selection = m_controller->selection();
    const QString docId = order.id;
    m_linesLayout = layout;
    m_linesShape = linesShape(order);
    // Set before the loop because buildRow reads it for every row.
    m_linesDocId = docId;
    m_rows.clear();
    m_roundTimes.clear();
    m_bar = nullptr;
    if (order.isFutureOrder && order.scheduledAt) {
        auto* scheduled = new QLabel(FutureOrderUtils::scheduledLabel(*order.scheduledAt), part);
        MyFont::semiBold(kDeepOrange, 12).applyTo(scheduled);
        layout->addWidget(scheduled);
    }
    const bool selecting = selection.isSelectionModeFor(docId);
    for (qsizetype r = 0; r < order.rounds.size(); ++r) {
        const OrderRound& round = order.rounds[r];
        for (const OrderLine& line : round.lines) {
            const bool selected =
                selecting && selection.isSelected(TableItemKey::forLine(docId, line));
            OrderItemRow* row = buildRow(line, selecting, selected, part);
            // Slots run on across the rounds in drawing order, and updateRows finds them again by
            // that position. Each keeps the values its row was built from, to compare with later.
            m_rows.append({row, line, selecting, selected});
            layout->addWidget(row);
        }
        QWidget* time = nullptr;
        // Rounds are matched to the queue by id. A round with an empty id is never taken for a
        // pending one and goes on to the time label.
        const auto waiting = m_pending.constFind(round.roundId());
        if (!round.roundId().isEmpty() && waiting != m_pending.cend()) {
            layout->addWidget(buildPendingMark(*waiting, part));
        } else if (const auto sent = dashboard_rules::earliestAddedAtTimestamp(round.lines)) {
            time = new RoundTimeLabel(*sent, part);
            layout->addWidget(time);
        }
        // Appended even when null, so that the entry at index r belongs to round r. A pending
        // round, or one without a time, has a null entry.
        m_roundTimes.append(time);
        if (r + 1 < order.rounds.size()) {
            layout->addWidget(new RoundSeparator(part));
        }
    }
    auto* footer = new QLabel(dashboard_rules::footerText(order.rounds), part);
    footer->setObjectName(QStringLiteral("cardFooter"));
    MyFont::semiBold(AppColors::navy, 12).applyTo(footer);
    // This space is a layout item of its own, and updateSelectionBar counts on it standing
    // directly before the footer.
    layout->addSpacing(4);
    layout->addWidget(footer);
    m_footer = footer;
    return part;
}

// A waiting round gets a line of text and nothing else. A refused one gets the error and two
// buttons, which pass the round's id to the outbox and leave the mark itself as it is.
QWidget* OrderCard::buildPendingMark(const TableDashboardController::PendingRound& round,
                                     QWidget* parent) {
    auto* mark = new QWidget(parent);
    mark->setObjectName(round.refused ? QStringLiteral("roundRefused")
                                      : QStringLiteral("roundWaiting"));
    auto* layout = new QVBoxLayout(mark);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    auto* text = new QLabel(mark);
    text->setWordWrap(true);
    layout->addWidget(text);
    if (!round.refused) {
        text->setText(QStringLiteral("Waiting for the server"));
        MyFont::semiBold(AppColors::accent, 11).applyTo(text);
        return mark;
    }
    // Refused: the server's reason stays with a retry and a discard until one is chosen.
    text->setText(QStringLiteral("Not sent: ") + round.error);
    MyFont::semiBold(AppColors::error, 11).applyTo(text);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    // Copied because round refers to an entry of m_pending, which the next refresh clears while
    // the buttons may still be there.
    const QString id = round.roundId;
    QPointer<TableDashboardController> controller(m_controller);
    for (const bool retry : {true, false}) {
        auto* button =
            new QPushButton(retry ? QStringLiteral("Retry") : QStringLiteral("Discard"), mark);
        button->setObjectName(retry ? QStringLiteral("retryRound")
                                    : QStringLiteral("discardRound"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        MyFont::bold(retry ? AppColors::accent : AppColors::muted, 11).applyTo(button);
        // With the mark as the context, the connection ends when the mark is deleted.
        connect(button, &QPushButton::clicked, mark, [controller, id, retry] {
            if (!controller) {
                return;
            }
            if (retry) {
                controller->outbox().retry(id);
            } else {
                controller->outbox().discard(id);
            }
        });
        actions->addWidget(button);
    }
    layout->addLayout(actions);
    return mark;
}

// Builds a row for the document in m_linesDocId, so that field must already be right. Each call
// also raises m_rowsBuilt, from which refresh() tells that something changed.
OrderItemRow* OrderCard::buildRow(const OrderLine& line, bool selecting, bool selected,
                                  QWidget* parent) {
    OrderItemRow::Options options;
    options.item = line;
    options.docId = m_linesDocId;
    options.selectionController = &m_controller->selection();
    options.selectionActive = selecting;
    options.lineSelected = selected;
    ++m_rowsBuilt;
    return new OrderItemRow(options, parent);
}

// What decides the places of a card's parts: the schedule line, and per round its number of
// lines and whether it shows a time. While it stays, single rows are replaced in place.
QString OrderCard::linesShape(const TableOrder& order) const {
    QString shape = m_shownPendingKey;
    if (order.isFutureOrder && order.scheduledAt) {
        shape += FutureOrderUtils::scheduledLabel(*order.scheduledAt);
    }
    // Two rounds with two lines and one line, of which just the first has a time, add "|2t|1". A
    // changed quantity leaves this as it is, while an added line or a first time does not.
    for (const OrderRound& round : order.rounds) {
        shape += u'|';
        shape += QString::number(round.lines.size());
        if (dashboard_rules::earliestAddedAtTimestamp(round.lines)) {
            shape += u't';
        }
    }
    return shape;
}

// Names the kind of body and, for a screenshot, what it is drawn from, so that a new address or
// status gives a new key. The key "lines" says nothing about the content, which is compared row by
// row instead. A screenshot wins over lines, and an address of nothing but spaces does not count
// as one.
QString OrderCard::bodyKey(const TableOrder& order) {
    if (order.isZomato && !order.screenshotUrl.trimmed().isEmpty()) {
        return QStringLiteral("screenshot|") + order.screenshotUrl + u'|' + order.zomatoStatus;
    }
    return order.hasLines() ? QStringLiteral("lines") : QStringLiteral("tap");
}

// Takes the cheapest of three ways: update the rows in place, leave the body alone, or build a new
// one and swap it in. For example, a first line on an empty table turns the key from "tap" to
// "lines", which leads to a new body.
void OrderCard::updateBody(const TableOrder& order) {
    const QString key = bodyKey(order);
    const bool screenshot = key.startsWith(QLatin1String("screenshot|"));
    const bool hasLines = !screenshot && order.hasLines();
    // Rows are matched by position alone, so they may be updated in place just for the same
    // document with the same shape.
    if (hasLines && m_body && key == m_bodyKey && m_lines && m_linesDocId == order.id &&
        linesShape(order) == m_linesShape) {
        updateRows(order);
        updateSelectionBar(order);
        return;
    }
    // For a screenshot or the tap hint the key covers what is drawn, so an equal key means there
    // is nothing to do.
    if (!hasLines && m_body && key == m_bodyKey) {
        return;
    }
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("cardBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 8, 10, 10);
    // These point into the body about to be retired. They are cleared first, so that with a
    // screenshot or the tap hint the null values keep updateSelectionBar and the selection watch
    // away from deleted widgets.
    m_lines = nullptr;
    m_linesLayout = nullptr;
    m_footer = nullptr;
    m_bar = nullptr;
    m_rows.clear();
    m_roundTimes.clear();
    if (screenshot) {
        // A delivery-platform order with its screenshot shows that, not its lines.
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->addWidget(zomato_screens::createOrderCardBody(
            order.screenshotUrl,
            order.zomatoStatus.isEmpty() ? ZomatoOrderUtils::kStatusPending : order.zomatoStatus,
            false, body));
    } else if (hasLines) {
        m_lines = buildLines(order);
        m_lines->setParent(body);
        bodyLayout->addWidget(m_lines);
    } else {
        auto* hint = new QLabel(QStringLiteral("Tap to order"), body);
        hint->setObjectName(QStringLiteral("tapToOrder"));
        hint->setAlignment(Qt::AlignCenter);
        MyFont::semiBold(AppColors::muted, 13).applyTo(hint);
        auto* icon = new QLabel(body);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppStyle::iconPixmap(AppIcon::restaurantMenu, AppColors::hint, 28));
        bodyLayout->addSpacing(10);
        bodyLayout->addWidget(icon);
        bodyLayout->addWidget(hint);
        bodyLayout->addSpacing(10);
    }
    if (m_body) {
        delete m_layout->replaceWidget(m_body, body);
        m_body->hide();
        m_body->deleteLater();
    } else {
        m_layout->addWidget(body);
    }
    body->show();
    m_body = body;
    m_bodyKey = key;
    // A body without lines passes an empty id, which ends the watch.
    watchSelection(hasLines ? order.id : QString());
    if (hasLines) {
        updateSelectionBar(order);
    }
}

// Walks the lines in the order buildLines placed them, with one index running across the rounds:
// with rounds of two and three lines, the second line of the second round is slot 3. Rows whose
// line and selection are unchanged keep their widget.
void OrderCard::updateRows(const TableOrder& order) {
    TableItemSelectionController& selection = m_controller->selection();
    const bool selecting = selection.isSelectionModeFor(m_linesDocId);
    qsizetype index = 0;
    for (qsizetype r = 0; r < order.rounds.size(); ++r) {
        const OrderRound& round = order.rounds[r];
        for (const OrderLine& line : round.lines) {
            // The selection watch comes here without comparing shapes, so the board may already
            // hold more lines than there are rows. The walk then stops, and the footer keeps its
            // text.
            if (index >= m_rows.size()) {
                return;
            }
            RowSlot& slot = m_rows[index++];
            const bool selected =
                selecting && selection.isSelected(TableItemKey::forLine(m_linesDocId, line));
            if (slot.line == line && slot.selecting == selecting && slot.selected == selected) {
                continue;
            }
            OrderItemRow* row = buildRow(line, selecting, selected, m_lines);
            delete m_linesLayout->replaceWidget(slot.row, row);
            // A row may be replaced from inside its own tap: it goes once the event is done.
            slot.row->hide();
            slot.row->deleteLater();
            row->show();
            // Written last, as the lines above still need the old row from this slot.
            slot = {row, line, selecting, selected};
        }
        if (r < m_roundTimes.size() && m_roundTimes[r]) {
            if (const auto sent = dashboard_rules::earliestAddedAtTimestamp(round.lines)) {
                // The cast holds because buildLines stores nothing but RoundTimeLabel objects or
                // null in this list.
                static_cast<RoundTimeLabel*>(m_roundTimes[r])->setSent(*sent);
            }
        }
    }
    const QString footer = dashboard_rules::footerText(order.rounds);
    if (m_footer && m_footer->text() != footer) {
        m_footer->setText(footer);
    }
}

// The selection bar is made when the card first selects, and again when the staff edit limit
// turns its Delete on or off.
void OrderCard::updateSelectionBar(const TableOrder& order) {
    // Both are null while the body is a screenshot or the tap hint.
    if (!m_linesLayout || !m_footer) {
        return;
    }
    const bool selecting = m_controller->selection().isSelectionModeFor(m_linesDocId);
    // This method does not take a bar away: once made, it stays through the end of the selection
    // until the body is rebuilt.
    if (!m_bar && !selecting) {
        return;
    }
    const bool showDelete = m_controller->canModifyLatestRound(order.rounds);
    if (m_bar && m_barShowsDelete == showDelete) {
        return;
    }
    auto* bar =
        new TableItemSelectionActionBar(m_linesDocId, &m_controller->selection(),
                                        TableItemSelectionAction::serve, showDelete, m_lines);
    if (m_bar) {
        delete m_linesLayout->replaceWidget(m_bar, bar);
        m_bar->hide();
        m_bar->deleteLater();
    } else {
        // Above the footer and the space before it.
        m_linesLayout->insertWidget(m_linesLayout->indexOf(m_footer) - 1, bar);
    }
    m_bar = bar;
    m_barShowsDelete = showDelete;
}

// Keeps one watch at a time. A rebuilt body of the same order keeps the running one; another id
// cancels it before a new one starts.
void OrderCard::watchSelection(const QString& docId) {
    if (docId == m_watchedDocId && m_selectionWatch.isActive()) {
        return;
    }
    m_watchedDocId = docId;
    m_selectionWatch.cancel();
    if (docId.isEmpty()) {
        return;
    }
    m_selectionWatch = m_controller->selection().listenableFor(docId).listen([this] {
        const TableOrder* order = m_controller->board().order(m_name);
        // Another order may have taken this name since the rows were built. Its id then differs
        // from theirs, and the rows are left for the next refresh.
        if (order && m_lines && order->id == m_linesDocId) {
            m_rowsBuilt = 0;
            updateRows(*order);
            updateSelectionBar(*order);
        }
    });
}

// Opens the ordering for an unpaid order. For a paid one it asks whether to mark it as served or
// delivered, provided the controller allows that.
void OrderCard::tapHeader() {
    const TableOrder* order = m_controller->board().order(m_name);
    if (!order) {
        return;
    }
    if (!order->isPaid) {
        m_controller->openOrderingForCard(m_name);
        return;
    }
    if (!m_controller->canMarkAsDelivered()) {
        return;
    }
    const bool takeAway = m_controller->board().isTakeAway(m_name);
    const bool zomato = m_controller->board().isZomato(m_name);
    QPointer<TableDashboardController> controller(m_controller);
    const QString name = m_name;
    // The id, revision and round count are taken before the dialog opens, so they describe the
    // order as it was when tapped. The order pointer itself is not kept, as the board may change
    // during the wait.
    const QString docId = order->id;
    const qint64 revision = order->revision;
    const int rounds = static_cast<int>(order->rounds.size());
    [](QPointer<TableDashboardController> c, QString n, QString id, bool delivered, bool platform,
       qint64 rev, int count) -> QCoro::Task<void> {
        ui::ConfirmDialogOptions options;
        // The take-away flag chooses just the wording; which call follows depends on the platform
        // flag.
        options.title =
            delivered ? QStringLiteral("Mark as Delivered?") : QStringLiteral("Mark as Served?");
        options.message =
            (delivered ? QStringLiteral("Are you sure you want to mark table '%1' as delivered?")
                       : QStringLiteral("Are you sure you want to mark table '%1' as served?"))
                .arg(n);
        options.confirmLabel = delivered ? QStringLiteral("Delivered") : QStringLiteral("Served");
        options.barrierDismissible = false;
        options.confirmColor = QStringLiteral("#2E7D32"); // served is green
        QCoro::Task<bool> asking = ui::showConfirmDialog(options);
        const bool yes = co_await std::move(asking);
        if (yes && c && platform) {
            co_await c->serveZomatoOrder(n, id);
        } else if (yes && c) {
            co_await c->serveWholeOrder(n, id, rev, count);
        }
    }(controller, name, docId, takeAway, zomato, revision, rounds);
}

// Acts on what the body shows: a screenshot opens in full and the tap hint opens the ordering.
// With lines, or with no order under this name, it does nothing.
void OrderCard::tapBody() {
    const TableOrder* order = m_controller->board().order(m_name);
    // The same test as in bodyKey, so the tap fits the body that is drawn.
    if (order && order->isZomato && !order->screenshotUrl.trimmed().isEmpty()) {
        runDetached(zomato_screens::showScreenshot(order->screenshotUrl, m_name), kLog);
        return;
    }
    if (order && !order->hasLines()) {
        m_controller->openOrderingForCard(m_name);
    }
}

void OrderCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A set m_pressAt means that this press can still become a tap or a drag.
        m_pressAt = event->position().toPoint();
        m_pressMs = Clock::instance().now().toMSecsSinceEpoch();
    }
    QFrame::mousePressEvent(event);
}

void OrderCard::mouseMoveEvent(QMouseEvent* event) {
    // The first move that is long enough settles the press: held for 500 ms it becomes a drag, at
    // 499 ms it is dropped and is no tap either. The distance is the sum of both directions, so
    // with a start distance of 10 a move of 6 across and 5 down is enough.
    if (m_pressAt && (event->position().toPoint() - *m_pressAt).manhattanLength() >=
                         QApplication::startDragDistance()) {
        const qint64 held = Clock::instance().now().toMSecsSinceEpoch() - m_pressMs;
        // Cleared before the drag, which blocks until the drop, so that a release afterwards is
        // not taken for a tap.
        m_pressAt.reset();
        if (held >= kLongPressMs) {
            startDrag();
            // The card may have been deleted during the drag, so nothing of it may be used from
            // here on.
            return;
        }
    }
    QFrame::mouseMoveEvent(event);
}

void OrderCard::mouseReleaseEvent(QMouseEvent* event) {
    // Counts as a tap if the press began on this card and no move has used it up.
    const bool click = m_pressAt.has_value() && event->button() == Qt::LeftButton;
    m_pressAt.reset();
    if (click) {
        const bool onHeader =
            m_header && m_header->geometry().contains(event->position().toPoint());
        QPointer<OrderCard> self(this);
        if (onHeader && isOnPaidMark(event->position().toPoint())) {
            if (!m_pendingTap) {
                m_pendingTap = new QTimer(this);
                m_pendingTap->setSingleShot(true);
                connect(m_pendingTap, &QTimer::timeout, this, [this] { tapHeader(); });
            }
            // A single tap on the paid mark waits for the double click interval, so that a second
            // tap can still cancel it. Elsewhere on the card a tap runs without this delay.
            m_pendingTap->start(QApplication::doubleClickInterval());
            event->accept();
            return;
        }
        // The tap may rebuild the board (and this card) once it runs.
        QTimer::singleShot(0, this, [self, onHeader] {
            if (self) {
                onHeader ? self->tapHeader() : self->tapBody();
            }
        });
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void OrderCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isOnPaidMark(event->position().toPoint())) {
        if (m_pendingTap) {
            // Stops the waiting single tap, or the serve dialog would open as well.
            m_pendingTap->stop();
        }
        event->accept();
        QPointer<OrderCard> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->doubleTapPaid();
            }
        });
        // Returns without the base class, so m_pressAt stays empty and the second release does not
        // start the waiting tap again.
        return;
    }
    // The base class treats a double click as a press and calls mousePressEvent, so away from the
    // paid mark a quick second click counts as another tap.
    QFrame::mouseDoubleClickEvent(event);
}

bool OrderCard::isOnPaidMark(const QPoint& at) const {
    // The header shown now: one it replaced may still wait for its deletion.
    const auto* mark =
        m_header ? m_header->findChild<QWidget*>(QStringLiteral("paidPill")) : nullptr;
    // The point is in the card's coordinates and is mapped to the mark's own. With no header, or
    // no paid mark in it, the answer is false.
    return mark && mark->isVisible() && mark->rect().contains(mark->mapFrom(this, at));
}

// Looks the order up again, since it may have changed since the click. Nothing happens if it is no
// longer paid or if no reverseBilling screen is set.
void OrderCard::doubleTapPaid() {
    const TableOrder* order = m_controller->board().order(m_name);
    const auto& reverse = m_controller->screens().reverseBilling;
    if (order && order->isPaid && reverse) {
        reverse(order->id, m_name);
    }
}

void OrderCard::startDrag() {
    const TableOrder* order = m_controller->board().order(m_name);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The drop target learns which order is moved from this name alone.
    mime->setData(QLatin1String(kDragMimeType), m_name.toUtf8());
    drag->setMimeData(mime);
    // The pixmap is sized in device pixels and painted in logical ones: at a ratio of 2 it is 320
    // by 72 pixels, while the drawing below still uses 160 by 36.
    QPixmap chip(160 * devicePixelRatio(), 36 * devicePixelRatio());
    chip.setDevicePixelRatio(devicePixelRatio());
    chip.fill(Qt::transparent);
    {
        QPainter p(&chip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(order && order->isPaid ? kPaidRed : QColor(0x1E, 0x88, 0xE5));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, 160, 36), 18, 18);
        p.setPen(Qt::white);
        p.setFont(MyFont::bold(Qt::white, 14).font());
        p.drawText(QRectF(0, 0, 160, 36), Qt::AlignCenter,
                   dashboard_rules::shortDisplayName(m_name));
    }
    drag->setPixmap(chip);
    // The chip hangs where the card was grabbed, as far as the chip reaches.
    const QPoint grabbed = mapFromGlobal(QCursor::pos());
    // Kept within the chip: a card grabbed at x 200, y 20 gives the hot spot 159, 20.
    drag->setHotSpot(QPoint(std::clamp(grabbed.x(), 0, 159), std::clamp(grabbed.y(), 0, 35)));
    auto* faded = new QGraphicsOpacityEffect(this);
    faded->setOpacity(0.4);
    // The card takes ownership of the effect, and setting a null effect after the drag deletes it.
    setGraphicsEffect(faded);
    QPointer<OrderCard> self(this);
    // Runs its own event loop until the drop, during which the board may be rebuilt and this card
    // deleted; hence the guarded pointer.
    drag->exec(Qt::MoveAction);
    if (self) {
        setGraphicsEffect(nullptr);
    }
}

// Data without the card's own format reads as an empty name and is turned away, as is the card
// being dragged over itself.
void OrderCard::dragEnterEvent(QDragEnterEvent* event) {
    const QString source = QString::fromUtf8(event->mimeData()->data(QLatin1String(kDragMimeType)));
    if (!source.isEmpty() && source != m_name) {
        event->acceptProposedAction();
    }
}

void OrderCard::dropEvent(QDropEvent* event) {
    const QString source = QString::fromUtf8(event->mimeData()->data(QLatin1String(kDragMimeType)));
    if (source.isEmpty() || source == m_name) {
        return;
    }
    event->acceptProposedAction();
    // A name with no order yet is a valid target, as is an order without lines.
    const TableOrder* target = m_controller->board().order(m_name);
    if (target && target->hasLines()) {
        ui::ConfirmDialogOptions options;
        options.title = QStringLiteral("Cannot move items");
        options.message = dashboard_rules::shortDisplayName(m_name) +
                          QStringLiteral(" already has items. You can only drag orders to an "
                                         "empty table.");
        options.confirmLabel = QStringLiteral("OK");
        options.cancelLabel = QString();
        // Not waited for: it just informs, and the drop ends here without a move.
        ui::showConfirmDialog(options);
        return;
    }
    // The wrapper drops the bool, so the move can run detached as a task without a result.
    runDetached(discardResult(m_controller->moveOrder(source, m_name)), kLog,
                QStringLiteral("Moving the order"));
}

} // namespace velmora
