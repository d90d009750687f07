#pragma once

#include "app/features/transactions/models/bill_settlement.h"
#include "app/features/transactions/models/transaction_draft.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/value.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// One bill of an open order as the billing dialog confirms it.
struct SettleRequest {
    // The open order's document id; empty when the lines are not on a stored order (a new
    // take-away order billed straight from its cart).
    QString orderId;
    // The amounts and the order's name; `items` are the lines billed as shown, each with its
    // `sourceLines` (bill_settlement.h).
    TransactionDraft draft;
    // Lines that were shown and taken off the order without being billed (lowered or removed on
    // the billing page), with their `sourceLines`.
    QList<docstore::Map> withdrawn;
    TableBillingMode mode = TableBillingMode::paid;
    // "Confirm & Paid" on an order that ends with its bill (a take-away order): its document is
    // deleted once no line is left on it; a dining table's order is cleared instead.
    bool deleteWhenEnded = false;
    // The bill's document id, chosen once per billing: a confirmation repeated after a failure
    // whose commit did land finds its bill and stores nothing again. Empty: a new id.
    QString billDocumentId;
    // An order that no longer exists (ended on another device) stores nothing and is reported
    // in SettleOutcome::orderGone instead of failing with kOrderGoneMessage.
    bool goneIsSettled = false;
    // Serving a paid order as a whole: no new bill (the draft's lines and amounts are not used,
    // nor the counter). draft.completedBy, trimmed and when not empty, is written on the order's
    // last bill (its lastTransactionId, when that bill exists), and the lines on its bills leave
    // the order, which ends (deleted with deleteWhenEnded, else emptied and unpaid) when nothing
    // else is left; a round sent after the bill stays on it, unpaid. An order whose lines carry no
    // bill marks keeps its rounds from position servedRoundCount on when its revision is no
    // longer servedRevision. All in one store transaction.
    bool serving = false;
    qint64 servedRevision = 0;
    int servedRoundCount = 0;
};

// What a settle stored.
struct SettleOutcome {
    CreatedTransaction bill;
    // Lines the order gained after the billing read (a round or a quantity another device
    // added): they stay on the order, unbilled.
    QList<OrderLine> kept;
    bool orderDeleted = false;
    // The order's document as the settle read it, when the settle deleted it.
    docstore::Map endedOrder;
    // The order no longer existed and nothing was stored (only with goneIsSettled).
    bool orderGone = false;
    // The bill had already been stored by an earlier confirmation of the same billing.
    bool alreadyStored = false;
    // Serving: why the completed-by name could not be written on the bill (the order's bill id is
    // not a valid document id); the order was served all the same.
    QString completedByFailure;
};

// The bill store: the restaurant's `transactions`, the day's bill counter in `bill_counters`, and
// the two revenue aggregates `daily_stats/{yyyy-MM-dd}` and `stats/summary`.
//
// Every write is one store transaction: creating a bill reads the day's counter, stores the bill
// under the next number, advances the counter and raises both aggregates together, and runs
// again when another device changed the counter meanwhile. So bill numbers of one day are
// distinct and gap-free on every device, and the aggregates always equal the sum of the bills.
// Edits and deletions read the stored bill in the same transaction and move the aggregates by
// what was stored, so a bill deleted or changed elsewhere is never counted twice. They move the
// totals of the bill's own day: the date in its number, else the local day of its createdAt.
//
// Holds no state: the collections are resolved at every call (they follow the restaurant in
// scope). Threading: GUI thread only (the store's rule).
class TransactionsRepository {
public:
    static constexpr auto kTransactions = "transactions";
    static constexpr auto kBillCounters = "bill_counters";
    static constexpr auto kDailyStats = "daily_stats";
    static constexpr auto kStats = "stats";
    static constexpr auto kSummary = "summary";
    static constexpr auto kNoItemsMessage =
        "Transaction must have at least one item with quantity.";
    static constexpr auto kNotFoundMessage = "Transaction not found.";
    static constexpr auto kOrderGoneMessage = "This order is no longer open.";

    using Collections = std::function<docstore::CollectionReference(const QString& name)>;

    // Over the collections of the restaurant in scope (FirestorePaths).
    TransactionsRepository();
    // Over the collections the function gives at each call (tests, tools, benchmarks).
    explicit TransactionsRepository(Collections collections);

    // Stores one bill with its number and the aggregates. Fails with AppError: the store's
    // message (or "Failed to save transaction (<code>)."), or "Failed to save transaction: "
    // followed by any other failure (no line with a quantity above 0 among them).
    [[nodiscard]] QCoro::Task<CreatedTransaction> createTransaction(TransactionDraft draft) const;
    // Stores the bill of an open order and changes the order in the same store transaction: the
    // billed lines (by their stored line ids and the quantities shown) leave the order, or stay
    // on it marked with the bill's number when kept for serving; whatever the order gained since
    // it was read stays. Refused with nothing stored when a billed line is already on a bill or
    // was changed elsewhere ("Tea ×2 is already on BILL-…"), or when the order is gone. Fails
    // with AppError as createTransaction does. With `serving`, no bill is stored: the paid order
    // is served as a whole (SettleRequest::serving); "Failed to serve the order (<code>)." or the
    // store's message when that fails.
    [[nodiscard]] QCoro::Task<SettleOutcome> settleBill(SettleRequest request) const;

    // Rewrites the edited fields of a stored bill from `changed` and moves the aggregates by the
    // differences against the stored bill. On success `changed` holds the stored values.
    // Fails with "Transaction not found." when the bill no longer exists.
    [[nodiscard]] QCoro::Task<void> updateTransaction(docstore::Map oldBill, QString documentId,
                                                      docstore::Map* changed) const;

    // Deletes a bill and takes it out of the aggregates; "Transaction not found." when missing.
    // The given open orders that are still marked paid with this bill lose the paid mark (and
    // their lines the bill's mark) in the same store transaction.
    [[nodiscard]] QCoro::Task<void>
    deleteTransaction(QString documentId, QList<docstore::DocumentReference> paidOrders = {}) const;

    // Reverse billing of an open order: its last bill is deleted with the aggregates and the
    // order loses its paid mark, in one store transaction; its lines stay. A bill that is already
    // gone only takes the paid mark off. Fails with kOrderNotFoundMessage or kNoBillMessage.
    static constexpr auto kOrderNotFoundMessage = "Order not found.";
    static constexpr auto kNoBillMessage = "No transaction found for this order.";
    [[nodiscard]] QCoro::Task<void> reverseBilling(docstore::DocumentReference order) const;

    // Records who completed the order on an existing bill. Blank name or id, or a bill that does
    // not exist: nothing is written.
    [[nodiscard]] QCoro::Task<void> setCompletedBy(QString completedBy,
                                                   QString transactionId) const;

    // The bill number of a day's sequence: "BILL-yyyyMMdd-" and at least four digits.
    static QString billNumber(const QDate& day, qint64 sequence);

    docstore::CollectionReference collection(const char* name) const;

private:
    [[nodiscard]] QCoro::Task<SettleOutcome> serveWholeOrder(SettleRequest request) const;

    Collections m_collections;
};

// The bill lines of order lines: those whose quantity is above 0, as name ("-" when missing),
// qty, price (whole rupees), total and remarks (only when not empty).
QList<docstore::Map> normalizeTransactionItems(const QList<docstore::Map>& lines);

// An integer stays; another number is rounded (halves away from zero); anything else is read as
// text holding a number, rounded the same way ("12.5" gives 13); missing or unreadable gives 0.
qint64 transactionAsInt(const docstore::Value& value);

} // namespace velmora
