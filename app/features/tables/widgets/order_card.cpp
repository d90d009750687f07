#include "app/features/tables/widgets/order_card.h"

#include "app/core/utils/future_order_utils.h"
#include "app/core/utils/zomato_order_utils.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/services/dashboard_entry_points.h"
#include "app/features/tables/services/dashboard_settings.h"
#include "app/features/tables/widgets/order_item_row.h"
#include "app/features/tables/widgets/table_item_selection_action_bar.h"
#include "app/features/tables/widgets/zomato_order_card_body.h"
#include "app/features/tables/widgets/zomato_screenshot_viewer.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("OrderCard");
constexpr int kLongPressMs = 500;
const QColor kZomatoRed(0xE5, 0x39, 0x35);
const QColor kPaidRed(0xD3, 0x2F, 0x2F);
const QColor kLinesGreen(0x4C, 0xAF, 0x50);
const QColor kBlinkBlue(0xE1, 0xF5, 0xFE);
const QColor kAmber(0xFF, 0xC1, 0x07);
const QColor kDeepOrange(0xE6, 0x4A, 0x19);

// Runs a task whose answer is not needed here (its failures are reported on their own).
QCoro::Task<void> discardResult(QCoro::Task<bool> task) {
    co_await std::move(task);
}

QLabel* pill(const QString& text, const QColor& background, const QColor& foreground,
             const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    MyFont::bold(foreground, 11).applyTo(label);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; "
                                        "padding: 1px 8px; }")
                             .arg(background.name(), foreground.name()));
    return label;
}

QToolButton* iconButton(AppIcon icon, const QString& tooltip, const QString& objectName,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(AppStyle::icon(icon, Qt::white, 18));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; }"));
    return button;
}

