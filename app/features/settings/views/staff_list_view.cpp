/*
 * Shows a page whose cards mirror a live staff subscription. The constructor builds the list body
 * and a floating button, then subscribes through the controller; a delivered list goes to
 * showMembers, which rebuilds the cards from scratch, and an error replaces them with its text.
 * The card buttons start detached coroutines that ask for confirmation, call the controller and
 * report the outcome in the message bar. They never edit the list themselves: a change becomes
 * visible when the subscription delivers again. Because callbacks and coroutines can resume after
 * widgets are gone, they check a lifetime handle or a QPointer first.
 */
#include "app/features/settings/views/staff_list_view.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/settings/controllers/staff_controller.h"
#include "app/features/settings/views/create_staff_view.h"
#include "app/features/settings/widgets/live_list_body.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "StaffListView";

// Shared look of the two card buttons: a 22 px icon centred in a fixed 40 px square, which leaves
// a 9 px margin round the icon as click area. The parent owns the button; the caller still has to
// connect it and put it in a layout.
QToolButton* cardButton(AppIcon icon, const QColor& color, const QString& tooltip,
                        const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setIcon(AppStyle::icon(icon, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

StaffListView::StaffListView(QWidget* parent)
    : QWidget(parent)
    , m_controller(ui::Registry::find<StaffController>()) {
    setObjectName(QStringLiteral("staffListView"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set. The
    // selector below names the object so that the colour does not spread to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#staffListView { background: %1; }")
                      .arg(AppColors::background.name()));
    m_body = new LiveListBody(10, this);
    m_body->setObjectName(QStringLiteral("staffList"));
    // Keeps the last card clear of the floating button. The body adds this to its own 16 px
    // margin, giving 80 px, while a button at its minimum height of 48 px, placed 20 px above the
    // edge, covers 68 px.
    m_body->setBottomInset(64);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Staff"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);
    layout->addWidget(m_body, 1);

    // The button is a direct child that is deliberately left out of the layout, so it can float
    // over the list; placeAddButton gives it its position.
    m_addButton = new QPushButton(AppStyle::icon(AppIcon::add, Qt::white, 20),
                                  QStringLiteral("Add Staff"), this);
    m_addButton->setObjectName(QStringLiteral("addStaffButton"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setMinimumHeight(48);
    m_addButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 24px; padding: 0 22px; %2 }")
            .arg(AppColors::accent.name(), MyFont::semiBold(Qt::white, 14).styleSheet()));
    m_addButton->adjustSize();
    connect(m_addButton, &QPushButton::clicked, this,
            [] { ui::Navigator::root().push(CreateStaffView::route()); });

    // Both callbacks hold a copy of this handle and test it before they use the captured this
    // pointer. The subscription comes after the widgets are built because the callbacks write to
    // m_body.
    auto watch = m_lifetime.watch();
    m_watch = m_controller.watchStaff(
        [this, watch](const QList<StaffMember>& members) {
            if (watch) {
                showMembers(members);
            }
        },
        [this, watch](const QString& message) {
            if (watch) {
                m_body->showError(message);
            }
        });
}

StaffListView::~StaffListView() {
    // Ends the subscription while the view is still whole: the members are destroyed after this
    // body, and the child widgets, m_body among them, only in the QWidget destructor.
    m_watch.cancel();
}

ui::RouteSpec StaffListView::route() {
    // The route carries a builder, not a widget, so a new view with its own subscription is made
    // each time the builder runs.
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new StaffListView; }};
}

void StaffListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the button, so it has to be moved again whenever the view changes size.
    placeAddButton();
}

void StaffListView::placeAddButton() {
    // The size must be settled first, since the position is computed from it. In a 400 by 600
    // view, a 140 by 48 button lands at x = 400 - 140 - 20 = 240 and y = 600 - 48 - 20 = 532.
    // Raising it afterwards keeps it above the list body, its sibling.
    m_addButton->adjustSize();
    m_addButton->move(width() - m_addButton->width() - 20, height() - m_addButton->height() - 20);
    m_addButton->raise();
}

void StaffListView::showMembers(const QList<StaffMember>& members) {
    // The empty text is a page of its own, so this branch returns without clearing; the former
    // cards stay in the hidden list page until the next non-empty list.
    if (members.isEmpty()) {
        m_body->showEmpty(std::nullopt, QStringLiteral("No staff yet"),
                          QStringLiteral("Tap \"Add Staff\" to create login accounts for your "
                                         "team."));
        return;
    }
    // Has to come before the first addCard: it drops the old cards, which would otherwise appear
    // twice, and turns to the list page. Cards are not compared or reused, so a pointer to one
    // does not outlive the next non-empty list.
    m_body->clearCards();
    for (const StaffMember& member : members) {
        m_body->addCard(staffCard(member));
    }
}

QWidget* StaffListView::staffCard(const StaffMember& member) {
    auto* card = new QFrame(m_body->cardParent());
    // The member's id makes the name unique per card, and confirmDelete finds the card by it; the
    // two prefixes must stay the same.
    card->setObjectName(QStringLiteral("staffCard_") + member.id);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The selector is tied to this one object name because QLabel derives from QFrame: a plain
    // QFrame rule would also draw the border round the labels inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; "
                                       "border: 1px solid %2; }")
                            .arg(card->objectName(), AppColors::divider.name()));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 12, 8, 12);
    layout->setSpacing(12);

    // An empty name has no first letter, so "S" stands in for it; "ravi" gives "r", which is put
    // in upper case below.
    const QString initial = member.name.isEmpty() ? QStringLiteral("S") : member.name.left(1);
    auto* avatar = AppStyle::label(initial.toUpper(), MyFont::bold(AppColors::accent, 18), card);
    avatar->setObjectName(QStringLiteral("staffAvatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(avatar->styleSheet() +
                          QStringLiteral("QLabel#staffAvatar { background: %1; border-radius: "
                                         "22px; }")
                              .arg(AppStyle::rgba(AppColors::accent, 30)));
    layout->addWidget(avatar);

    auto* texts = new QWidget(card);
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(4);
    auto* name = AppStyle::label(member.name, MyFont::semiBold(AppColors::navy, 15), texts);
    name->setObjectName(QStringLiteral("staffName"));
    textLayout->addWidget(name);
    auto* mailRow = new QHBoxLayout;
    mailRow->setSpacing(6);
    auto* mailIcon = new QLabel(texts);
    mailIcon->setPixmap(AppStyle::iconPixmap(AppIcon::mail, AppColors::muted, 14));
    mailRow->addWidget(mailIcon);
    // The address takes the rest of the row through its stretch of 1, next to the fixed icon.
    auto* email = new ui::ElidedLabel(texts);
    email->setFullText(member.email);
    email->setObjectName(QStringLiteral("staffEmail"));
    email->setStyleSheet(MyFont::regular(13, AppColors::muted).styleSheet());
    mailRow->addWidget(email, 1);
    textLayout->addLayout(mailRow);
    // The stretch gives the texts all spare width, which pushes the two buttons to the right edge.
    layout->addWidget(texts, 1);

    auto* reset =
        cardButton(AppIcon::mail, AppColors::accent, QStringLiteral("Send password reset email"),
                   QStringLiteral("resetButton"), card);
    // The member is captured by value: the reference points into the delivered list, which need
    // not exist any more when the button is clicked.
    connect(reset, &QToolButton::clicked, this, [this, member] { confirmReset(member); });
    layout->addWidget(reset);
    auto* remove = cardButton(AppIcon::deleteBin, AppColors::error, QStringLiteral("Delete staff"),
                              QStringLiteral("deleteButton"), card);
    connect(remove, &QToolButton::clicked, this, [this, member] { confirmDelete(member); });
    layout->addWidget(remove);
    return card;
}

