#pragma once

#include "app/core/services/menu_cache_item.h"
#include "app/records/table_order.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// What the ordering screen hands back when a round is sent, or an order is billed or cleared
// (the ordering feature converts its own confirmation into this).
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

// The billing flow started from a card's bill icon.
struct DashboardBillingRequest {
    QString tableName;
    QList<OrderLine> lines; // merged by name and category
    std::optional<QString> addedByUserName;
    QString orderDocId;
    QList<OrderLine> storedLinesSeen; // the order's stored lines the merged lines were made from
    // The submission: "Save Without Serving" (false) or "Confirm & Paid" (true), the billed
    // lines and the bill's id. The billing dialog stores the bill before it calls this.
    std::function<QCoro::Task<void>(bool confirmAndPaid, QList<OrderLine> lines,
                                    QString transactionId)>
        onSubmit;
};

// The screens of other features that the dashboard opens: the ordering feature (which builds on
// this one) fills them in when it registers, so the dashboard needs no link to it.
struct DashboardEntryPoints {
    // Records who completed an order on its bill (the completed-by name, the bill's id).
    static std::function<QCoro::Task<void>(QString completedBy, QString billId)>&
    recordCompletedBy();
    static std::function<void(OrderingScreenRequest)>& openOrderingScreen();
    static std::function<QCoro::Task<void>(DashboardBillingRequest)>& runBillingFlow();
    // Serving a delivery-platform order as a whole (bill, end of the order, screenshot
    // clean-up), by the serving user's name and the order's document id; failures throw.
    using ServeZomatoOrder =
        std::function<QCoro::Task<void>(std::optional<QString> completedBy, QString docId)>;
    static ServeZomatoOrder& serveZomatoOrder();
    // A double tap on the PAID mark of a card: marking the order unpaid again.
    static std::function<void(QString orderDocId, QString orderName)>& reverseBilling();
    // The "Add Zomato Order" sheet; and the import sheet for a pasted screenshot, true when an
    // order was created or the screenshot attached.
    static std::function<void()>& openAddZomatoOrder();
    using ImportPastedScreenshot =
        std::function<QCoro::Task<bool>(QString fileName, QByteArray bytes)>;
    static ImportPastedScreenshot& importPastedScreenshot();
};

} // namespace velmora
