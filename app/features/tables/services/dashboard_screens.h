#pragma once

#include "app/features/ordering/bindings/ordering_screen.h"
#include "app/features/transactions/bindings/billing_screens.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The screens and writes of other features that the dashboard starts. standard() calls the
// ordering, billing and delivery-order features; a test may put its own in place of one.
struct DashboardScreens {
    std::function<void(OrderingScreenRequest)> openOrdering;
    std::function<QCoro::Task<void>(DashboardBillingRequest)> runBilling;
    // A double tap on the PAID mark of a card: marking the order unpaid again.
    std::function<void(QString orderDocId, QString orderName)> reverseBilling;
    // Serving a paid order as a whole, with its bill, in one store operation; failures throw.
    std::function<QCoro::Task<WholeOrderServed>(WholeOrderServe)> serveBilledOrder;
    // Serving a delivery-platform order as a whole, by the serving user's name and the order's
    // document id; failures throw.
    std::function<QCoro::Task<void>(std::optional<QString> completedBy, QString docId)>
        serveZomatoOrder;
    // The "Add Zomato Order" sheet; and the import sheet for a pasted screenshot, true when an
    // order was created or the screenshot attached.
    std::function<void()> openAddZomatoOrder;
    std::function<QCoro::Task<bool>(QString fileName, QByteArray bytes)> importPastedScreenshot;

    static DashboardScreens standard();
};

} // namespace velmora