void StaffListView::confirmDelete(const StaffMember& member) {
    QPointer<QWidget> card = findChild<QWidget*>(QStringLiteral("staffCard_") + member.id);
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine frame and survive suspension, whereas captures would live in the temporary
    // closure, which is gone once this statement ends. The controller is passed by reference and
    // must outlive the task.
    runDetached(
        [](QPointer<QWidget> shown, StaffController& controller,
           StaffMember who) -> QCoro::Task<void> {
            ui::ConfirmDialogOptions options;
            options.title = QStringLiteral("Delete staff?");
            options.message =
                QStringLiteral("Remove ") + who.name +
                QStringLiteral(" from your team?\n\nThey will lose access to the app immediately. "
                               "Their login email is not deleted from Firebase, but they cannot "
                               "sign in.");
            options.confirmLabel = QStringLiteral("Delete");
            options.destructive = true;
            const bool confirmed = co_await ui::showConfirmDialog(options);
            if (!confirmed || !shown) {
                co_return;
            }
            auto removal = controller.deleteStaff(who);
            const auto failure = co_await std::move(removal);
            if (shown) {
                ui::MessageBar::showText(failure ? *failure
                                                 : who.name + QStringLiteral(" has been removed."));
            }
        }(card, m_controller, member),
        QString::fromLatin1(kTag), QStringLiteral("Removing a staff member"));
}

void StaffListView::confirmReset(const StaffMember& member) {
    // The guard follows the view, not the card, so a list update that rebuilds the cards while the
    // dialog is open does not stop the request.
    auto watch = m_lifetime.watch();
    runDetached(
        [](LifetimeGuard::Watch alive, StaffController& controller,
           StaffMember who) -> QCoro::Task<void> {
            ui::ConfirmDialogOptions options;
            options.title = QStringLiteral("Reset password?");
            options.message = QStringLiteral("Send a password reset link to ") + who.email +
                              QStringLiteral("?\n\n") + who.name +
                              QStringLiteral(" will receive an email and can set a new password.");
            options.confirmLabel = QStringLiteral("Send email");
            const bool confirmed = co_await ui::showConfirmDialog(options);
            // Tested again after each suspension. If the view goes away during the dialog, nothing
            // is sent; if it goes away during the request, the request has already been made and
            // only the message is dropped.
            if (!confirmed || !alive) {
                co_return;
            }
            auto request = controller.sendPasswordResetEmail(who);
            const auto failure = co_await std::move(request);
            if (alive) {
                // The result is an optional text: a value is the failure message, shown as it is,
                // and no value means success.
                ui::MessageBar::showText(failure ? *failure
                                                 : QStringLiteral("Password reset email sent to ") +
                                                       who.email + QStringLiteral("."));
            }
        }(watch, m_controller, member),
        QString::fromLatin1(kTag), QStringLiteral("Sending a password reset"));
}

} // namespace velmora
