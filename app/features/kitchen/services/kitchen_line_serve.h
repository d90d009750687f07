#pragma once

#include "app/features/orders/models/table_item_key.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmora {

// What a kitchen serve of selected lines did, order by order.
struct KitchenServeOutcome {
    QSet<QString> servedDocIds; // orders whose lines were marked served
    // Orders left unwritten: a line changed on the order since it was shown (the key no longer
    // names it), it was served elsewhere already, or the order is gone.
    QSet<QString> unchangedDocIds;

    bool anyServed() const { return !servedDocIds.isEmpty(); }
    bool complete() const { return unchangedDocIds.isEmpty(); }
};

// Marks the lines served through the orders' revisioned line edits, one read-then-update per
// order document in the order of their first key, after silencing this device's own serve bell
// for them (when the serve notifications are registered). Store errors reach the caller; orders
// written before a failing one stay written.
[[nodiscard]] QCoro::Task<KitchenServeOutcome> serveKitchenLines(QList<TableItemKey> keys);

// A serve's outcome, or the message of the error that ended it.
struct KitchenServeResult {
    std::optional<KitchenServeOutcome> outcome;
    QString error;
};

// serveKitchenLines with its failure caught.
[[nodiscard]] QCoro::Task<KitchenServeResult> tryServeKitchenLines(QList<TableItemKey> keys);

// The messages of a serve that did not mark everything.
inline constexpr auto kKitchenServeNothingMessage =
    "Could not mark items as served. Please try again.";
inline constexpr auto kKitchenServePartlyMessage =
    "Some items changed on their orders and were not marked as served. Please check them again.";
inline constexpr int kKitchenServeMessageMs = 4000;

} // namespace velmora
