/*
 * Gives the settings services one way to the registered session, which is looked up again on each
 * call. When session() returns null, the callers answer with nullopt, an empty id or no update
 * instead of failing.
 */
#include "app/features/settings/services/restaurant_settings_access.h"

#include "app/core/services/restaurant_session.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

RestaurantSession* session() {
    if (!ui::Registry::isRegistered<RestaurantSession>()) {
        return nullptr;
    }
    return &ui::Registry::find<RestaurantSession>();
}

} // namespace

std::optional<Restaurant> RestaurantSettingsAccess::sessionRestaurant() {
    RestaurantSession* s = session();
    return s ? s->currentRestaurant.value() : std::nullopt;
}

QString RestaurantSettingsAccess::scopedRestaurantId() {
    RestaurantSession* s = session();
    return s ? s->scopedRestaurantId() : QString();
}

QCoro::Task<void> RestaurantSettingsAccess::updateSessionRestaurant(
    std::function<Restaurant(const Restaurant&)> change) {
    RestaurantSession* s = session();
    if (!s) {
        co_return;
    }
    // The change runs only on a restaurant the session holds; otherwise the session's own reload
    // has to bring in the saved value.
    if (const std::optional<Restaurant> current = s->currentRestaurant.value()) {
        s->currentRestaurant.set(change(*current));
        co_return;
    }
    co_await s->reloadRestaurant();
}

} // namespace velmora
