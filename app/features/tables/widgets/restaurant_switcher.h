#pragma once

#include "platform/ui/observable.h"

#include <QToolButton>

namespace velmora {

class RestaurantSession;

// The app bar's drop-down for an admin of several restaurants: the restaurant in scope (a check
// mark) and the others; choosing one switches the whole application through the restaurant
// session. A refused switch says why in a "Restaurant" message bar. Disabled while a switch runs.
class RestaurantSwitcher : public QToolButton {
    Q_OBJECT

public:
    explicit RestaurantSwitcher(QWidget* parent = nullptr);

    // The label: the scoped restaurant's name among the assigned ones, else the current
    // restaurant's, else "Switch restaurant".
    static QString labelFor(const RestaurantSession& session);
    // Switches to the restaurant (the menu's entries call this).
    void switchTo(const QString& restaurantId);

private:
    void refresh();
    ui::SubscriptionBag m_subscriptions;
};

} // namespace velmora
