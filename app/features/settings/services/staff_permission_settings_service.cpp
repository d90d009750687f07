/*
 * Loads and saves one field of the restaurant document, the staff edit limit. Loading prefers the
 * session's restaurant and reads the document only when none is held. Saving therefore writes the
 * document and then updates the session as well, or a later load would still return the old limit.
 */
#include "app/features/settings/services/staff_permission_settings_service.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/settings/services/restaurant_settings_access.h"
#include "app/records/decode_error.h"

#include <algorithm>

namespace velmora {

using docstore::FieldValue;
using docstore::Map;
using docstore::Value;

namespace {
const QString kLimitField = QStringLiteral("staffEditDeleteLimitMinutes");
}

QCoro::Task<int> StaffPermissionSettingsService::loadEditDeleteLimitMinutes() {
    if (const std::optional<Restaurant> restaurant =
            RestaurantSettingsAccess::sessionRestaurant()) {
        const int held = restaurant->staffEditDeleteLimitMinutes;
        co_return held;
    }
    const QString id = RestaurantSettingsAccess::scopedRestaurantId();
    if (id.isEmpty()) {
        co_return 0;
    }
    const docstore::DocumentSnapshot snapshot = co_await FirestorePaths::restaurant(id).get();
    if (!snapshot.exists()) {
        co_return 0;
    }
    const Value limit = snapshot.get(kLimitField);
    if (limit.isNull()) {
        co_return 0;
    }
    // Text such as "10" is rejected rather than converted; only a missing or null value counts as
    // 0.
    if (!limit.isNumber()) {
        throw DecodeError(QStringLiteral("Restaurant field %1 must be a number, not %2.")
                              .arg(kLimitField, limit.debugString()));
    }
    // The cast cuts towards zero, so 12.7 becomes 12.
    const int stored = static_cast<int>(limit.toDouble());
    co_return stored;
}

QCoro::Task<void> StaffPermissionSettingsService::saveEditDeleteLimitMinutes(int minutes) {
    const QString id = RestaurantSettingsAccess::scopedRestaurantId();
    if (id.isEmpty()) {
        throw AppError(QStringLiteral("No restaurant linked to save permission settings."));
    }
    // Clamped once, so the document and the session receive the same number: -5 becomes 0 in both.
    const int limit = std::max(minutes, 0);
    const Map fields{{kLimitField, limit},
                     {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
    // The reference, the options and the change are named before the waits: g++ 12 destroys
    // temporaries of an awaited call expression twice.
    const docstore::DocumentReference restaurant = FirestorePaths::restaurant(id);
    const docstore::SetOptions merge = docstore::SetOptions::merge();
    QCoro::Task<void> written = restaurant.set(fields, merge);
    // A failed write throws here, before the session is touched, so the session does not show a
    // limit that was not stored.
    co_await std::move(written);
    // The limit is captured by value, and copyWith() takes it as its third argument; the two
    // nullopt arguments come before it.
    std::function<Restaurant(const Restaurant&)> change = [limit](const Restaurant& r) {
        return r.copyWith(std::nullopt, std::nullopt, limit);
    };
    QCoro::Task<void> updated =
        RestaurantSettingsAccess::updateSessionRestaurant(std::move(change));
    co_await std::move(updated);
}

} // namespace velmora
