/*
 * Loads and saves the two tax rates of the restaurant in scope. load() prefers the copy held in
 * the session and reads the document only when there is none, decoding it with fromMap(). save()
 * writes the document first and the session second, so that later loads served from the session
 * return the new rates.
 */
#include "app/features/settings/services/tax_settings_service.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/settings/services/restaurant_settings_access.h"
#include "app/records/decode_error.h"

namespace velmora {

using docstore::FieldValue;
using docstore::Map;
using docstore::Value;

namespace {

// A missing or null field counts as 0, but a value of another type throws: 2.5 stored as a number
// gives 2.5, stored as the text "2.5" it raises DecodeError naming the field.
double rateField(const Map& data, const QString& key) {
    const Value value = data.value(key);
    if (value.isNull()) {
        return 0;
    }
    if (!value.isNumber()) {
        throw DecodeError(QStringLiteral("Restaurant field %1 must be a number, not %2.")
                              .arg(key, value.debugString()));
    }
    return value.toDouble();
}

} // namespace

TaxSettings TaxSettingsService::fromMap(const Map& data) {
    return {rateField(data, QStringLiteral("cgstPercentage")),
            rateField(data, QStringLiteral("sgstPercentage"))};
}

QCoro::Task<TaxSettings> TaxSettingsService::load() {
    if (const std::optional<Restaurant> restaurant =
            RestaurantSettingsAccess::sessionRestaurant()) {
        const TaxSettings held{restaurant->cgstPercentage, restaurant->sgstPercentage};
        co_return held;
    }
    // Reached only without a session restaurant; the id alone is enough to find the document.
    const QString id = RestaurantSettingsAccess::scopedRestaurantId();
    if (id.isEmpty()) {
        co_return TaxSettings{};
    }
    const docstore::DocumentSnapshot snapshot = co_await FirestorePaths::restaurant(id).get();
    if (!snapshot.exists()) {
        co_return TaxSettings{};
    }
    const TaxSettings stored = fromMap(snapshot.data());
    co_return stored;
}

QCoro::Task<void> TaxSettingsService::save(double cgst, double sgst) {
    const QString id = RestaurantSettingsAccess::scopedRestaurantId();
    if (id.isEmpty()) {
        throw AppError(QStringLiteral("No restaurant linked to save tax settings."));
    }
    const Map fields{{QStringLiteral("cgstPercentage"), cgst},
                     {QStringLiteral("sgstPercentage"), sgst},
                     {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
    // The reference, the options and the change are named before the waits: g++ 12 destroys
    // temporaries of an awaited call expression twice.
    const docstore::DocumentReference restaurant = FirestorePaths::restaurant(id);
    const docstore::SetOptions merge = docstore::SetOptions::merge();
    QCoro::Task<void> written = restaurant.set(fields, merge);
    // A failed write throws here, before the session is touched, so the session does not show
    // rates that were not stored.
    co_await std::move(written);
    // The lambda captures both rates by value because it runs after being moved into another
    // coroutine.
    std::function<Restaurant(const Restaurant&)> change = [cgst, sgst](const Restaurant& r) {
        return r.copyWith(cgst, sgst);
    };
    QCoro::Task<void> updated =
        RestaurantSettingsAccess::updateSessionRestaurant(std::move(change));
    co_await std::move(updated);
}

} // namespace velmora