// The time since a round was sent, redrawn every minute while shown.
class RoundTimeLabel : public QLabel {
public:
    RoundTimeLabel(QDateTime sent, QWidget* parent)
        : QLabel(parent)
        , m_sent(std::move(sent)) {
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

private:
    void redraw() { setText(dashboard_rules::formatTimeAgo(m_sent, Clock::instance().now())); }
    QDateTime m_sent;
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

OrderCard::OrderCard(TableDashboardController* controller, const QString& name, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller)
    , m_name(name) {
    setObjectName(QStringLiteral("orderCard"));
    setProperty("orderName", name);
    setAcceptDrops(true);
    build();
}

void OrderCard::build() {
    const TableOrder* order = m_controller->board().order(m_name);
    if (!order) {
        return;
    }
    const bool blinking = m_controller->blinkingNames().contains(m_name);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#orderCard { background: %1; border-radius: 12px; "
                                 "border: 1px solid #E2E6EC; }")
                      .arg(blinking ? kBlinkBlue.name() : QStringLiteral("white")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = buildHeader(*order);
    layout->addWidget(m_header);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("cardBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 8, 10, 10);
    if (order->isZomato && !order->screenshotUrl.trimmed().isEmpty()) {
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->addWidget(new ZomatoOrderCardBody(
            order->screenshotUrl,
            order->zomatoStatus.isEmpty() ? ZomatoOrderUtils::kStatusPending : order->zomatoStatus,
            false, body));
    } else if (order->hasLines()) {
        bodyLayout->addWidget(buildLines(*order));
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
    layout->addWidget(body);
}

QWidget* OrderCard::buildHeader(const TableOrder& order) {
    const DashboardBoard& board = m_controller->board();
    const bool takeAway = board.isTakeAway(m_name);
    const bool zomato = board.isZomato(m_name);
    const bool hasLines = order.hasLines();
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("cardHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(
        QStringLiteral("QFrame#cardHeader { background: %1; border-top-left-radius: 12px; "
                       "border-top-right-radius: 12px; }")
            .arg(headerColor(zomato, order.isPaid, hasLines, takeAway).name()));
    header->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(6);
    if (!takeAway) {
        auto* icon = new QLabel(header);
        icon->setPixmap(AppStyle::iconPixmap(AppIcon::tableRestaurant, Qt::white, 18));
        row->addWidget(icon);
    }
    if (const auto number = dashboard_rules::takeAwayNumber(m_name); takeAway && number) {
        row->addWidget(pill(QStringLiteral("# %1").arg(*number), Qt::white, AppColors::navy,
                            QStringLiteral("takeAwayNumber"), header));
    }
    auto* title = new QLabel(dashboard_rules::shortDisplayName(m_name), header);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setTextFormat(Qt::PlainText);
    MyFont::bold(Qt::white, 15).applyTo(title);
    title->setMinimumWidth(20);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    if (hasLines) {
        const qint64 total = std::llround(dashboard_rules::orderTotal(order.rounds));
        row->addWidget(pill(QStringLiteral("\u20B9") + QString::number(total), Qt::white,
                            AppColors::navy, QStringLiteral("totalPill"), header));
    }
    QPointer<TableDashboardController> controller(m_controller);
    const QString name = m_name;
    if (hasLines && !order.isPaid &&
        DashboardSettings::orderCompletionNotificationEnabled().value()) {
        auto* notify = iconButton(AppIcon::schedule, QStringLiteral("Notify Admin"),
                                  QStringLiteral("notifyAdminButton"), header);
        connect(notify, &QToolButton::clicked, this, [controller, name] {
            [](QPointer<TableDashboardController> c, QString n) -> QCoro::Task<void> {
                ui::ConfirmDialogOptions options;
                options.title = QStringLiteral("Notify Admin");
                options.message = QStringLiteral(
                    "Are you sure you want to notify the admin that this order is completed?");
                options.confirmLabel = QStringLiteral("Notify");
                QCoro::Task<bool> asking = ui::showConfirmDialog(options);
                const bool yes = co_await std::move(asking);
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
                            QStringLiteral("futurePill"), header));
    }
    if (order.isPaid) {
        row->addWidget(
            pill(QStringLiteral("PAID"), Qt::white, kPaidRed, QStringLiteral("paidPill"), header));
    }
    return header;
}

QWidget* OrderCard::buildLines(const TableOrder& order) {
    auto* part = new QWidget(this);
    part->setObjectName(QStringLiteral("cardLines"));
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    TableItemSelectionController& selection = m_controller->selection();
    const QString docId = order.id;
    if (order.isFutureOrder && order.scheduledAt) {
        auto* scheduled = new QLabel(FutureOrderUtils::scheduledLabel(*order.scheduledAt), part);
        MyFont::semiBold(kDeepOrange, 12).applyTo(scheduled);
        layout->addWidget(scheduled);
    }
    QList<OrderItemRow*> rows;
    for (qsizetype r = 0; r < order.rounds.size(); ++r) {
        const OrderRound& round = order.rounds[r];
        for (const OrderLine& line : round.lines) {
            OrderItemRow::Options options;
            options.item = line;
            options.docId = docId;
            options.selectionController = &selection;
            options.selectionActive = selection.isSelectionModeFor(docId);
            options.lineSelected = selection.isSelected(TableItemKey::forLine(docId, line));
            auto* row = new OrderItemRow(options, part);
            rows.append(row);
            layout->addWidget(row);
        }
        if (const auto sent = dashboard_rules::earliestAddedAt(round.lines)) {
            layout->addWidget(new RoundTimeLabel(*sent, part));
        }
        if (r + 1 < order.rounds.size()) {
            layout->addWidget(new RoundSeparator(part));
        }
    }
    layout->addWidget(
        new TableItemSelectionActionBar(docId, &selection, TableItemSelectionAction::serve,
                                        m_controller->canModifyLatestRound(order.rounds), part));
    auto* footer = new QLabel(dashboard_rules::footerText(order.rounds), part);
    footer->setObjectName(QStringLiteral("cardFooter"));
    MyFont::semiBold(AppColors::navy, 12).applyTo(footer);
    layout->addSpacing(4);
    layout->addWidget(footer);
    return part;
}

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
    const qint64 revision = order->revision;
    const int rounds = static_cast<int>(order->rounds.size());
    [](QPointer<TableDashboardController> c, QString n, bool delivered, bool platform, qint64 rev,
       int count) -> QCoro::Task<void> {
        ui::ConfirmDialogOptions options;
        options.title =
            delivered ? QStringLiteral("Mark as Delivered?") : QStringLiteral("Mark as Served?");
        options.message =
            (delivered ? QStringLiteral("Are you sure you want to mark table '%1' as delivered?")
                       : QStringLiteral("Are you sure you want to mark table '%1' as served?"))
                .arg(n);
        options.confirmLabel = delivered ? QStringLiteral("Delivered") : QStringLiteral("Served");
        options.barrierDismissible = false;
        QCoro::Task<bool> asking = ui::showConfirmDialog(options);
        const bool yes = co_await std::move(asking);
        if (yes && c && platform) {
            co_await c->serveZomatoOrder(n);
        } else if (yes && c) {
            co_await c->finishBilledOrder(n, rev, count);
        }
    }(controller, name, takeAway, zomato, revision, rounds);
}

void OrderCard::tapBody() {
    const TableOrder* order = m_controller->board().order(m_name);
    if (order && order->isZomato && !order->screenshotUrl.trimmed().isEmpty()) {
        ZomatoScreenshotViewer::Options options;
        options.imageUrl = order->screenshotUrl;
        options.title = m_name;
        runDetached(ZomatoScreenshotViewer::show(options), kLog);
        return;
    }
    if (order && !order->hasLines()) {
        m_controller->openOrderingForCard(m_name);
    }
}

void OrderCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        m_pressMs = Clock::instance().now().toMSecsSinceEpoch();
    }
    QFrame::mousePressEvent(event);
}

void OrderCard::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressAt && (event->position().toPoint() - *m_pressAt).manhattanLength() >=
                         QApplication::startDragDistance()) {
        const qint64 held = Clock::instance().now().toMSecsSinceEpoch() - m_pressMs;
        m_pressAt.reset();
        if (held >= kLongPressMs) {
            startDrag();
            return;
        }
    }
    QFrame::mouseMoveEvent(event);
}

