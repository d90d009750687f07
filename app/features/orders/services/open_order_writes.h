#pragma once

#include "app/features/orders/repositories/tables_repository.h"
#include "app/records/table_order.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The writes of open orders that the dashboard, the kitchen and the ordering screen make: a new
// set of rounds (a round sent, the order change of a bill), a creation atomic against the name, a
// rename, the end of a billed order, a move, the "Notify Admin" notice and the kitchen's priority.
// Each is one store operation or one store transaction, so a second device writing the same
// order meanwhile is never overwritten unseen. Errors of the store reach the caller.
//
// Holds no state but its repository; a copy is as good as the original.
//
// Threading: GUI thread only (the store's rule).
class OpenOrderWrites {
public:
    explicit OpenOrderWrites(TablesRepository repository = {});

    const TablesRepository& repository() const { return m_repository; }

    // The signed-in user as stored with the rounds they add.
    struct Author {
        QString id;
        QString name;
    };

    // An order's rounds replaced, under the revision and added-by users the caller last saw.
    struct RoundsWrite {
        QString name;
        std::optional<QString> docId; // found by name without one
        QList<OrderRound> rounds;
        bool isPaid = false;
        QString remarks;
        QString lastTransactionId; // written when not empty
        qint64 seenRevision = 0;
        AddedByUsers seenAddedBy;
        std::optional<Author> author; // added to the added-by users of a write with rounds
    };
    struct RoundsWritten {
        qint64 revision = 0;
        // The order's added-by users after the write, when the write changed them.
        std::optional<AddedByUsers> addedBy;
    };
    // With rounds, refused (nothing written, nothing returned) when the stored revision is no
    // longer seenRevision; without rounds, the order is emptied and its added-by users cleared.
    // Nothing also when the order is gone.
    [[nodiscard]] QCoro::Task<std::optional<RoundsWritten>> writeRounds(RoundsWrite write) const;

    // A round sent to the kitchen: appended to the order as the store holds it when the write
    // lands (array union of its lines, orderRevision raised by one, the author added), so it
    // commutes with rounds other devices send meanwhile and can wait while the server is away.
    // Its id is the write's commit id: however often it is sent, it is applied once.
    struct SentRound {
        QString id;        // the round's id (every line's roundId); the commit id
        QString orderPath; // the order document's path
        QString orderName;
        int groupIndex = 0; // after the rounds the sender knew
        // The lines as stored: each with its lineId, roundId, groupIndex and addedAt.
        QList<OrderLine> lines;
        QString remarks;
        std::optional<Author> author;
    };
    // The round of these lines for an order: a new round id, each line a new line id, the lines
    // stamped (with `at` where they have no addedAt) and numbered after knownRounds.
    static SentRound makeRound(const QString& orderPath, const QString& orderName,
                               const QList<OrderRound>& knownRounds, QList<OrderLine> lines,
                               const docstore::Timestamp& at);
    // Fails with the store's error (not-found when the order is gone, permission-denied when the
    // server refuses); waits while the server cannot be reached.
    [[nodiscard]] QCoro::Task<void> appendRound(SentRound round) const;
    // The same on a given store (the device's queue of unacknowledged rounds sends through it).
    [[nodiscard]] static QCoro::Task<void> appendRoundTo(std::shared_ptr<docstore::Store> store,
                                                         SentRound round);

    // A new order of that name when none is open, in one transaction; its id, or nothing when the
    // name is taken.
    struct NewOrder {
        QString name;
        QList<OrderRound> rounds;
        bool isPaid = false;
        QString remarks;
        bool isFutureOrder = false;
        std::optional<QDateTime> scheduledAt;
        std::optional<Author> author;
    };
    [[nodiscard]] QCoro::Task<std::optional<QString>> createOrder(NewOrder order) const;
    // The name for a take-away order after `tried` was taken: "Take Away " and one more than the
    // greatest number of `tried` and of every order in the store (read from the server).
    [[nodiscard]] QCoro::Task<QString> nextTakeAwayNameAfter(QString tried) const;

    // The bill id stored on the order (billing a new take-away order).
    [[nodiscard]] QCoro::Task<void> setLastTransactionId(QString docId,
                                                         QString transactionId) const;

    // The order docId (or, without one, the first open order named oldName) renamed; the id
    // renamed, or nothing when there is no such order.
    [[nodiscard]] QCoro::Task<std::optional<QString>> renameOrder(QString docId, QString oldName,
                                                                  QString newName) const;

    // Ends a billed order (TablesRepository::clearBilledOrder), found by docId or else by name;
    // nothing when there is no such order.
    [[nodiscard]] QCoro::Task<std::optional<TablesRepository::ClearOutcome>>
    endBilledOrder(QString docId, QString name, qint64 billedRevision, int billedRoundCount,
                   bool deleteWhenCleared) const;

    // Drag and drop: every line of one order onto another that has none, in one transaction.
    [[nodiscard]] QCoro::Task<TablesRepository::MoveOutcome> moveOrder(QString sourceDocId,
                                                                       QString targetDocId) const;

    // The "Notify Admin" notice. Fails when the document is missing.
    [[nodiscard]] QCoro::Task<void> notifyAdmin(QString docId, QString notifiedBy,
                                                std::optional<QString> notifiedById) const;

    // The kitchen's priority mark set or removed. Fails when the document is missing.
    [[nodiscard]] QCoro::Task<void> setKitchenPriority(QString docId, bool on) const;

    // The id of the first open order of that name, read from the server when it can be reached.
    [[nodiscard]] QCoro::Task<std::optional<QString>> findOrderId(QString name) const {
        return findIdByName(std::move(name));
    }

private:
    [[nodiscard]] QCoro::Task<std::optional<QString>> findIdByName(QString name) const;

    TablesRepository m_repository;
};

} // namespace velmora
