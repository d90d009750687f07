/*
 * Turns the changes that screens make to open orders into store writes, mostly through
 * TablesRepository. Rounds travel one of two ways: writeRounds replaces the whole set under the
 * revision the caller last saw, while makeRound prepares one round that appendRound adds without
 * reading the order first. A round must go through makeRound before it is appended, because its id
 * and its line ids are given there. The other methods create, rename, move or end an order or set
 * single fields, and those that accept an empty docId look the order up by name first. The
 * repository is the only state they share.
 */
#include "app/features/orders/services/open_order_writes.h"

#include "app/core/utils/order_name_utils.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/value.h"

#include <algorithm>
#include <tuple>

namespace velmora {

using docstore::FieldValue;
using docstore::Map;
using docstore::Value;

OpenOrderWrites::OpenOrderWrites(TablesRepository repository)
    : m_repository(std::move(repository)) {}

QCoro::Task<std::optional<OpenOrderWrites::RoundsWritten>>
OpenOrderWrites::writeRounds(RoundsWrite write) const {
    TablesRepository::UpdateOptions options;
    options.overallRemarks = write.remarks;
    options.docId = write.docId;
    // An empty bill id leaves the option unset.
    if (!write.lastTransactionId.isEmpty()) {
        options.lastTransactionId = write.lastTransactionId;
    }
    const bool hasRounds = !write.rounds.isEmpty();
    std::optional<AddedByUsers> addedBy;
    if (hasRounds) {
        if (write.author) {
            AddedByUsers users;
            // The author is added to the lists the caller saw, not to those in the store. The
            // expected revision set below covers this: if another write raised the revision
            // meanwhile, this one is refused and does not overwrite newer lists.
            std::tie(users.ids, users.names) =
                TablesRepository::appendAddedByUser(write.seenAddedBy.ids, write.seenAddedBy.names,
                                                    write.author->id, write.author->name);
            options.addedByUserIds = users.ids;
            options.addedByUserNames = users.names;
            addedBy = users;
        }
        // Set only with rounds. Emptying an order carries no expectation and goes through at
        // whatever revision is stored.
        options.expectedOrderRevision = write.seenRevision;
    } else {
        // Present but empty, which tells the caller that the users were cleared. With rounds but
        // no author it stays unset, meaning the users did not change.
        addedBy = AddedByUsers{};
    }
    options.clearAddedBy = !hasRounds;
    const std::optional<qint64> revision = co_await m_repository.updateTableItems(
        std::move(write.rounds), write.isPaid, write.name, options);
    if (!revision) {
        co_return std::nullopt;
    }
    co_return RoundsWritten{*revision, addedBy};
}

// Fills in all that a round needs to be sent later, without touching the store; remarks and author
// are left for the caller to set.
OpenOrderWrites::SentRound OpenOrderWrites::makeRound(const QString& orderPath,
                                                      const QString& orderName,
                                                      const QList<OrderRound>& knownRounds,
                                                      QList<OrderLine> lines,
                                                      const docstore::Timestamp& at) {
    using F = TableOrderFields;
    SentRound round;
    round.id = docstore::generateDocumentId();
    round.orderPath = orderPath;
    round.orderName = orderName;
    // Takes the greatest known number plus one, not the count of rounds, because empty rounds
    // leave gaps. Known rounds 0 and 2 give 3, where the count would give 2 and collide. With no
    // known rounds the result is 0.
    int next = 0;
    for (const OrderRound& known : knownRounds) {
        next = std::max(next, known.groupIndex + 1);
    }
    round.groupIndex = next;
    // Lines without a time take the first time found among the others, so the round stays
    // together. If the second of three lines has 12:00 and the third 12:05, the first gets 12:00
    // and the third keeps 12:05; `at` is used only when no line has a time.
    std::optional<docstore::Timestamp> roundTime;
    for (const OrderLine& line : lines) {
        if (const auto added = line.addedAt()) {
            roundTime = added;
            break;
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        OrderLine& line = lines[i];
        // An array union skips elements equal to ones already in the array. The id of its own
        // keeps two otherwise identical lines distinct, so both are stored.
        line.setField(F::lineId, Value(docstore::generateDocumentId()));
        line.setField(F::roundId, Value(round.id));
        line.setField(F::groupIndex, Value(static_cast<qint64>(next)));
        if (!line.addedAt()) {
            line.setAddedAt(roundTime.value_or(at));
        }
        line.setPlace(next, static_cast<int>(i));
    }
    round.lines = std::move(lines);
    return round;
}

// Not a coroutine itself: it hands back the task of appendRoundTo, with the repository's store.
QCoro::Task<void> OpenOrderWrites::appendRound(SentRound round) const {
    return appendRoundTo(m_repository.tables().store(), std::move(round));
}

QCoro::Task<void> OpenOrderWrites::appendRoundTo(std::shared_ptr<docstore::Store> store,
                                                 SentRound round) {
    using F = TableOrderFields;
    docstore::Array lines;
    for (const OrderLine& line : round.lines) {
        lines.append(line.toValue());
    }
    // The lines and the revision are changed by union and increment, relative to what the store
    // holds, so no read is needed. Two devices that each send a round at revision 4 end at 6 with
    // both rounds kept. A new round also makes a paid order unpaid.
    Map update{{F::items, FieldValue::arrayUnion(lines)},
               {F::orderRevision, FieldValue::increment(1)},
               {F::isPaid, Value(false)},
               {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
    // Empty remarks leave the stored ones as they are.
    if (!round.remarks.isEmpty()) {
        update.insert(F::remarks, Value(round.remarks));
    }
    // Both id and name must be non-blank, or neither list is touched.
    if (round.author && !round.author->id.trimmed().isEmpty() &&
        !round.author->name.trimmed().isEmpty()) {
        update.insert(F::addedByUserIds,
                      FieldValue::arrayUnion({Value(round.author->id.trimmed())}));
        update.insert(F::addedByUserNames,
                      FieldValue::arrayUnion({Value(round.author->name.trimmed())}));
    }
    // The path is the round's own: it may wait across a change of restaurant.
    const docstore::DocumentReference order(store, docstore::ResourcePath::parse(round.orderPath));
    docstore::WriteBatch batch(store);
    batch.update(order, update);
    // The round's id marks the commit, so a retry must send the same SentRound. Building it again
    // with makeRound would give a new id and append the lines a second time.
    co_await batch.commitOnce(round.id);
}

QCoro::Task<std::optional<QString>> OpenOrderWrites::createOrder(NewOrder order) const {
    Map fields{{QStringLiteral("isPaid"), Value(order.isPaid)}};
    docstore::Array items;
    // The rounds are stored as one flat list of lines; an order without rounds still gets an empty
    // items array.
    for (const Map& line : TablesRepository::flattenGroupsPreservingAddedAt(order.rounds)) {
        items.append(Value(line));
    }
    fields.insert(QStringLiteral("items"), Value(items));
    if (!order.remarks.isEmpty()) {
        fields.insert(QStringLiteral("remarks"), Value(order.remarks));
    }
    // The flag and the time are written together or not at all: a future order without a valid
    // time is stored as an ordinary one.
    if (order.isFutureOrder && order.scheduledAt && order.scheduledAt->isValid()) {
        fields.insert(QStringLiteral("isFutureOrder"), Value(true));
        fields.insert(QStringLiteral("scheduledAt"), Value(*order.scheduledAt));
    }
    if (order.author) {
        fields.insert(QStringLiteral("addedByUserIds"), Value(QStringList{order.author->id}));
        fields.insert(QStringLiteral("addedByUserNames"), Value(QStringList{order.author->name}));
    }
    // The name is passed apart from the fields; createOrderIfAbsent stores it along with the
    // creation time.
    co_return co_await m_repository.createOrderIfAbsent(order.name, fields);
}

QCoro::Task<QString> OpenOrderWrites::nextTakeAwayNameAfter(QString tried) const {
    const docstore::QuerySnapshot stored =
        co_await m_repository.tables().get(docstore::Source::server);
    // The tried name is counted too, so the result is beyond it even if its order is gone by now.
    // With "Take Away 5" tried and "Take Away 7" stored, the next name is "Take Away 8".
    QStringList names{tried};
    for (const docstore::DocumentSnapshot& document : stored.docs()) {
        const Value name = document.get(QStringLiteral("name"));
        if (name.isString()) {
            names.append(name.toString());
        }
    }
    co_return nextTakeAwayName(names);
}

QCoro::Task<void> OpenOrderWrites::setLastTransactionId(QString docId,
                                                        QString transactionId) const {
    // Touches one field and leaves orderRevision alone, so a device's last seen revision stays
    // valid.
    const Map update{{QStringLiteral("lastTransactionId"), Value(transactionId)}};
    const docstore::DocumentReference ref = m_repository.tables().doc(docId);
    co_await ref.update(update);
}

QCoro::Task<std::optional<QString>> OpenOrderWrites::findIdByName(QString name) const {
    const docstore::Query byName =
        m_repository.tables().where(QStringLiteral("name"), docstore::Op::equal, name).limit(1);
    const docstore::QuerySnapshot found = co_await byName.get();
    if (found.empty()) {
        co_return std::nullopt;
    }
    co_return found.docs().first().id();
}

QCoro::Task<std::optional<QString>> OpenOrderWrites::renameOrder(QString docId, QString oldName,
                                                                 QString newName) const {
    QString id = docId;
    // A given docId wins, and oldName is then not used at all.
    if (id.isEmpty()) {
        const std::optional<QString> found = co_await findIdByName(oldName);
        if (!found) {
            co_return std::nullopt;
        }
        id = *found;
    }
    const Map update{{QStringLiteral("name"), Value(newName)}};
    const docstore::DocumentReference ref = m_repository.tables().doc(id);
    co_await ref.update(update);
    co_return id;
}

QCoro::Task<std::optional<TablesRepository::ClearOutcome>>
OpenOrderWrites::endBilledOrder(QString docId, QString name, qint64 billedRevision,
                                int billedRoundCount, bool deleteWhenCleared) const {
    QString id = docId;
    if (id.isEmpty()) {
        const std::optional<QString> found = co_await findIdByName(name);
        if (!found) {
            // Returned only when the lookup by name fails. With a docId of an order that is gone,
            // the result is an outcome whose written is false.
            co_return std::nullopt;
        }
        id = *found;
    }
    co_return co_await m_repository.clearBilledOrder(id, billedRevision, billedRoundCount,
                                                     deleteWhenCleared);
}

QCoro::Task<TablesRepository::MoveOutcome> OpenOrderWrites::moveOrder(QString sourceDocId,
                                                                      QString targetDocId) const {
    co_return co_await m_repository.moveOrderLines(std::move(sourceDocId), std::move(targetDocId));
}

QCoro::Task<void> OpenOrderWrites::notifyAdmin(QString docId, QString notifiedBy,
                                               std::optional<QString> notifiedById) const {
    co_await m_repository.notifyOrderCompletion(std::move(docId), std::move(notifiedBy),
                                                std::move(notifiedById));
}

QCoro::Task<void> OpenOrderWrites::setKitchenPriority(QString docId, bool on) const {
    const Map update{
        {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
        {QStringLiteral("kitchenPriority"), on ? Value(true) : FieldValue::deleteField()}};
    const docstore::DocumentReference ref = m_repository.tables().doc(docId);
    co_await ref.update(update);
}

} // namespace velmora
