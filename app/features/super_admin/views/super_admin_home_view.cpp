/*
 * Shows the restaurants as cards, each with its status, contact details and actions, and is the
 * starting point for the create, edit and admin pages. A change in the controller's restaurant
 * list rebuilds all cards, while a change in the admin list only rewrites one line on each card.
 * Activating and deactivating go through the controller in detached coroutines, and the cards
 * follow the stored list, not the click.
 */
#include "app/features/super_admin/views/super_admin_home_view.h"

#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/views/console_page.h"
#include "app/features/super_admin/views/create_restaurant_admin_view.h"
#include "app/features/super_admin/views/create_restaurant_view.h"
#include "app/features/super_admin/views/edit_restaurant_view.h"
#include "app/features/super_admin/views/restaurant_admins_view.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"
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

constexpr auto kTag = "SuperAdminHomeView";
const QColor kActiveGreen{0x2E, 0x7D, 0x32};

// Makes one action button for a card, either filled with the color or white with a colored outline
// and text. The add icon is left out here, so a caller that wants it has to set it afterwards.
QPushButton* cardButton(AppIcon icon, const QString& text, const QString& objectName,
                        const QColor& color, bool filled, QWidget* parent) {
    auto* button = new QPushButton(
        icon == AppIcon::add ? QIcon() : AppStyle::icon(icon, filled ? Qt::white : color, 16), text,
        parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        filled ? AppStyle::filledButton(color) +
                     QStringLiteral("QPushButton { padding: 6px 14px; %1 }")
                         .arg(MyFont::semiBold(Qt::white, 13).styleSheet())
               : QStringLiteral("QPushButton { background: white; border: 1px solid %1; "
                                "border-radius: 8px; padding: 6px 12px; %2 }")
                     .arg(filled ? color.name() : AppStyle::rgba(color, 120),
                          MyFont::semiBold(color, 13).styleSheet()));
    return button;
}

QLabel* badge(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = AppStyle::label(text, MyFont::semiBold(color, 12), parent);
    label->setObjectName(QStringLiteral("statusBadge"));
    // Extends the label's own style sheet, so the font set a moment ago is kept. Text and
    // background tint come from the same color.
    label->setStyleSheet(label->styleSheet() +
                         QStringLiteral("QLabel#statusBadge { background: %1; border-radius: 10px; "
                                        "padding: 3px 10px; }")
                             .arg(AppStyle::rgba(color, 30)));
    return label;
}

} // namespace

