#pragma once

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

    using Collections = std::function<docstore::CollectionReference(const QString& name)>;

    // Over the collections of the restaurant in scope (FirestorePaths).
    TransactionsRepository();
    // Over the collections the function gives at each call (tests, tools, benchmarks).
    explicit TransactionsRepository(Collections collections);

    // Stores one bill with its number and the aggregates. Fails with AppError: the store's
    // message (or "Failed to save transaction (<code>)."), or "Failed to save transaction: "
    // followed by any other failure (no line with a quantity above 0 among them).
    [[nodiscard]] QCoro::Task<CreatedTransaction> createTransaction(TransactionDraft draft) const;
    // The same, and in the same store transaction the open order `order` is deleted: the bill
    // and the end of the order land together or not at all. When the order no longer exists
    // nothing is stored and none is returned.
    [[nodiscard]] QCoro::Task<std::optional<CreatedTransaction>>
    createTransactionEndingOrder(TransactionDraft draft, docstore::DocumentReference order) const;

    // Rewrites the edited fields of a stored bill from `changed` and moves the aggregates by the
    // differences against the stored bill. On success `changed` holds the stored values.
    // Fails with "Transaction not found." when the bill no longer exists.
    [[nodiscard]] QCoro::Task<void> updateTransaction(docstore::Map oldBill, QString documentId,
                                                      docstore::Map* changed) const;

    // Deletes a bill and takes it out of the aggregates; "Transaction not found." when missing.
    [[nodiscard]] QCoro::Task<void> deleteTransaction(QString documentId) const;

    // Records who completed the order on an existing bill. Blank name or id, or a bill that does
    // not exist: nothing is written.
    [[nodiscard]] QCoro::Task<void> setCompletedBy(QString completedBy,
                                                   QString transactionId) const;

    // The bill number of a day's sequence: "BILL-yyyyMMdd-" and at least four digits.
    static QString billNumber(const QDate& day, qint64 sequence);

    docstore::CollectionReference collection(const char* name) const;

private:
    [[nodiscard]] QCoro::Task<std::optional<CreatedTransaction>>
    storeBill(TransactionDraft draft, std::optional<docstore::DocumentReference> order) const;

    Collections m_collections;
};

// The bill lines of order lines: those whose quantity is above 0, as name ("-" when missing),
// qty, price (whole rupees), total and remarks (only when not empty).
QList<docstore::Map> normalizeTransactionItems(const QList<docstore::Map>& lines);

// An integer stays; another number is rounded (halves away from zero); anything else is read as
// text holding a number, rounded the same way ("12.5" gives 13); missing or unreadable gives 0.
qint64 transactionAsInt(const docstore::Value& value);

} // namespace velmora
