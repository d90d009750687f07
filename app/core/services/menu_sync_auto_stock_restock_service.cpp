#include "app/core/services/menu_sync_auto_stock_restock_service.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "platform/common/clock.h"
#include "platform/docstore/docstore.h"

namespace velmora {

using docstore::FieldValue;
using docstore::Op;

QCoro::Task<int> AutoStockRestockService::processDueAutoRestocks() {
    if (!ui::Registry::isRegistered<RestaurantSession>()) {
        co_return 0;
    }
    // The restaurant is taken once: a switch while the query runs does not move the raise to
    // the new restaurant, and the new restaurant's own run is not held back by this one.
    const QString key = menuCacheKeyForCurrentRestaurant();
    if (m_runningKeys.contains(key)) {
        co_return 0;
    }
    m_runningKeys.insert(key);
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    int restocked = 0;
    try {
        const auto meta = MenuRevision::metaRef();
        const auto now = docstore::Timestamp::fromDateTime(Clock::instance().now());
        const auto db = docstore::Firestore::instance();
        const auto query =
            db.collectionGroup(QStringLiteral("items"))
                .where(QStringLiteral("restaurantId"), Op::equal, key)
                .where(QStringLiteral("stockMode"), Op::equal, QStringLiteral("auto"))
                .where(QStringLiteral("inStock"), Op::equal, false)
                .where(QStringLiteral("nextStockTime"), Op::lessOrEqual, now);
        auto read = query.get(docstore::Source::server);
        const auto due = co_await std::move(read);
        if (!due.empty()) {
            auto batch = db.batch();
            for (const auto& doc : due.docs()) {
                batch.update(doc.reference(),
                             {{QStringLiteral("inStock"), true},
                              {QStringLiteral("stockMode"), QStringLiteral("manual")},
                              {QStringLiteral("nextStockTime"), FieldValue::deleteField()}});
            }
            batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
            co_await batch.commit();
            restocked = static_cast<int>(due.size());
        }
    } catch (...) {
        // Refused queries (index, permission) and failed commits leave the items out of stock
        // until a later trigger succeeds.
        restocked = 0;
    }
    if (alive) {
        m_runningKeys.remove(key);
    }
    co_return restocked;
}

} // namespace velmora