// Builds the fixed frame of the page once: the bar, the body and the floating button. The bindings
// and the first drawing come last, because they use the widgets created above them. The controller
// is held by reference and has to outlive the page.
SuperAdminHomeView::SuperAdminHomeView(QWidget* parent)
    : QWidget(parent)
    , m_controller(ui::Registry::find<SuperAdminController>()) {
    setObjectName(QStringLiteral("SuperAdminHomeView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#SuperAdminHomeView { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const PageAppBar bar = makePageAppBar(QStringLiteral("Super Admin"), this);
    // The shared page bar comes with a back button, which this page does not offer. The bar's
    // margins are then set anew for a title without a button before it.
    bar.back->hide();
    bar.layout->setContentsMargins(16, 0, 8, 0);
    auto* signOut = addPageBarAction(bar, AppIcon::logout, Qt::white, QStringLiteral("Sign out"),
                                     QStringLiteral("signOutButton"));
    // Signing out is asynchronous, so it is started as a detached task and the click returns at
    // once.
    connect(signOut, &QToolButton::clicked, this,
            [this] { runDetached(m_controller.signOut(), QString::fromLatin1(kTag)); });
    outer->addWidget(bar.bar);

    // Index 0 is the text for an empty list and index 1 the scrolling cards. renderRestaurants()
    // relies on this order.
    m_body = new QStackedWidget(this);
    auto* empty = AppStyle::label(
        QStringLiteral("No restaurants yet.\nTap \"Add Restaurant\" to create one."),
        MyFont::regular(15, AppColors::muted), m_body);
    empty->setObjectName(QStringLiteral("noRestaurantsText"));
    empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(empty);
    auto* scroll = makePageScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("restaurantList"));
    auto* content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(16, 16, 16, 96); // room for the floating button
    m_list->setSpacing(12);
    scroll->setWidget(content);
    m_body->addWidget(scroll);
    outer->addWidget(m_body, 1);

    // Not part of any layout: resizeEvent() places it above the list, so it stays put while the
    // cards scroll.
    m_addButton = new QPushButton(AppStyle::icon(AppIcon::add, Qt::white, 20),
                                  QStringLiteral("Add Restaurant"), this);
    m_addButton->setObjectName(QStringLiteral("addRestaurantButton"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setStyleSheet(AppStyle::filledButton(AppColors::accent) +
                               QStringLiteral("QPushButton { border-radius: 16px; padding: 12px "
                                              "20px; %1 }")
                                   .arg(MyFont::bold(Qt::white, 15).styleSheet()));
    m_addButton->adjustSize();
    connect(m_addButton, &QPushButton::clicked, this,
            [] { ui::Navigator::root().push(CreateRestaurantView::route()); });

    // Names, addresses and status can all change with this list, so the cards are built again from
    // the new values.
    m_controller.restaurants.bind(this, [this](const auto&) { renderRestaurants(); });
    // Only the "Admins:" lines follow the admin list.
    m_controller.admins.bind(this, [this](const auto&) {
        // Finds the labels by the object name that restaurantCard() gives them and reads the
        // restaurant's id from the property stored beside it. Both must stay the same in the two
        // places, or the lines would stop updating. Changing only the text keeps the cards, and
        // with them the scroll position.
        for (auto* line : findChildren<QLabel*>(QStringLiteral("adminsLine"))) {
            line->setText(
                QStringLiteral("Admins: ") +
                m_controller.adminSummaryForRestaurant(line->property("restaurantId").toString()));
        }
    });
    // Draws the restaurants the controller already holds.
    renderRestaurants();
}

// Keeps the button 24 px from the right and bottom edges. In an 800 x 600 page a button of 180 x
// 44 px lands at (596, 532). It reaches 68 px up from the bottom, within the 96 px left free below
// the last card.
void SuperAdminHomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_addButton->adjustSize();
    m_addButton->move(width() - m_addButton->width() - 24, height() - m_addButton->height() - 24);
    m_addButton->raise();
}

// Replaces all cards with new ones in the order of the controller's list. The layout is cleared
// first, which also takes out the old stretch that is added again at the end.
void SuperAdminHomeView::renderRestaurants() {
    clearLayout(m_list);
    const QList<Restaurant>& restaurants = m_controller.restaurants.value();
    m_body->setCurrentIndex(restaurants.isEmpty() ? 0 : 1);
    auto* parent = m_list->parentWidget();
    for (const Restaurant& restaurant : restaurants) {
        m_list->addWidget(restaurantCard(restaurant, parent));
    }
    m_list->addStretch(1);
}

// Builds one card from the restaurant as it is now. The click handlers take copies, since the
// reference points into the controller's list and may not be valid by the time of a click.
QWidget* SuperAdminHomeView::restaurantCard(const Restaurant& restaurant, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("restaurantCard"));
    card->setProperty("restaurantId", restaurant.id);
    card->setStyleSheet(QStringLiteral("QFrame#restaurantCard { background: white; border: 1px "
                                       "solid %1; border-radius: 12px; }")
                            .arg(AppColors::divider.name()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* name = AppStyle::label(restaurant.name, MyFont::bold(AppColors::navy, 17), card);
    name->setObjectName(QStringLiteral("restaurantName"));
    name->setWordWrap(true);
    top->addWidget(name, 1);
    top->addWidget(restaurant.isDeactivated()
                       ? badge(QStringLiteral("Deactivated"), AppColors::error, card)
                       : badge(QStringLiteral("Active"), kActiveGreen, card),
                   0, Qt::AlignTop);
    layout->addLayout(top);
    // A missing address and one made only of spaces are treated alike: both end up empty, and the
    // card shows no line for them.
    const QString address = restaurant.address.value_or(QString()).trimmed();
    if (!address.isEmpty()) {
        auto* line = AppStyle::label(address, MyFont::regular(13, AppColors::muted), card);
        line->setObjectName(QStringLiteral("addressLine"));
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    const QString mobiles = restaurant.mobileNumbersLine();
    if (!mobiles.isEmpty()) {
        auto* line = AppStyle::label(QStringLiteral("Mobile: ") + mobiles,
                                     MyFont::regular(13, AppColors::bodyText), card);
        line->setObjectName(QStringLiteral("mobileLine"));
        layout->addWidget(line);
    }
    auto* admins = AppStyle::label(QStringLiteral("Admins: ") +
                                       m_controller.adminSummaryForRestaurant(restaurant.id),
                                   MyFont::regular(13, AppColors::bodyText), card);
    // This name and the property after it are how the admin binding in the constructor finds the
    // label and knows which restaurant to ask about.
    admins->setObjectName(QStringLiteral("adminsLine"));
    admins->setProperty("restaurantId", restaurant.id);
    admins->setWordWrap(true);
    layout->addWidget(admins);

    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 6, 0, 0);
    auto* edit = cardButton(AppIcon::edit, QStringLiteral("Edit"), QStringLiteral("editButton"),
                            AppColors::navy, false, buttons);
    // The edit page gets the restaurant as this card shows it. Once the list changes, the new card
    // carries the new values to its own handlers.
    connect(edit, &QPushButton::clicked, this,
            [restaurant] { ui::Navigator::root().push(EditRestaurantView::route(restaurant)); });
    flow->addWidget(edit);
    auto* view = cardButton(AppIcon::menu, QStringLiteral("View Admins"),
                            QStringLiteral("viewAdminsButton"), AppColors::navy, false, buttons);
    connect(view, &QPushButton::clicked, this,
            [restaurant] { ui::Navigator::root().push(RestaurantAdminsView::route(restaurant)); });
    flow->addWidget(view);
    auto* assign = cardButton(AppIcon::add, QStringLiteral("Assign Admin"),
                              QStringLiteral("assignAdminButton"), AppColors::navy, false, buttons);
    // cardButton() gives no icon for add, so it is set here in the color of the outline button.
    assign->setIcon(AppStyle::icon(AppIcon::add, AppColors::navy, 16));
    connect(assign, &QPushButton::clicked, this, [restaurant] {
        ui::Navigator::root().push(CreateRestaurantAdminView::route(restaurant));
    });
    flow->addWidget(assign);
    // A card has exactly one of the two status buttons. Activating runs at once, while
    // deactivating asks first because it locks people out.
    if (restaurant.isDeactivated()) {
        auto* activate = cardButton(AppIcon::checkCircle, QStringLiteral("Activate"),
                                    QStringLiteral("activateButton"), kActiveGreen, true, buttons);
        connect(activate, &QPushButton::clicked, this,
                [this, id = restaurant.id] { changeStatus(id, true); });
        flow->addWidget(activate);
    } else {
        auto* deactivate =
            cardButton(AppIcon::lock, QStringLiteral("Deactivate"),
                       QStringLiteral("deactivateButton"), AppColors::error, false, buttons);
        // Takes the whole restaurant, not just the id, because the question in the dialog names
        // it.
        connect(deactivate, &QPushButton::clicked, this,
                [this, restaurant] { confirmDeactivate(restaurant); });
        flow->addWidget(deactivate);
    }
    layout->addWidget(buttons);
    return card;
}

// Asks before taking access away. The coroutine holds a plain pointer to the page, which may be
// closed while the dialog is open, so the pointer is used only after the watch has been checked.
void SuperAdminHomeView::confirmDeactivate(const Restaurant& restaurant) {
    runDetached(
        [](SuperAdminHomeView* self, LifetimeGuard::Watch alive,
           Restaurant target) -> QCoro::Task<void> {
            ui::ConfirmDialogOptions options;
            options.title = QStringLiteral("Deactivate Restaurant?");
            options.message =
                target.name + QStringLiteral(" admins and staff will lose access immediately.");
            options.confirmLabel = QStringLiteral("Deactivate");
            options.destructive = true;
            // Named before the wait: g++ 12 destroys temporaries of an awaited call twice.
            QCoro::Task<bool> asking = ui::showConfirmDialog(options);
            const bool confirmed = co_await std::move(asking);
            // The watch is read after the wait, not before, since only then does it tell whether
            // the page is still there.
            if (confirmed && alive) {
                // Starts a detached task of its own. This coroutine ends without waiting for it.
                self->changeStatus(target.id, false);
            }
        }(this, m_lifetime.watch(), restaurant),
        QString::fromLatin1(kTag));
}

void SuperAdminHomeView::changeStatus(const QString& restaurantId, bool activate) {
    // A failed status change is shown: the card keeps the stored status.
    runDetached(
        [](SuperAdminController& controller, QString id, bool on) -> QCoro::Task<void> {
            // The try block covers both the call and the wait, because an error in the awaited
            // task is thrown at co_await.
            try {
                // Only the chosen side of the condition is evaluated, so just one of the two
                // changes is started.
                QCoro::Task<void> change =
                    on ? controller.activateRestaurant(id) : controller.deactivateRestaurant(id);
                co_await std::move(change);
            } catch (const std::exception& error) {
                // The text names the attempted action before the error. Success shows no message
                // here.
                showConsoleMessage((on ? QStringLiteral("Could not activate the restaurant: ")
                                       : QStringLiteral("Could not deactivate the restaurant: ")) +
                                       errorMessage(error, ExceptionPrefix::firstOccurrence),
                                   true);
            }
        }(m_controller, restaurantId, activate),
        QString::fromLatin1(kTag));
}

} // namespace velmora
