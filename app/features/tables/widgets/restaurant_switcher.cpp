/*
 * Shows the scoped restaurant's name on a button and offers the assigned restaurants in its popup
 * menu. Every observed session change runs refresh(), which rebuilds label, enabled state and menu
 * from the session. Choosing an entry goes through switchTo() to the coroutine runSwitch(), which
 * shows a message if the session refuses. The session must be registered before the button is
 * built, because the constructor is where the subscriptions are made.
 */
#include "app/features/tables/widgets/restaurant_switcher.h"

#include "app/core/services/restaurant_session.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QMenu>
#include <QPointer>

namespace velmora {

namespace {

RestaurantSession* session() {
    return ui::Registry::isRegistered<RestaurantSession>()
               ? &ui::Registry::find<RestaurantSession>()
               : nullptr;
}

// The parameters are taken by value because the coroutine outlives the call that started it. The
// QPointer turns null if the button is destroyed during the wait, and a refusal is then dropped
// silently.
QCoro::Task<void> runSwitch(QPointer<RestaurantSwitcher> self, QString restaurantId) {
    RestaurantSession* s = session();
    if (!s) {
        co_return;
    }
    const std::optional<QString> refusal = co_await s->switchRestaurant(restaurantId);
    if (refusal && self) {
        ui::MessageBarOptions options;
        options.title = QStringLiteral("Restaurant");
        QString text = *refusal;
        if (text.startsWith(QStringLiteral("Exception: "))) {
            // The prefix is 11 characters long, so "Exception: Not allowed" becomes "Not allowed".
            text = text.mid(11);
        }
        options.message = text;
        options.background = AppColors::error;
        options.foreground = Qt::white;
        ui::MessageBar::show(options);
    }
}

} // namespace

RestaurantSwitcher::RestaurantSwitcher(QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("restaurantSwitcher"));
    setToolTip(QStringLiteral("Switch restaurant"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setLayoutDirection(Qt::RightToLeft); // the arrow after the label
    setIcon(AppStyle::icon(AppIcon::arrowDropDown, Qt::white, 16));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // The icon already supplies an arrow, so the style's own menu indicator is hidden.
    setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; padding: 0; }"
                                 "QToolButton::menu-indicator { image: none; }"));
    MyFont::semiBold(Qt::white, 12).applyTo(this);
    // setMenu() doesn't take ownership, so the menu is parented to the button.
    setMenu(new QMenu(this));
    if (RestaurantSession* s = session()) {
        m_subscriptions += s->assignedRestaurants.onChanged([this] { refresh(); });
        m_subscriptions += s->currentRestaurant.onChanged([this] { refresh(); });
        m_subscriptions += s->isSwitching.onChanged([this] { refresh(); });
        m_subscriptions += s->scopeRevision.onChanged([this] { refresh(); });
    }
    refresh();
}

// Both sources must match the scoped id, so a current restaurant with another id never lends its
// name. If the assigned entry's name is blank, the current restaurant's is tried, then the generic
// text.
QString RestaurantSwitcher::labelFor(const RestaurantSession& s) {
    const QString scoped = s.scopedRestaurantId();
    for (const Restaurant& restaurant : s.assignedRestaurants.value()) {
        if (restaurant.id == scoped && !restaurant.name.trimmed().isEmpty()) {
            return restaurant.name.trimmed();
        }
    }
    const auto& current = s.currentRestaurant.value();
    if (current && current->id == scoped && !current->name.trimmed().isEmpty()) {
        return current->name.trimmed();
    }
    return QStringLiteral("Switch restaurant");
}

void RestaurantSwitcher::refresh() {
    RestaurantSession* s = session();
    if (!s) {
        return;
    }
    setText(labelFor(*s));
    // While a switch is running the button is disabled, so the menu can't be opened to begin
    // another.
    setEnabled(!s->isSwitching.value());
    QMenu* list = menu();
    // Clearing also deletes the old actions and their connections, so entries don't pile up across
    // refreshes.
    list->clear();
    const QString scoped = s->scopedRestaurantId();
    for (const Restaurant& restaurant : s->assignedRestaurants.value()) {
        const bool current = restaurant.id == scoped;
        QAction* action =
            list->addAction(AppStyle::icon(current ? AppIcon::check : AppIcon::restaurant,
                                           current ? AppColors::accent : AppColors::navy, 18),
                            restaurant.name);
        // The handler runs long after this loop, so it keeps its own copy of the id.
        const QString id = restaurant.id;
        connect(action, &QAction::triggered, this, [this, id] { switchTo(id); });
    }
}

void RestaurantSwitcher::switchTo(const QString& restaurantId) {
    // The task starts at once and carries on after the returned object is discarded.
    runSwitch(QPointer<RestaurantSwitcher>(this), restaurantId);
}

} // namespace velmora
