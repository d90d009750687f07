/*
 * Marks order lines served or not served, or removes them, by rewriting an order's stored line
 * list in a transaction. Keys are grouped by document and each document gets its own transaction,
 * so a call spanning several orders may change some and leave others. Each operation supplies an
 * edit; editStoredItems decodes and encodes the lines around it, and commitTableUpdate reads the
 * document, raises the revision and handles conflicts. Keys are checked inside the edit, against
 * the lines read by that same attempt. The public calls return true when at least one document was
 * written.
 */
#include "app/features/orders/services/table_item_served.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/activity_log/services/activity_log_service.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/records/line_values.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QRandomGenerator>

#include <chrono>

namespace velmora {

using docstore::CollectionReference;
using docstore::DocumentReference;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Firestore;
using docstore::Map;
using docstore::Timestamp;
using docstore::Transaction;
using docstore::Value;

namespace {

const QString kItems = QString::fromUtf8("items");

// The first limit is passed to each runTransaction call and the second bounds how often that call
// is repeated, so 5 attempts in 8 rounds allow up to 40 tries.
constexpr int kTransactionAttempts = 5;
constexpr int kTransactionRounds = 8;

CollectionReference scopedTables() {
    return FirestorePaths::scoped(QLatin1String(TablesRepository::kTables));
}

} // namespace

// Yields the revision it wrote, or nothing when the document does not exist or buildUpdate
// declines; in both of those cases nothing is written. buildUpdate can run several times and must
// not carry results over from an earlier attempt.
QCoro::Task<std::optional<qint64>> TableItemServed::commitTableUpdate(BuildUpdate buildUpdate,
                                                                      DocumentReference docRef) {
    const Firestore db(docRef.store());
    // Captures the parameters by reference, which holds across the waits because they live in this
    // coroutine's frame until it finishes.
    const std::function<QCoro::Task<std::optional<qint64>>(Transaction&)> body =
        [&buildUpdate, &docRef](Transaction& transaction) -> QCoro::Task<std::optional<qint64>> {
        const DocumentSnapshot snapshot = co_await transaction.get(docRef);
        if (!snapshot.exists()) {
            co_return std::nullopt;
        }
        const Map data = snapshot.data();
        // Derived from the data read in this transaction: a stored revision of 7 is written back
        // as 8, and a retry after another device's write starts from that device's number.
        const qint64 newRevision = TablesRepository::orderRevisionFromData(data) + 1;
        std::optional<Map> update = buildUpdate(data, newRevision);
        if (!update) {
            co_return std::nullopt;
        }
        transaction.update(docRef, *update);
        co_return newRevision;
    };
    // When several devices keep writing the same order, a transaction can lose the race several
    // times in a row; after a short random pause (so the writers fall out of step) it is run
    // again from a fresh read. Only when that keeps failing does the conflict reach the caller,
    // with nothing written.
    for (int round = 1;; ++round) {
        bool conflicted = false;
        try {
            co_return co_await db.runTransaction<std::optional<qint64>>(body, kTransactionAttempts);
        } catch (const docstore::StoreError& error) {
            // Only a conflict is worth repeating. Any other store error leaves at once, and so
            // does a conflict in the eighth round.
            if (error.code() != docstore::StoreErrorCode::aborted || round >= kTransactionRounds) {
                throw;
            }
            // C++ does not allow co_await inside a catch handler, so the flag carries the conflict
            // out to where the pause can be awaited.
            conflicted = true;
        }
        if (conflicted) {
            // The upper bound is exclusive, so the pause lasts 2 to 24 ms.
            co_await QCoro::sleepFor(
                std::chrono::milliseconds(QRandomGenerator::global()->bounded(2, 25)));
        }
    }
}

QList<std::pair<QString, QList<TableItemKey>>>
TableItemServed::keysByDoc(const QList<TableItemKey>& keys) {
    // Documents keep the order in which they first appear: keys for A, B, A give A with its two
    // keys, then B with one.
    QList<std::pair<QString, QList<TableItemKey>>> grouped;
    // Holds positions in grouped and not pointers, since appending may move the elements.
    QHash<QString, qsizetype> index;
    for (const TableItemKey& key : keys) {
        auto it = index.constFind(key.docId());
        if (it == index.constEnd()) {
            index.insert(key.docId(), grouped.size());
            grouped.append({key.docId(), {key}});
        } else {
            grouped[*it].second.append(key);
        }
    }
    return grouped;
}

std::optional<QList<qsizetype>>
TableItemServed::matchingPositions(const QList<OrderLine>& lines, const QString& docId,
                                   const QList<TableItemKey>& keys) {
    // Points into keys, which outlives this map. When two keys name the same round and position,
    // the later one replaces the earlier.
    QHash<std::pair<int, int>, const TableItemKey*> byPosition;
    for (const TableItemKey& key : keys) {
        byPosition.insert({key.groupIndex(), key.itemIndexInGroup()}, &key);
    }
    // Filled in ascending order, which removeItems relies on. It can be shorter than keys, because
    // a key whose round and position no line has is passed over.
    QList<qsizetype> matches;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TableItemKey* key =
            byPosition.value({lines[i].round(), lines[i].position()}, nullptr);
        if (!key) {
            continue;
        }
        // The position alone does not prove it is still the same line. One mismatch refuses the
        // whole edit of this document, including lines that already matched; the empty optional
        // tells that apart from an empty list, which means that no key found a line.
        if (!key->matchesLine(lines[i])) {
            debugLog(
                QString::fromUtf8("TableItemServed"),
                QString::fromUtf8("Refused a stale edit of %1: the line at round %2, position %3 "
                                  "is no longer \"%4\".")
                    .arg(docId)
                    .arg(key->groupIndex())
                    .arg(key->itemIndexInGroup())
                    .arg(key->lineName().value_or(QString())));
            return std::nullopt;
        }
        matches.append(i);
    }
    return matches;
}

