#pragma once

#include "app/records/restaurant.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// What the restaurant settings services read of the session: the restaurant it holds and the
// restaurant in scope. Without a registered session there is neither.
class RestaurantSettingsAccess {
public:
    static std::optional<Restaurant> sessionRestaurant();
    // The session's scoped restaurant id; empty without a session.
    static QString scopedRestaurantId();
    // After a settings write: the session's restaurant replaced by change(restaurant) when it
    // holds one, else reloaded.
    [[nodiscard]] static QCoro::Task<void>
    updateSessionRestaurant(std::function<Restaurant(const Restaurant&)> change);
};

} // namespace velmora
