#pragma once

#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/zomato/repositories/zomato_orders_repository.h"
#include "app/features/zomato/services/zomato_imagekit_cleanup_queue.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// Serving a delivery-platform order: its zero-value bill ("Zomato Order", completed by the
// serving user) and the deletion of its document are one store transaction (the bill store's
// settle), so the order ends
// exactly when its bill exists; then the screenshot's deletion on the media service is queued
// and tried in the background. The queue is worked through again each time the shell opens.
//
// Holds no state of its own beyond its collaborators, so background work keeps copies and
// never needs the service to outlive it. Threading: GUI thread only.
class ZomatoOrderServeService {
public:
    explicit ZomatoOrderServeService(ZomatoOrdersRepository repository = {},
                                     ScreenshotDeleter deleter = {},
                                     std::optional<TransactionsRepository> bills = std::nullopt);

    // Returns once the bill is stored and the order gone, in one settle of the bill store; a
    // document that no longer exists (also one served elsewhere meanwhile) ends it without a
    // bill. Store failures reach the caller and leave the order as it was. Lines another device
    // put on the order meanwhile stay on it with its screenshot, and the caller is told so
    // (AppError) after the bill is stored. The screenshot cleaned up is the one the order held
    // when it ended.
    [[nodiscard]] QCoro::Task<void> serveOrder(std::optional<QString> completedBy,
                                               QString docId) const;
    // Works through the clean-up queue once.
    [[nodiscard]] QCoro::Task<void> processPendingCleanups() const;

    static constexpr auto kBillLineName = "Zomato Order";

private:
    ZomatoOrdersRepository m_repository;
    ScreenshotDeleter m_deleter;
    std::optional<TransactionsRepository> m_bills;
};

} // namespace velmora
