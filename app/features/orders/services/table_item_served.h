#pragma once

#include "app/features/orders/models/table_item_key.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/value.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

namespace velmora {

// Stored order lines: reading them, the three edits of their served state (mark served, mark not
// served, remove) and the revisioned commit that every write of an order's lines goes through.
//
// The edits name lines by TableItemKey (round and position). A key made from a line also carries
// that line's name and item id; when the stored line at the key's position is no longer that line
// (the order was edited since the caller's snapshot), the edit of that order is refused: nothing is
// written and the order counts as not written, so the caller shows its "Could not ..." message and
// keeps the selection for a retry on the fresh snapshot.
//
// Threading: GUI thread only.
class TableItemServed {
public:
    // A map value as a line map; nothing for any other value.
    static std::optional<docstore::Map> asItemMap(const docstore::Value& value);
    // The map elements of a list, in order; an empty list for anything else.
    static QList<docstore::Map> parseItemList(const docstore::Value& value);
    // An integer unchanged, another number truncated, anything else 0.
    static int parseGroupIndex(const docstore::Value& value);

    // The line's isServed is exactly true.
    static bool isServed(const docstore::Value& item);
    static bool isServed(const docstore::Map& item);

    // Gives the update map for the stored data and the revision to store, or nothing to abort.
    // May run more than once (the transaction is retried when another device wrote the order
    // between the read and the commit), so it must not keep state between calls.
    using BuildUpdate =
        std::function<std::optional<docstore::Map>(const docstore::Map& data, qint64 newRevision)>;

    // The revisioned read-then-update of one order document, inside one store transaction: reads
    // the document; missing: nothing; newRevision = stored orderRevision + 1; buildUpdate's map is
    // applied as an update. Returns newRevision, or nothing when nothing was written. Store errors
    // reach the caller.
    [[nodiscard]] static QCoro::Task<std::optional<qint64>>
    commitTableUpdate(BuildUpdate buildUpdate, docstore::DocumentReference docRef);

    // Mark the named lines served / not served, or remove them (with an audit entry). True when
    // at least one order document was written. Orders are handled one after another in the order
    // of their first key; orders written before a failure stay written.
    [[nodiscard]] static QCoro::Task<bool> markItemsServed(QList<TableItemKey> keys);
    [[nodiscard]] static QCoro::Task<bool> markItemsUnserved(QList<TableItemKey> keys);
    [[nodiscard]] static QCoro::Task<bool> removeItems(QList<TableItemKey> keys);
    // The same over a given `tables` collection.
    [[nodiscard]] static QCoro::Task<bool> markItemsServed(QList<TableItemKey> keys,
                                                           docstore::CollectionReference tables);
    [[nodiscard]] static QCoro::Task<bool> markItemsUnserved(QList<TableItemKey> keys,
                                                             docstore::CollectionReference tables);
    [[nodiscard]] static QCoro::Task<bool> removeItems(QList<TableItemKey> keys,
                                                       docstore::CollectionReference tables);

private:
    // Changes the given copies of the stored lines (decodeStoredLines, each placed in its round)
    // in place; answers whether anything changed.
    using Edit = std::function<bool(QList<OrderLine>& lines, const docstore::Map& data)>;

    static QList<std::pair<QString, QList<TableItemKey>>>
    keysByDoc(const QList<TableItemKey>& keys);
    [[nodiscard]] static QCoro::Task<bool> editStoredItems(docstore::DocumentReference docRef,
                                                           Edit edit);
    // Marks the named lines served (stamped now) or not served; lines already so stay as they are.
    [[nodiscard]] static QCoro::Task<bool>
    setItemsServed(QList<TableItemKey> keys, docstore::CollectionReference tables, bool served);
    // The positions (into lines) of the lines the keys name; nothing when a key's position holds
    // another line than the one the key was made from.
    static std::optional<QList<qsizetype>> matchingPositions(const QList<OrderLine>& lines,
                                                             const QString& docId,
                                                             const QList<TableItemKey>& keys);
};

} // namespace velmora
