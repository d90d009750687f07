#pragma once

#include "app/core/services/menu_cache_item.h"
#include "app/features/ordering/models/order_confirmation.h"
#include "app/records/table_order.h"
#include "platform/docstore/value.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// What the ordering screen hands back to the dashboard when a round is sent, or an order is billed
// or cleared.
struct DashboardConfirmation {
    QList<OrderLine> lines;
    bool isPaid = false;
    QString orderName; // as typed on the ordering screen; may differ from the card's name
    QString overallRemarks;
    bool fromBilling = false;      // billed with "Save Without Serving"
    bool fromFinalBilling = false; // billed with "Confirm & Paid"
    bool isFutureOrder = false;
    std::optional<QDateTime> scheduledAt;
    QString transactionId;
};

// How the dashboard opens the ordering screen for an order.
struct OrderingScreenRequest {
    QString tableName;
    // The order's document id when the dashboard knows it; none for a new take-away order.
    std::optional<QString> orderDocId;
    QList<MenuCacheItem> menuItems;
    QStringList namesInUse;
    QList<OrderLine> pastItems;
    // Lines of rounds sent from this device that the store has not acknowledged yet, and the
    // server's reason when it refused one.
    QList<OrderLine> waitingItems;
    QString waitingError;
    bool allowDeleteEmptyTakeAway = false;
    bool billFromCart = false;
    std::optional<QDateTime> orderTime;
    // True when the dashboard stored it; false when the write was refused (the order changed on
    // another screen) or the name is taken. Store errors reach the caller.
    std::function<QCoro::Task<bool>(DashboardConfirmation)> onConfirm;
    std::function<QCoro::Task<void>()> onDeleteTable;
    std::function<QCoro::Task<void>()> onMenuReload;
    // Runs when the ordering screen closes.
    std::function<void()> onClosed;
};

// Pushes the ordering screen for the request; returns at once (the screen runs on its own).
void openOrderingScreen(OrderingScreenRequest request);

// The ordering screen picking lines for a bill (its selection mode, preselected with the current
// lines): the picked lines after a tap on the total bar, nothing when it is left.
[[nodiscard]] QCoro::Task<std::optional<QList<OrderLine>>>
pickOrderLines(QList<docstore::Map> menuItems, QList<OrderLine> current, QString tableName,
               OnConfirm onConfirm);

} // namespace velmora
