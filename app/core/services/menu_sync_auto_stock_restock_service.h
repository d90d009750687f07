#pragma once

#include "platform/common/lifetime_guard.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <memory>

namespace velmora {

// Brings items back in stock whose automatic restock time has passed: one query over every
// `items` collection for the restaurant in scope (`restaurantId` = the menu cache key,
// `stockMode` "auto", `inStock` false, `nextStockTime` <= now), then one batch that sets
// `inStock` true and `stockMode` "manual", deletes `nextStockTime` and raises the menu
// revision, which makes every device fetch the new menu.
//
// Threading: GUI thread only; one run at a time per device and restaurant (a run started before
// a restaurant switch finishes for the restaurant it started with, and the new restaurant's run
// goes ahead beside it).
class AutoStockRestockService : public ui::Service {
public:
    AutoStockRestockService() = default;

    // The number of item documents put back in stock: 0 when none was due, when a run for the
    // restaurant in scope is already in progress, without a restaurant session, or when the query
    // or the write failed (nothing is shown; the next trigger tries again).
    [[nodiscard]] QCoro::Task<int> processDueAutoRestocks();

    bool isRunning() const { return !m_runningKeys.isEmpty(); }

private:
    QSet<QString> m_runningKeys; // menu cache keys of the runs in progress
    LifetimeGuard m_lifetime;
};

} // namespace velmora
