#pragma once

#include "app/features/settings/services/tax_settings_service.h"
#include "app/records/table_order.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// What a caller of the billing flow knows beyond the lines it shows.
struct BillingFlowOptions {
    // The order's document id when the caller knows it (a name may belong to two orders); the
    // stored order is then read by id, otherwise by name.
    std::optional<QString> orderDocId;
    // The stored lines the caller's lines were built from (merged by name and category). Lines
    // the fresh read finds beyond these were added by another device: they stay on the order,
    // unbilled, and the dialog says so. Absent: the caller's lines are taken as what it saw
    // stored.
    std::optional<QList<OrderLine>> storedLinesSeen;
    // The caller's order is not stored yet (a new take-away order billed from its cart): nothing
    // is read, by name or otherwise, and the bill is stored alone; the caller stores the order.
    bool orderNotStored = false;
};

// The caller's lines matched against the stored order as the billing dialog opens.
struct SettleLines {
    // What the dialog shows and bills: the caller's lines, each with the stored lines it takes
    // (`sourceLines`, bill_settlement.h); a line that was never stored has none.
    QList<OrderLine> lines;
    // Stored lines the caller saw and took off before billing (lowered or removed).
    QList<docstore::Map> withdrawn;
    // Lines another device stored since the caller read the order ("Dal ×1"): not billed.
    QStringList addedElsewhere;
    // Lines the caller saw stored that are no longer there (billed or removed elsewhere): not
    // billed again ("Tea ×1").
    QStringList goneElsewhere;
};

// What the billing dialog opens with: the stored order read afresh, the caller's lines settled
// against it and the restaurant's tax rates. `refusal` says why nothing may be billed; the
// screen shows it and opens no dialog.
struct BillingPreparation {
    std::optional<QString> refusal;
    // The lines to bill (empty: nothing to bill, and nothing to say).
    QList<OrderLine> lines;
    SettleLines settle;
    // The stored order's id; empty when the order is not stored.
    QString orderDocId;
    std::optional<QString> addedByUserName;
    TaxSettings rates;
};

// The store work of billing an open order, apart from its dialogs. GUI thread only.
class BillingFlowController {
public:
    // Reads the stored order (by id when the caller knows it, else the first of that name),
    // settles the caller's lines against its billable lines and loads the tax rates. A stored
    // order is only billed together with its change: when it cannot be read, or the order the
    // caller named is gone, the preparation is a refusal (a bill without its order's change
    // would leave the lines on the order to be billed again).
    [[nodiscard]] static QCoro::Task<BillingPreparation>
    prepare(QList<OrderLine> lines, QString tableName, std::optional<QString> addedByUserName,
            BillingFlowOptions options);

    // The caller's lines against the stored order's billable lines (bill_settlement), by name
    // and category: of each, the quantity the caller saw stored is taken off the order (less
    // what is gone meanwhile), and the caller's quantity is billed.
    static SettleLines linesToSettle(const QList<OrderLine>& callerLines,
                                     const QList<OrderLine>& storedLinesSeen,
                                     const QList<OrderLine>& billable);
};

} // namespace velmora
