/*
 * Shows one restaurant's admin accounts as cards and lets the console user add or remove admins.
 * The controller's admin and restaurant lists drive the page: a change in either one rebuilds the
 * cards, and nothing here edits the cards by hand after an action. Assigning and removing run as
 * detached coroutines that ask first, then await the controller, then report the outcome in a
 * message. Those coroutines outlive the click that started them, so they check a lifetime watch
 * after each wait before going on.
 */
#include "app/features/super_admin/views/restaurant_admins_view.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/views/console_page.h"
#include "app/features/super_admin/views/create_restaurant_admin_view.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/service_registry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "RestaurantAdminsView";
const QColor kActiveGreen{0x2E, 0x7D, 0x32};

// Makes a button that belongs to no layout. It therefore has to size itself here, and
// resizeEvent() places it over the page.
QPushButton* floatingButton(AppIcon icon, const QString& text, const QString& objectName,
                            QWidget* parent) {
    auto* button = new QPushButton(AppStyle::icon(icon, Qt::white, 20), text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    // The extra rule comes after the filled style on purpose: in a Qt style sheet the later of two
    // equally specific rules wins, so this radius and padding take effect.
    button->setStyleSheet(AppStyle::filledButton(AppColors::accent) +
                          QStringLiteral("QPushButton { border-radius: 16px; padding: 12px 20px; "
                                         "%1 }")
                              .arg(MyFont::bold(Qt::white, 15).styleSheet()));
    button->adjustSize();
    return button;
}

// Builds one line of a card: a small icon at the top left and a bold label with its value, which
// wraps and can be selected for copying.
QWidget* detailRow(AppIcon icon, const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto* symbol = new QLabel(row);
    symbol->setPixmap(AppStyle::iconPixmap(icon, AppColors::muted, 16));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    // Both parts are escaped because the label renders rich text. A value such as "a<b" becomes
    // "a&lt;b" and shows as typed instead of being read as a tag. The two-argument arg() fills
    // both places in one pass, so a "%1" inside a value stays as it is.
    auto* text = new QLabel(
        QStringLiteral("<b>%1:</b> %2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()), row);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(MyFont::regular(13, AppColors::bodyText).styleSheet());
    layout->addWidget(text, 1);
    return row;
}

// A list of admins to pick one from: the display name, the e-mail and the restaurants.
QWidget* adminChoiceDialog(const QList<UserProfile>& candidates, SuperAdminController& console) {
    // The content starts without a parent and is handed to makeDialogCard() at the end, which
    // wraps it for the dialog. The dialog's result is the uid passed to back(), not a whole
    // profile.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(AppStyle::label(QStringLiteral("Assign existing admin"),
                                      MyFont::bold(AppColors::navy, 18), content));
    auto* scroll = makePageScrollArea(content);
    auto* listWidget = new QWidget(scroll);
    auto* list = new QVBoxLayout(listWidget);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const UserProfile& admin : candidates) {
        // The e-mail is the first line of the subtitle. Restaurant names go on a line below it,
        // and an admin without any gets no empty second line.
        QString subtitle = admin.email;
        const QString names = console.restaurantNamesFor(admin);
        if (!names.isEmpty()) {
            subtitle += QLatin1Char('\n') + names;
        }
        // The whole row is one button with two labels laid out on top of it, so a click anywhere
        // in the row picks that admin.
        auto* row = new QPushButton(listWidget);
        row->setObjectName(QStringLiteral("candidate_") + admin.uid);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; "
                                          "border-bottom: 1px solid %1; background: white; "
                                          "padding: 10px 4px; } QPushButton:hover { background: "
                                          "%2; }")
                               .arg(AppColors::divider.name(), AppColors::chip.name()));
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(6, 8, 6, 8);
        rowLayout->setSpacing(2);
        auto* title = AppStyle::label(SuperAdminController::displayName(admin),
                                      MyFont::semiBold(AppColors::navy, 14), row);
        // Without this the label would take the mouse events itself, and the button under it would
        // miss clicks and hover on the text. The subtitle below needs the same.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(title);
        auto* sub = AppStyle::label(subtitle, MyFont::regular(12, AppColors::muted), row);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(sub);
        // A QPushButton works out its size from its own text and icon, both empty here, and
        // ignores a layout placed inside it. The height has to come from the layout, or the two
        // labels would be squeezed.
        row->setMinimumHeight(rowLayout->sizeHint().height());
        // The uid is copied into the handler, since the loop variable is gone by the time of the
        // click. Passing it to back() closes the dialog and hands the uid to the coroutine waiting
        // in showAssignExistingDialog().
        QObject::connect(row, &QPushButton::clicked, row,
                         [uid = admin.uid] { ui::Navigator::root().back(uid); });
        list->addWidget(row);
    }
    list->addStretch();
    scroll->setWidget(listWidget);
    // A short list gets just the height it needs, a long one scrolls. Rows adding up to 180 px
    // give 184, while rows adding up to 600 px stop at 360. The list must be filled before this
    // line, as its size hint is read here.
    scroll->setMinimumHeight(std::min(360, listWidget->sizeHint().height() + 4));
    layout->addWidget(scroll, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(AppStyle::textButton(AppColors::navy));
    // Goes back without a uid. The waiting coroutine takes an invalid result as "nothing chosen"
    // and stops.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [] { ui::Navigator::root().back(); });
    layout->addWidget(cancel, 0, Qt::AlignRight);
    return ui::makeDialogCard(content, 420);
}

} // namespace

