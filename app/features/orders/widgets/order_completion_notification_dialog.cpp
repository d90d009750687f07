/*
 * Builds the completion card, rings the bell and shows the card as a dialog route on the root
 * navigator. show() pops alerts from the top, pushes a new route and waits until it ends; the
 * route's builder puts a CompletionBody into a centring holder. The body starts the bell and the
 * countdown while it is constructed. The close button and the timer both end in closeDialog(),
 * which looks up the route that holds the body and removes it.
 */
#include "app/features/orders/widgets/order_completion_notification_dialog.h"

#include "app/core/utils/order_name_utils.h"
#include "app/features/orders/services/bell_sounds.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/audio/bell_player.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

// The card: orange header with icon, title and close button, then the text. Owns the bell's
// player and the auto-close timer; both end with it.
class CompletionBody : public QFrame {
public:
    CompletionBody(const QString& orderName, const QString& notifiedBy)
        : m_player(audio::BellPlayer::create()) {
        setObjectName(QStringLiteral("orderCompletionDialog"));
        setAttribute(Qt::WA_StyledBackground, true);
        // QLabel is a QFrame too, so the rule names the card's object; a bare QFrame rule would
        // give the labels inside the same background and corners.
        setStyleSheet(QStringLiteral("QFrame#orderCompletionDialog { background: white; "
                                     "border-radius: 14px; }"));
        setMaximumWidth(420);
        setMinimumWidth(320);
        auto* layout = new QVBoxLayout(this);
        // No margin at the top and sides, so that the header reaches the card's edges; the labels
        // below bring their own 18 pixels at each side.
        layout->setContentsMargins(0, 0, 0, 16);
        auto* header = new QFrame(this);
        header->setObjectName(QStringLiteral("completionHeader"));
        header->setAttribute(Qt::WA_StyledBackground, true);
        // The top corners repeat the card's 14 pixel radius, as a square header would paint over
        // the rounding.
        header->setStyleSheet(QStringLiteral("QFrame#completionHeader { background: %1; "
                                             "border-top-left-radius: 14px; "
                                             "border-top-right-radius: 14px; }")
                                  .arg(AppColors::accent.name()));
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(14, 10, 8, 10);
        auto* icon = new QLabel(header);
        icon->setObjectName(isTakeAwayOrderName(orderName) ? QStringLiteral("takeAwayIcon")
                                                           : QStringLiteral("billIcon"));
        icon->setPixmap(AppStyle::iconPixmap(isTakeAwayOrderName(orderName) ? AppIcon::restaurant
                                                                            : AppIcon::payments,
                                             Qt::white, 22));
        row->addWidget(icon);
        auto* title = new QLabel(QStringLiteral("Order Completed"), header);
        MyFont::bold(Qt::white, 17).applyTo(title);
        row->addWidget(title, 1);
        auto* close = new QToolButton(header);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setToolTip(QStringLiteral("Close"));
        close->setIcon(AppStyle::icon(AppIcon::close, Qt::white, 20));
        close->setAutoRaise(true);
        QObject::connect(close, &QToolButton::clicked, this, [this] { closeDialog(); });
        row->addWidget(close);
        layout->addWidget(header);
        auto* text = new QLabel(
            orderName + QStringLiteral(" order is completed. Please generate the bill."), this);
        text->setObjectName(QStringLiteral("completionText"));
        text->setWordWrap(true);
        // Plain text shows an order name with "<" or "&" as it was typed instead of reading it as
        // markup.
        text->setTextFormat(Qt::PlainText);
        MyFont::semiBold(AppColors::bodyText, 15).applyTo(text);
        // A notifier that is empty or only blanks, such as "  ", is shown as "Staff".
        auto* by = new QLabel(QStringLiteral("Notified by: ") + (notifiedBy.trimmed().isEmpty()
                                                                     ? QStringLiteral("Staff")
                                                                     : notifiedBy.trimmed()),
                              this);
        by->setObjectName(QStringLiteral("completionNotifier"));
        MyFont::regular(13, AppColors::muted).applyTo(by);
        for (QLabel* label : {text, by}) {
            label->setContentsMargins(18, 6, 18, 0);
            layout->addWidget(label);
        }
        // Sound is optional: a standard exception from the player is dropped, and the card still
        // appears and closes on time. Release mode and rate are set before play() so that they
        // apply to this ring.
        try {
            m_player->stop();
            m_player->setReleaseMode(audio::ReleaseMode::stop);
            m_player->setPlaybackRate(1.0);
            m_player->play(BellSounds::kCompleteBell);
        } catch (const std::exception&) {
        }
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { closeDialog(); });
        // The countdown runs from construction, not from the moment the card is first painted.
        m_timer.start(OrderCompletionNotificationDialog::kAutoCloseMs);
    }

    // Silences the bell also when the card is destroyed without closeDialog(), for example
    // together with its parent.
    ~CompletionBody() override {
        m_timer.stop();
        if (m_player) {
            m_player->stop();
        }
    }

private:
    // Removes the route by its id instead of going back, because another route may lie on top of
    // this one. The search matches the route whose widget contains this card; isAncestorOf() is
    // false for the widget itself, so it relies on the holder made in show(). It returns right
    // after the removal, which may destroy the card, and does nothing when no route matches.
    void closeDialog() {
        m_timer.stop();
        m_player->stop();
        auto& navigator = ui::Navigator::root();
        for (const ui::RouteId id : navigator.routeIds()) {
            if (navigator.widgetOf(id) && navigator.widgetOf(id)->isAncestorOf(this)) {
                navigator.removeRoute(id);
                return;
            }
        }
    }

    std::unique_ptr<audio::BellPlayer> m_player;
    QTimer m_timer;
};

} // namespace

QCoro::Task<void> OrderCompletionNotificationDialog::show(QString orderName, QString notifiedBy) {
    auto& navigator = ui::Navigator::root();
    while (navigator.currentRouteName() == QLatin1String(kRouteName)) {
        navigator.back();
    }
    ui::RouteSpec spec;
    spec.name = QLatin1String(kRouteName);
    spec.kind = ui::RouteKind::dialog;
    spec.barrierDismissible = true;
    // The names are captured by value, so the builder does not depend on the lifetime of this
    // coroutine's parameters.
    spec.build = [orderName, notifiedBy]() -> QWidget* {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setAlignment(Qt::AlignCenter);
        layout->addWidget(new CompletionBody(orderName, notifiedBy), 0, Qt::AlignCenter);
        return holder;
    };
    QCoro::Task<QVariant> shown = navigator.pushForResult(std::move(spec));
    // The route's result is dropped: the caller learns that the dialog has ended, not how.
    co_await std::move(shown);
}

} // namespace velmora
