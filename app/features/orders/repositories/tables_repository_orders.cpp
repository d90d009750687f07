// The dashboard's transactional writes of open orders: moving an order's lines, ending a billed
// order against the revision that was billed, and creating an order only under a free name.
#include "app/features/orders/repositories/tables_repository.h"

#include <QCryptographicHash>

namespace velmora {

using docstore::Array;
using docstore::DocumentReference;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Firestore;
using docstore::Map;
using docstore::Op;
using docstore::QuerySnapshot;
using docstore::Source;
using docstore::Transaction;
using docstore::Value;

namespace {

// Upper limit of attempts handed to each runTransaction call below. A body that may run again has
// to start from scratch, so each one builds its lists and revisions from what it has just read and
// changes nothing but the transaction.
constexpr int kAttempts = 8;

const QString kItems = QStringLiteral("items");

// The single addedByUserId and addedByUserName go together with the lists, because
// parseAddedByFromData falls back to them when the lists are missing: left in place, they would
// bring the previous user back on an emptied order.
void removeAddedByAndNotice(Map& update) {
    for (const char* field : {"addedByUserIds", "addedByUserNames", "addedByUserId",
                              "addedByUserName", "orderCompletionNotifiedAt",
                              "orderCompletionNotifiedBy", "orderCompletionNotifiedByUserId"}) {
        // A delete marker, not an absent key: an update leaves a field it does not name as it was
        // stored.
        update.insert(QLatin1String(field), FieldValue::deleteField());
    }
}

// newRevision has to be the revision read in the same transaction plus one; this function neither
// reads nor checks it. The map holds delete markers, so it is meant for an update of an existing
// document.
Map clearedLines(qint64 newRevision) {
    Map update{{kItems, Value(Array{})},
               {QStringLiteral("isPaid"), Value(false)},
               {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
               {QStringLiteral("orderRevision"), Value(newRevision)}};
    removeAddedByAndNotice(update);
    return update;
}

// An order whose lines carry the mark of the bill they are on (`billedOn`, set when a bill was
// stored with the order's change): its lines without a mark, which no bill holds. Nothing for an
// order without marks.
std::optional<QList<OrderRound>> roundsNotOnABill(const QList<OrderRound>& rounds) {
    const QString mark = QStringLiteral("billedOn");
    // Kept apart from `unbilled` because an empty result has two meanings. When each line is on a
    // bill, the answer is an empty list and the order is done; when no line has a mark, the answer
    // is nothing and roundsLeftAfterBill goes on to compare revisions.
    bool marked = false;
    QList<OrderRound> unbilled;
    for (const OrderRound& round : rounds) {
        QList<OrderLine> lines;
        for (const OrderLine& line : round.lines) {
            const Value billedOn = line.field(mark);
            // Only a non-empty string counts as a mark. A line whose field is missing, empty or of
            // another type is treated as not billed and stays on the order.
            if (billedOn.isString() && !billedOn.toString().isEmpty()) {
                marked = true;
            } else {
                lines.append(line);
            }
        }
        // A round whose lines are all billed is dropped. From round 0 with one marked line and
        // round 1 with one marked and one unmarked line, a single round with a single line
        // remains.
        if (!lines.isEmpty()) {
            unbilled.append(OrderRound(round.groupIndex, lines));
        }
    }
    if (!marked) {
        return std::nullopt;
    }
    return unbilled;
}

} // namespace

// The id depends on the trimmed name alone, so two devices creating "T1" aim at the same document
// and createOrderIfAbsent can detect the clash. Hashing also keeps characters such as a slash out
// of the id. Of the 40 hex digits of SHA-1 the first 24 are kept, giving ids of 30 characters with
// the prefix. Upper and lower case give different ids.
QString TablesRepository::orderIdForName(const QString& name) {
    const QByteArray digest =
        QCryptographicHash::hash(name.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("order_") + QString::fromLatin1(digest.left(24));
}

QCoro::Task<TablesRepository::MoveOutcome>
TablesRepository::moveOrderLines(QString sourceDocId, QString targetDocId) const {
    const docstore::CollectionReference collection = tables();
    const DocumentReference source = collection.doc(sourceDocId);
    const DocumentReference target = collection.doc(targetDocId);
    const Firestore db(source.store());
    // The body is a coroutine that reaches its captures through the closure object. Both the
    // closure and the references it captures live in this coroutine's frame, which lasts until the
    // awaited transaction has ended.
    const std::function<QCoro::Task<MoveOutcome>(Transaction&)> body =
        [&source, &target](Transaction& transaction) -> QCoro::Task<MoveOutcome> {
        const DocumentSnapshot from = co_await transaction.get(source);
        const DocumentSnapshot to = co_await transaction.get(target);
        if (!from.exists() || !to.exists()) {
            co_return MoveOutcome::missing;
        }
        const Map fromData = from.data();
        const Map toData = to.data();
        // Checked inside the transaction, on the same read that supplies the target's revision.
        // Leaving here has queued no update, so both orders stay as they were.
        if (!decodeOrderRounds(toData.value(kItems)).isEmpty()) {
            co_return MoveOutcome::targetHasLines;
        }
        // A source without lines is not refused: the target then gets an empty list and the
        // outcome is still `moved`.
        const QList<OrderRound> rounds = decodeOrderRounds(fromData.value(kItems));
        Array items;
        for (const OrderRound& round : rounds) {
            for (const OrderLine& line : round.lines) {
                items.append(line.toValue());
            }
        }
        // Each order continues its own revision count: with the source at 9 and the target at 4,
        // the target is stored at 5 and the source at 10. Comparing with Value(true) turns a
        // missing or non-boolean paid flag into false.
        Map moved{{kItems, Value(items)},
                  {QStringLiteral("isPaid"), Value(fromData.value("isPaid") == Value(true))},
                  {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
                  {QStringLiteral("orderRevision"), Value(orderRevisionFromData(toData) + 1)}};
        const AddedByUsers addedBy = parseAddedByFromData(fromData);
        // The two lists are written together or not at all. If either is empty, the update does
        // not name them and the target keeps the added-by fields it had.
        if (!addedBy.ids.isEmpty() && !addedBy.names.isEmpty()) {
            moved.insert(QStringLiteral("addedByUserIds"), Value(addedBy.ids));
            moved.insert(QStringLiteral("addedByUserNames"), Value(addedBy.names));
        }
        transaction.update(target, moved);
        transaction.update(source, clearedLines(orderRevisionFromData(fromData) + 1));
        co_return MoveOutcome::moved;
    };
    co_return co_await db.runTransaction<MoveOutcome>(body, kAttempts);
}

QList<OrderRound> TablesRepository::roundsLeftAfterBill(const QList<OrderRound>& rounds,
                                                        qint64 storedRevision,
                                                        qint64 billedRevision,
                                                        int billedRoundCount) {
    // Marks take precedence over the revision. An empty list from here is a final answer too:
    // everything was billed, even if the revision has moved.
    if (const auto unbilled = roundsNotOnABill(rounds)) {
        return *unbilled;
    }
    if (storedRevision != billedRevision) {
        // Any difference counts as a change, a lower stored revision included. The position is
        // clamped to the list: of 3 rounds with 2 billed, the last one stays; with 5 billed none
        // stays; a negative count keeps all 3.
        return rounds.mid(std::min<qsizetype>(std::max(billedRoundCount, 0), rounds.size()));
    }
    return {};
}

Map TablesRepository::clearedOrderUpdate(qint64 newRevision) {
    return clearedLines(newRevision);
}

QCoro::Task<TablesRepository::ClearOutcome>
TablesRepository::clearBilledOrder(QString docId, qint64 billedRevision, int billedRoundCount,
                                   bool deleteWhenCleared) const {
    const DocumentReference ref = tables().doc(docId);
    const Firestore db(ref.store());
    const std::function<QCoro::Task<ClearOutcome>(Transaction&)> body =
        [&ref, billedRevision, billedRoundCount,
         deleteWhenCleared](Transaction& transaction) -> QCoro::Task<ClearOutcome> {
        const DocumentSnapshot snapshot = co_await transaction.get(ref);
        // The default outcome reports nothing written, so ending an order that is already gone is
        // not an error.
        if (!snapshot.exists()) {
            co_return ClearOutcome{};
        }
        const Map data = snapshot.data();
        const qint64 stored = orderRevisionFromData(data);
        const QList<OrderRound> kept = roundsLeftAfterBill(
            decodeOrderRounds(data.value(kItems)), stored, billedRevision, billedRoundCount);
        // Lines are counted, not rounds: a kept round that has no lines must not hold the order
        // open.
        int keptLines = 0;
        for (const OrderRound& round : kept) {
            keptLines += static_cast<int>(round.lines.size());
        }
        if (keptLines == 0) {
            // The document is removed only when no line is left. With lines left,
            // deleteWhenCleared has no effect.
            if (deleteWhenCleared) {
                transaction.remove(ref);
                co_return ClearOutcome{true, true, 0};
            }
            transaction.update(ref, clearedLines(stored + 1));
            co_return ClearOutcome{true, false, 0};
        }
        QList<Map> items = encodeOrderRounds(kept, docstore::Timestamp{});
        Array values;
        for (const Map& item : items) {
            values.append(Value(item));
        }
        // The remaining lines are on no bill, so the order becomes unpaid and loses its bill id.
        // The added-by users and the completion notice are not named here and therefore stay,
        // unlike in clearedLines.
        const Map update{{kItems, Value(values)},
                         {QStringLiteral("isPaid"), Value(false)},
                         {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
                         {QStringLiteral("orderRevision"), Value(stored + 1)},
                         {QStringLiteral("lastTransactionId"), FieldValue::deleteField()}};
        transaction.update(ref, update);
        co_return ClearOutcome{true, false, keptLines};
    };
    co_return co_await db.runTransaction<ClearOutcome>(body, kAttempts);
}

QCoro::Task<std::optional<QString>> TablesRepository::createOrderIfAbsent(QString name,
                                                                          Map fields) const {
    const docstore::CollectionReference collection = tables();
    // This query finds orders of that name stored under any id, while the transaction below looks
    // only at the derived id. It runs outside the transaction, so two devices may both pass it.
    const docstore::Query byName =
        collection.where(QStringLiteral("name"), Op::equal, name).limit(1);
    const QuerySnapshot existing = co_await byName.get(Source::defaultSource);
    if (!existing.empty()) {
        co_return std::nullopt;
    }
    const DocumentReference ref = collection.doc(orderIdForName(name));
    // Inserted after the caller's fields, so these three values replace any the caller supplied
    // under the same keys.
    fields.insert(QStringLiteral("name"), Value(name));
    fields.insert(QStringLiteral("createdAt"), FieldValue::serverTimestamp());
    fields.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
    const Firestore db(ref.store());
    const std::function<QCoro::Task<bool>(Transaction&)> body =
        [&ref, &fields](Transaction& transaction) -> QCoro::Task<bool> {
        // Decides between devices that both passed the query: whoever finds the document present
        // writes nothing and returns no id.
        const DocumentSnapshot snapshot = co_await transaction.get(ref);
        if (snapshot.exists()) {
            co_return false;
        }
        transaction.set(ref, fields);
        co_return true;
    };
    const bool created = co_await db.runTransaction<bool>(body, kAttempts);
    if (!created) {
        co_return std::nullopt;
    }
    co_return ref.id();
}

} // namespace velmora