// Keeps its own copy of the restaurant, so the title and the messages use the name as it was when
// the page opened. The controller is held by reference and has to outlive the page.
RestaurantAdminsView::RestaurantAdminsView(Restaurant restaurant, QWidget* parent)
    : QWidget(parent)
    , m_restaurant(std::move(restaurant))
    , m_controller(ui::Registry::find<SuperAdminController>()) {
    setObjectName(QStringLiteral("RestaurantAdminsView"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#RestaurantAdminsView { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Admins – ") + m_restaurant.name, this);
    // Goes back only while this page is the navigator's current one. A second click that arrives
    // after the page has been left would otherwise close whatever page is on top by then.
    connect(bar.back, &QToolButton::clicked, this, [this] {
        if (ui::Navigator::root().currentWidget() == this) {
            ui::Navigator::root().back();
        }
    });
    outer->addWidget(bar.bar);
    // The order of the two pages matters: index 0 is the text for an empty list, index 1 the
    // scrolling cards. renderAdmins() switches by these numbers.
    m_body = new QStackedWidget(this);
    auto* empty = AppStyle::label(QStringLiteral("No admin accounts for this restaurant yet."),
                                  MyFont::regular(15, AppColors::muted), m_body);
    empty->setObjectName(QStringLiteral("noAdminsText"));
    empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(empty);
    auto* scroll = makePageScrollArea(m_body);
    auto* content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(16, 16, 16, 160); // room for the two floating buttons
    m_list->setSpacing(12);
    scroll->setWidget(content);
    m_body->addWidget(scroll);
    outer->addWidget(m_body, 1);

    // Both buttons are children of the page itself and not of the outer layout, so they float
    // above the cards and do not move when the list scrolls.
    m_assignButton = floatingButton(AppIcon::add, QStringLiteral("Assign existing"),
                                    QStringLiteral("assignExistingButton"), this);
    connect(m_assignButton, &QPushButton::clicked, this, [this] { showAssignExistingDialog(); });
    m_createButton = floatingButton(AppIcon::add, QStringLiteral("Create Admin"),
                                    QStringLiteral("createAdminButton"), this);
    connect(m_createButton, &QPushButton::clicked, this,
            [this] { ui::Navigator::root().push(CreateRestaurantAdminView::route(m_restaurant)); });
    // Each card also prints the names of the admin's restaurants, so a change in the restaurant
    // list has to redraw the cards just as a change in the admin list does.
    m_controller.admins.bind(this, [this](const auto&) { renderAdmins(); });
    m_controller.restaurants.bind(this, [this](const auto&) { renderAdmins(); });
    // Draws what the controller holds now. This has to come after m_body and m_list are created,
    // as renderAdmins() uses both.
    renderAdmins();
}

// The builder holds a copy of the restaurant, so the route stays usable after the caller's object,
// such as the one behind a card, is gone. The page is created only when the builder is called.
ui::RouteSpec RestaurantAdminsView::route(const Restaurant& restaurant) {
    return ui::RouteSpec{QString::fromLatin1(kRouteName),
                         [restaurant] { return new RestaurantAdminsView(restaurant); }};
}

// Stacks the two buttons in the bottom right corner, 24 px from the edges with 12 px between them.
// In an 800 x 600 page with buttons 44 px high and 160 and 180 px wide, "Create Admin" lands at
// (616, 532) and "Assign existing" at (596, 476). Together they reach 124 px up, which fits the
// 160 px left free below the cards.
void RestaurantAdminsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_createButton->adjustSize();
    m_assignButton->adjustSize();
    const int right = width() - 24;
    // This button is placed first because the other one is measured from its y position.
    m_createButton->move(right - m_createButton->width(), height() - m_createButton->height() - 24);
    m_assignButton->move(right - m_assignButton->width(),
                         m_createButton->y() - m_assignButton->height() - 12);
    // Raised last, so that the page body, a sibling of the buttons, cannot cover them.
    m_createButton->raise();
    m_assignButton->raise();
}

// Rebuilds the list from nothing on each change. The old cards and the old stretch have to go
// first, or each redraw would add a second set below them.
void RestaurantAdminsView::renderAdmins() {
    clearLayout(m_list);
    const QList<UserProfile> admins = m_controller.adminsForRestaurant(m_restaurant.id);
    m_body->setCurrentIndex(admins.isEmpty() ? 0 : 1);
    for (const UserProfile& admin : admins) {
        m_list->addWidget(adminCard(admin, m_list->parentWidget()));
    }
    // The stretch takes the spare height, so a few cards stay at the top and keep their natural
    // size.
    m_list->addStretch(1);
}

// Builds the card for one admin. It is a picture of the profile at this moment: nothing in it
// updates later, because renderAdmins() replaces the whole card.
QWidget* RestaurantAdminsView::adminCard(const UserProfile& admin, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("adminCard"));
    card->setProperty("uid", admin.uid);
    card->setStyleSheet(QStringLiteral("QFrame#adminCard { background: white; border: 1px solid "
                                       "%1; border-radius: 12px; }")
                            .arg(AppColors::divider.name()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* avatar = new QLabel(card);
    const QString name = SuperAdminController::displayName(admin);
    // The avatar shows the first letter of the display name, so "maria" gives "M". An empty name
    // leaves the circle blank.
    avatar->setText(name.left(1).toUpper());
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    avatar->setObjectName(QStringLiteral("adminAvatar"));
    // A radius of 20 px is half the fixed 40 px size, which turns the square label into a circle.
    avatar->setStyleSheet(
        QStringLiteral("QLabel#adminAvatar { background: %1; border-radius: "
                       "20px; %2 }")
            .arg(AppColors::navy.name(), MyFont::bold(Qt::white, 16).styleSheet()));
    top->addWidget(avatar, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* title = AppStyle::label(name, MyFont::bold(AppColors::navy, 15), card);
    title->setObjectName(QStringLiteral("adminName"));
    names->addWidget(title);
    names->addWidget(AppStyle::label(admin.email, MyFont::regular(13, AppColors::muted), card));
    top->addLayout(names, 1);
    const QColor color = admin.active ? kActiveGreen : AppColors::error;
    auto* badge =
        AppStyle::label(admin.active ? QStringLiteral("Active") : QStringLiteral("Inactive"),
                        MyFont::semiBold(color, 12), card);
    badge->setObjectName(QStringLiteral("adminStatusBadge"));
    // Added to the label's present style sheet, since setting only the new rule would drop the
    // font it was created with. The object name in the selector keeps the tint to this badge.
    badge->setStyleSheet(badge->styleSheet() +
                         QStringLiteral("QLabel#adminStatusBadge { background: %1; border-radius: "
                                        "10px; padding: 3px 10px; }")
                             .arg(AppStyle::rgba(color, 30)));
    top->addWidget(badge, 0, Qt::AlignTop);
    // Only active admins can be removed. Deactivated ones are still listed, but their card has no
    // button.
    if (admin.active) {
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteAdminButton"));
        remove->setIcon(AppStyle::icon(AppIcon::deleteBin, AppColors::error, 20));
        remove->setToolTip(QStringLiteral("Delete admin"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        // The profile is copied into the handler, because the reference passed to this method does
        // not outlast the redraw that made the card.
        connect(remove, &QToolButton::clicked, this,
                [this, admin] { showDeleteAdminDialog(admin); });
        top->addWidget(remove, 0, Qt::AlignTop);
    }
    layout->addLayout(top);
    layout->addSpacing(4);
    layout->addWidget(detailRow(AppIcon::lock, QStringLiteral("Role"), admin.role, card));
    const QString restaurants = m_controller.restaurantNamesFor(admin);
    if (!restaurants.trimmed().isEmpty()) {
        layout->addWidget(
            detailRow(AppIcon::restaurant, QStringLiteral("Restaurants"), restaurants, card));
    }
    // The creation time is optional, and without it the row is left out and no placeholder is
    // shown.
    if (admin.createdAt) {
        layout->addWidget(detailRow(
            AppIcon::schedule, QStringLiteral("Created"),
            dates::formatDate(*admin.createdAt, QStringLiteral("dd MMM yyyy, hh:mm a")), card));
    }
    layout->addWidget(detailRow(AppIcon::info, QStringLiteral("User ID"), admin.uid, card));
    return card;
}

// Offers the admins the controller says can be assigned. The check for an empty list comes before
// the dialog, so the user gets a message and not a dialog with nothing to pick.
void RestaurantAdminsView::showAssignExistingDialog() {
    const QList<UserProfile> candidates = m_controller.adminsAvailableToAssign(m_restaurant.id);
    if (candidates.isEmpty()) {
        showConsoleMessage(QStringLiteral("No other active admins are available to assign."));
        return;
    }
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
    // parameters in its own frame, while the lambda object, and any captures in it, would be gone
    // once this statement ends and the task is still waiting.
    runDetached(
        [](LifetimeGuard::Watch alive, SuperAdminController& console, QList<UserProfile> offered,
           Restaurant restaurant) -> QCoro::Task<void> {
            ui::DialogOptions options;
            options.name = QStringLiteral("assignExistingAdmin");
            QCoro::Task<QVariant> choosing = ui::showDialog(
                [offered, &console] { return adminChoiceDialog(offered, console); }, options);
            const QVariant chosen = co_await std::move(choosing);
            // Two reasons to stop without a change: the page was closed while the dialog was open,
            // or the dialog ended without a choice.
            if (!alive || !chosen.isValid()) {
                co_return;
            }
            const QString uid = chosen.toString();
            // The dialog returns only a uid, so the profile is looked up in the same list that was
            // offered. A uid that is not in it ends the task.
            const auto it = std::find_if(offered.cbegin(), offered.cend(),
                                         [&](const UserProfile& a) { return a.uid == uid; });
            if (it == offered.cend()) {
                co_return;
            }
            const UserProfile admin = *it;
            QCoro::Task<std::optional<QString>> assigning =
                console.assignExistingAdmin(admin, restaurant.id);
            // The result holds the error text on failure and is empty on success.
            const std::optional<QString> failure = co_await std::move(assigning);
            // The assignment has already run its course here. If the page is gone, only the
            // message is dropped.
            if (!alive) {
                co_return;
            }
            if (failure) {
                showConsoleMessage(*failure, true);
            } else {
                showConsoleMessage(SuperAdminController::displayName(admin) +
                                   QStringLiteral(" can now manage ") + restaurant.name +
                                   QStringLiteral("."));
            }
        }(m_lifetime.watch(), m_controller, candidates, m_restaurant),
        QString::fromLatin1(kTag));
}

// Asks for confirmation, then takes the admin off this restaurant. The profile and the restaurant
// are copied into the coroutine, so a redraw during the wait does not affect them.
void RestaurantAdminsView::showDeleteAdminDialog(const UserProfile& admin) {
    runDetached(
        [](LifetimeGuard::Watch alive, SuperAdminController& console, UserProfile target,
           Restaurant restaurant) -> QCoro::Task<void> {
            // Changes only the wording of the dialog. An admin with two restaurants is asked about
            // "Remove from restaurant?", one with a single restaurant about "Delete admin?", and
            // the same controller call follows in both cases.
            const bool several = target.assignedRestaurantIds().size() > 1;
            const QString name = SuperAdminController::displayName(target);
            ui::ConfirmDialogOptions options;
            options.title = several ? QStringLiteral("Remove from restaurant?")
                                    : QStringLiteral("Delete admin?");
            options.message =
                QStringLiteral("Remove ") + name + QStringLiteral(" from ") + restaurant.name +
                QStringLiteral("?\n\n") +
                (several ? QStringLiteral("They will keep the same login and still manage their "
                                          "other restaurants.")
                         : QStringLiteral("They will lose access to the app immediately. Their "
                                          "login email is not deleted from Firebase Auth, but "
                                          "they cannot sign in while deactivated."));
            options.confirmLabel = QStringLiteral("Delete");
            options.destructive = true;
            // Named before the wait: g++ 12 destroys temporaries of an awaited call twice.
            QCoro::Task<bool> asking = ui::showConfirmDialog(options);
            const bool confirmed = co_await std::move(asking);
            // Nothing has been changed up to this point, so a refusal or a closed page simply ends
            // the task.
            if (!confirmed || !alive) {
                co_return;
            }
            QCoro::Task<std::optional<QString>> removing =
                console.deleteRestaurantAdmin(target, restaurant.id);
            const std::optional<QString> failure = co_await std::move(removing);
            if (!alive) {
                co_return;
            }
            if (failure) {
                showConsoleMessage(*failure, true);
            } else {
                // The name was worked out before the dialog, so the message names the admin as the
                // question did. The card itself changes only through the bound lists.
                showConsoleMessage(name + QStringLiteral(" has been removed."));
            }
        }(m_lifetime.watch(), m_controller, admin, m_restaurant),
        QString::fromLatin1(kTag));
}

} // namespace velmora