void OrderCard::mouseReleaseEvent(QMouseEvent* event) {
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
            m_pendingTap->stop();
        }
        event->accept();
        QPointer<OrderCard> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->doubleTapPaid();
            }
        });
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

bool OrderCard::isOnPaidMark(const QPoint& at) const {
    const auto* mark = findChild<QWidget*>(QStringLiteral("paidPill"));
    return mark && mark->isVisible() && mark->rect().contains(mark->mapFrom(this, at));
}

void OrderCard::doubleTapPaid() {
    const TableOrder* order = m_controller->board().order(m_name);
    const auto& reverse = DashboardEntryPoints::reverseBilling();
    if (order && order->isPaid && reverse) {
        reverse(order->id, m_name);
    }
}

void OrderCard::startDrag() {
    const TableOrder* order = m_controller->board().order(m_name);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kDragMimeType), m_name.toUtf8());
    drag->setMimeData(mime);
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
    setWindowOpacity(0.4);
    drag->exec(Qt::MoveAction);
    setWindowOpacity(1.0);
}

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
    const TableOrder* target = m_controller->board().order(m_name);
    if (target && target->hasLines()) {
        ui::ConfirmDialogOptions options;
        options.title = QStringLiteral("Cannot move items");
        options.message = dashboard_rules::shortDisplayName(m_name) +
                          QStringLiteral(" already has items. You can only drag orders to an "
                                         "empty table.");
        options.confirmLabel = QStringLiteral("OK");
        options.cancelLabel = QString();
        ui::showConfirmDialog(options);
        return;
    }
    runDetached(discardResult(m_controller->moveOrder(source, m_name)), kLog,
                QStringLiteral("Moving the order"));
}

} // namespace velmora
