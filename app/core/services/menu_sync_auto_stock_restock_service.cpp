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
    if (m_running || !ui::Registry::isRegistered<RestaurantSession>()) {
        co_return 0;
    }
    m_running = true;
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    int restocked = 0;
    try {
        const QString key = menuCacheKeyForCurrentRestaurant();
        const auto now = docstore::Timestamp::fromDateTime(Clock::instance().now());
        const auto db = docstore::Firestore::instance();
        const auto due = co_await db.collectionGroup(QStringLiteral("items"))
                             .where(QStringLiteral("restaurantId"), Op::equal, key)
                             .where(QStringLiteral("stockMode"), Op::equal, QStringLiteral("auto"))
                             .where(QStringLiteral("inStock"), Op::equal, false)
                             .where(QStringLiteral("nextStockTime"), Op::lessOrEqual, now)
                             .get(docstore::Source::server);
        if (!due.empty()) {
            auto batch = db.batch();
            for (const auto& doc : due.docs()) {
                batch.update(doc.reference(),
                             {{QStringLiteral("inStock"), true},
                              {QStringLiteral("stockMode"), QStringLiteral("manual")},
                              {QStringLiteral("nextStockTime"), FieldValue::deleteField()}});
            }
            co_await MenuRevision::bumpRevision(&batch);
            co_await batch.commit();
            restocked = static_cast<int>(due.size());
        }
    } catch (...) {
        // Refused queries (index, permission) and failed commits leave the items out of stock
        // until a later trigger succeeds.
        restocked = 0;
    }
    if (alive) {
        m_running = false;
    }
    co_return restocked;
}

} // namespace velmora