QCoro::Task<bool> TableItemServed::editStoredItems(DocumentReference docRef, Edit edit) {
    // Decodes the lines anew on each attempt, so an edit never works on lines that a failed
    // attempt has already changed.
    auto buildUpdate = [&edit](const Map& data, qint64 newRevision) -> std::optional<Map> {
        QList<OrderLine> lines = decodeStoredLines(data.value(kItems));
        // A document without stored lines is left untouched, and the edit is not called.
        if (lines.isEmpty()) {
            return std::nullopt;
        }
        if (!edit(lines, data)) {
            return std::nullopt;
        }
        // The whole list is written back in one update together with the new revision and the
        // time, so a reader cannot see new lines under an old revision.
        return Map{{kItems, Value(encodeStoredLines(lines))},
                   {QString::fromUtf8("updatedAt"), FieldValue::serverTimestamp()},
                   {QString::fromUtf8("orderRevision"), Value(newRevision)}};
    };
    const std::optional<qint64> written = co_await commitTableUpdate(buildUpdate, docRef);
    co_return written.has_value();
}

QCoro::Task<bool> TableItemServed::markItemsServed(QList<TableItemKey> keys) {
    // Returns before the tables path is looked up, as there is nothing to write.
    if (keys.isEmpty()) {
        co_return false;
    }
    CollectionReference tables = scopedTables();
    QCoro::Task<bool> pending = markItemsServed(std::move(keys), std::move(tables));
    co_return co_await std::move(pending);
}

QCoro::Task<bool> TableItemServed::markItemsUnserved(QList<TableItemKey> keys) {
    if (keys.isEmpty()) {
        co_return false;
    }
    CollectionReference tables = scopedTables();
    QCoro::Task<bool> pending = markItemsUnserved(std::move(keys), std::move(tables));
    co_return co_await std::move(pending);
}

QCoro::Task<bool> TableItemServed::removeItems(QList<TableItemKey> keys) {
    if (keys.isEmpty()) {
        co_return false;
    }
    CollectionReference tables = scopedTables();
    QCoro::Task<bool> pending = removeItems(std::move(keys), std::move(tables));
    co_return co_await std::move(pending);
}

