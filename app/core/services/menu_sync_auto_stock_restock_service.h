#pragma once

#include "platform/common/lifetime_guard.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

// Brings items back in stock whose automatic restock time has passed: one query over every
// `items` collection for the restaurant in scope (`restaurantId` = the menu cache key,
// `stockMode` "auto", `inStock` false, `nextStockTime` <= now), then one batch that sets
// `inStock` true and `stockMode` "manual", deletes `nextStockTime` and raises the menu
// revision, which makes every device fetch the new menu.
//
// Threading: GUI thread only; one run at a time per device.
class AutoStockRestockService : public ui::Service {
public:
    AutoStockRestockService() = default;

    // The number of item documents put back in stock: 0 when none was due, when a run is
    // already in progress, without a restaurant session, or when the query or the write
    // failed (nothing is shown; the next trigger tries again).
    [[nodiscard]] QCoro::Task<int> processDueAutoRestocks();

    bool isRunning() const { return m_running; }

private:
    bool m_running = false;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
