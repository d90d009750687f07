/*
 * Serves selected kitchen lines by grouping their keys per order document and awaiting one write
 * after another, sorting each docId into served or unchanged. The try variant wraps this and turns
 * an exception into a message.
 */
#include "app/features/kitchen/services/kitchen_line_serve.h"

#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/table_item_served.h"
#include "platform/common/app_error.h"
#include "platform/ui/service_registry.h"

#include <QStringList>

namespace velmora {

QCoro::Task<KitchenServeOutcome> serveKitchenLines(QList<TableItemKey> keys) {
    KitchenServeOutcome outcome;
    if (keys.isEmpty()) {
        co_return outcome;
    }
    // Must come before the first write, so that the notification service already knows these keys
    // when the change arrives.
    if (auto* notifications = ui::Registry::tryFind<ServeNotificationService>()) {
        notifications->suppressLocalServe(keys);
    }
    // The hash has no defined order, so this list keeps the documents in the order of their first
    // key.
    QStringList docOrder;
    QHash<QString, QList<TableItemKey>> byDoc;
    for (const TableItemKey& key : keys) {
        if (!byDoc.contains(key.docId())) {
            docOrder.append(key.docId());
        }
        byDoc[key.docId()].append(key);
    }
    // One order at a time, so that an order whose lines changed is told apart from the others.
    for (const QString& docId : docOrder) {
        auto served = TableItemServed::markItemsServed(byDoc.value(docId));
        const bool written = co_await std::move(served);
        (written ? outcome.servedDocIds : outcome.unchangedDocIds).insert(docId);
    }
    co_return outcome;
}

// On failure the outcome stays unset, even if some orders were already written.
QCoro::Task<KitchenServeResult> tryServeKitchenLines(QList<TableItemKey> keys) {
    KitchenServeResult result;
    try {
        auto serve = serveKitchenLines(std::move(keys));
        result.outcome = co_await std::move(serve);
    } catch (...) {
        // Takes no exception argument, so it has to be called inside the handler.
        result.error = currentErrorMessage(ExceptionPrefix::firstOccurrence);
    }
    co_return result;
}

} // namespace velmora