QCoro::Task<bool> TableItemServed::markItemsServed(QList<TableItemKey> keys,
                                                   CollectionReference tables) {
    return setItemsServed(std::move(keys), std::move(tables), true);
}

QCoro::Task<bool> TableItemServed::markItemsUnserved(QList<TableItemKey> keys,
                                                     CollectionReference tables) {
    return setItemsServed(std::move(keys), std::move(tables), false);
}

QCoro::Task<bool> TableItemServed::setItemsServed(QList<TableItemKey> keys,
                                                  CollectionReference tables, bool served) {
    bool anyWritten = false;
    // Documents are handled one after another. If one throws, the loop ends there, and those
    // already committed stay written.
    for (const auto& [docId, docKeys] : keysByDoc(keys)) {
        const QString id = docId;
        const QList<TableItemKey> theseKeys = docKeys;
        // The edit, the reference and the task are named before the wait: g++ 12 destroys
        // temporaries of an awaited call expression twice.
        Edit edit = [&id, &theseKeys, served](QList<OrderLine>& lines, const Map&) {
            const auto matches = matchingPositions(lines, id, theseKeys);
            if (!matches) {
                return false;
            }
            // One time from the device clock serves all lines of this attempt; a retry takes a new
            // one.
            const Timestamp servedAt = Timestamp::fromDateTime(Clock::instance().now());
            bool changed = false;
            for (qsizetype i : *matches) {
                // A line already in the wanted state is skipped, so marking it served again keeps
                // its first serve time. If this holds for every match, the edit returns false and
                // the revision does not move.
                if (lines[i].isServed() == served) {
                    continue;
                }
                if (served) {
                    lines[i].markServed(servedAt);
                } else {
                    lines[i].markNotServed();
                }
                changed = true;
            }
            return changed;
        };
        DocumentReference docRef = tables.doc(id);
        QCoro::Task<bool> pending = editStoredItems(std::move(docRef), std::move(edit));
        const bool written = co_await std::move(pending);
        anyWritten = anyWritten || written;
    }
    co_return anyWritten;
}

QCoro::Task<bool> TableItemServed::removeItems(QList<TableItemKey> keys,
                                               CollectionReference tables) {
    bool anyWritten = false;
    for (const auto& [docId, docKeys] : keysByDoc(keys)) {
        const QString id = docId;
        const QList<TableItemKey> theseKeys = docKeys;
        // Filled by the attempt that committed (the edit runs again when the transaction retries).
        QString tableName;
        QList<Map> removed;
        // Named before the wait, as in setItemsServed.
        Edit edit = [&id, &theseKeys, &tableName, &removed](QList<OrderLine>& lines,
                                                            const Map& data) {
            tableName = line_values::valueText(data.value(QString::fromUtf8("name")));
            // Without this, a retried attempt would add the same lines a second time and the
            // activity log would list them twice.
            removed.clear();
            const auto matches = matchingPositions(lines, id, theseKeys);
            // A stale key and keys that find no line both end here, with nothing written or logged
            // for this document.
            if (!matches || matches->isEmpty()) {
                return false;
            }
            QList<OrderLine> kept;
            qsizetype next = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (next < matches->size() && (*matches)[next] == i) {
                    removed.append(lines[i].fields());
                    ++next;
                } else {
                    kept.append(lines[i]);
                }
            }
            // May be empty when every line was removed; the order is then written with an empty
            // list, since editStoredItems checks for emptiness only before the edit.
            lines = std::move(kept);
            return true;
        };
        DocumentReference docRef = tables.doc(id);
        QCoro::Task<bool> pending = editStoredItems(std::move(docRef), std::move(edit));
        const bool written = co_await std::move(pending);
        // Logged only after the commit, so the entry holds the lines and table name that the
        // successful attempt saw.
        if (written) {
            ActivityLogService::instance().logDeleteItems(removed, id, tableName);
        }
        anyWritten = anyWritten || written;
    }
    co_return anyWritten;
}

} // namespace velmora
