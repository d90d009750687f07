#pragma once

#include "app/features/orders/models/table_order_snapshot.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// The named options of TablesRepository::updateTableItems.
struct TableItemsUpdateOptions {
    std::optional<QString> docId;
    QString overallRemarks;
    std::optional<QString> lastTransactionId;
    std::optional<QStringList> addedByUserIds;
    std::optional<QStringList> addedByUserNames;
    bool clearAddedBy = false;
    // When given, a write with lines is refused (nothing written, nothing returned) when the
    // stored revision differs: the rounds were edited elsewhere since the caller's snapshot.
    std::optional<qint64> expectedOrderRevision;
};

// Queries and revisioned writes of the open-order documents (the restaurant's `tables`).
//
// Every write of an order's lines (updateTableItems and the line edits of TableItemServed) reads
// the document and stores the whole `items` list with orderRevision = stored value + 1, read and
// update in one store transaction, so two devices writing one order at the same moment can never
// both store the same revision and neither write is lost.
//
// Holds no state: the collection is resolved anew at every call (it follows the restaurant in
// scope). A copy is as good as the original.
//
// Threading: GUI thread only (the store's rule).
class TablesRepository {
public:
    using Groups = QList<OrderRound>;
    using TablesCollection = std::function<docstore::CollectionReference()>;

    static constexpr auto kTables = "tables";

    // Over the restaurant's `tables` in scope (FirestorePaths).
    TablesRepository();
    // Over the collection the function gives at each call (tests, tools).
    explicit TablesRepository(TablesCollection tables);

    docstore::CollectionReference tables() const { return m_tables(); }

    // The live query of every open order, ordered by createdAt ascending (documents without it
    // are left out). A new query at each call; the shared tables snapshot opens it.
    docstore::Query watchTables() const;

    // The same query read once from the server; when that fails, from the default source.
    [[nodiscard]] QCoro::Task<docstore::QuerySnapshot> fetchAllTablesFresh() const;

    // The order named tableName (trimmed; the first document of that name) merged for billing,
    // read from the server with the default source as fallback; nothing when there is none.
    [[nodiscard]] QCoro::Task<std::optional<TableOrderSnapshot>>
    fetchTableOrderFresh(QString tableName) const;

    using UpdateOptions = TableItemsUpdateOptions;

    // Replaces the order's rounds (found by options.docId, else by name) and writes the paid
    // flag, remarks, bill id, added-by lists and clears the completion notice as the rules say.
    // Returns the new orderRevision, or nothing when no write happened (no such order, or a
    // stale expectedOrderRevision).
    [[nodiscard]] QCoro::Task<std::optional<qint64>>
    updateTableItems(Groups groups, bool isPaid, QString tableName,
                     UpdateOptions options = {}) const;

    // isPaid false, lastTransactionId removed, updatedAt. Fails when the document is missing.
    [[nodiscard]] QCoro::Task<void> markTableUnpaid(QString tableDocId) const;

    // The "Notify Admin" notice. Fails when the document is missing.
    [[nodiscard]] QCoro::Task<void>
    notifyOrderCompletion(QString tableDocId, QString notifiedBy,
                          std::optional<QString> notifiedByUserId = {}) const;

    // The dashboard's writes that must not interleave with other devices' writes; each is one
    // store transaction.

    // Moves every line of the order sourceDocId onto the order targetDocId, which must have none,
    // with the source's paid flag and added-by users; the source is left empty and unpaid. Both
    // or neither are written.
    enum class MoveOutcome { moved, targetHasLines, missing };
    [[nodiscard]] QCoro::Task<MoveOutcome> moveOrderLines(QString sourceDocId,
                                                          QString targetDocId) const;

    // Ends a billed order. When its stored revision is still billedRevision, its lines are
    // cleared (and the paid flag, added-by users and notice removed), or the document is deleted
    // when deleteWhenCleared. When another device added rounds since, the rounds from position
    // billedRoundCount on stay, unpaid, and only the billed ones go. An order whose lines carry
    // the mark of their bill (`billedOn`) keeps exactly its unmarked lines, whatever the
    // revision. keptLines counts the lines that stayed; nothing is written for a missing order.
    struct ClearOutcome {
        bool written = false;
        bool deleted = false;
        int keptLines = 0;
    };
    [[nodiscard]] QCoro::Task<ClearOutcome> clearBilledOrder(QString docId, qint64 billedRevision,
                                                             int billedRoundCount,
                                                             bool deleteWhenCleared) const;
    // The rounds of a billed order that stay when it ends, by the rule of clearBilledOrder: the
    // lines without a bill's mark, or, on an order without marks whose stored revision moved past
    // billedRevision, the rounds from position billedRoundCount on.
    static QList<OrderRound> roundsLeftAfterBill(const QList<OrderRound>& rounds,
                                                 qint64 storedRevision, qint64 billedRevision,
                                                 int billedRoundCount);
    // The update that empties an order's lines at newRevision: unpaid, without added-by users
    // and completion notice.
    static docstore::Map clearedOrderUpdate(qint64 newRevision);

    // Creates an order under the id orderIdForName(name), in a transaction, only when no order
    // of that name exists; fields are written with name, createdAt and updatedAt (server time).
    // Two devices that create the same name at once get one document: the second gets nothing.
    // Returns the new document's id, or nothing when the name is taken.
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    createOrderIfAbsent(QString name, docstore::Map fields) const;
    static QString orderIdForName(const QString& name);

    // The stored orderRevision as an integer (a decimal truncated); 0 when missing. A value that
    // is not a number throws AppError.
    static qint64 orderRevisionFromData(const docstore::Map& data);

    // All lines of all rounds as the stored flat list (encodeOrderRounds at the clock's now):
    // groupIndex = the round's place in the list, addedAt = the line's own time, else the first
    // time found in its round, else now.
    static QList<docstore::Map> flattenGroupsPreservingAddedAt(const Groups& groups);

    // Adds a user to the parallel id and name lists (once per id); blank id or name: unchanged.
    static std::pair<QStringList, QStringList> appendAddedByUser(const QStringList& ids,
                                                                 const QStringList& names,
                                                                 const QString& id,
                                                                 const QString& name);

    static AddedByUsers parseAddedByFromData(const docstore::Map& data);
    static QStringList parseAddedByList(const docstore::Value& value,
                                        const docstore::Value& legacyValue);

    // One line per name and category across all rounds of the stored `items`, quantities added,
    // earliest addedAt; without groupIndex and isServed.
    static QList<OrderLine> mergeTableItemsForBilling(const docstore::Value& rawItems);

    // Sum of qty x price. A qty or price that is not a number throws AppError.
    static double orderItemsSubtotal(const QList<OrderLine>& lines);

private:
    TablesCollection m_tables;
};

} // namespace velmora
