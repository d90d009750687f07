#pragma once

// The open order of a restaurant as the application works with it: one `tables` document with its
// rounds of ordered lines.
//
// Stored form (unchanged by these types). All lines of all rounds stand in the document's `items`
// as one flat list of line maps, rounds in order; a line's round is its `groupIndex`. Two older
// shapes are still read: a flat list without `groupIndex` (one round) and a list of lists (one
// inner list per round). `decodeOrderRounds` reads all three; `encodeOrderRounds` writes the flat
// form with `groupIndex` only.
//
// A round sent as an append (OpenOrderWrites::appendRound) carries a `roundId` on each of its
// lines, and each line its own `lineId`. Two devices that send a round to the same order at the
// same time may both number it after the rounds they knew, so a `groupIndex` can hold lines of
// several rounds: they are told apart by `roundId` and kept in the order they were stored. A whole
// write of the rounds numbers them again and gives every line of a round its round's id.
//
// A line keeps every stored field as it was read (cart lines carry extra fields of the menu item
// and they travel with the line), so encoding a decoded line gives back the stored map. Where a
// line stands in its order (its round and its position in that round) is known from the decode
// and held beside the fields, never inside them.
//
// Values: cheap to copy (the maps are implicitly shared). Any thread; no store access.

#include "platform/docstore/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The stored field names of a line of an open order (a map of its `items`).
struct OrderLineFields {
    static inline const QString name = QStringLiteral("name");
    static inline const QString qty = QStringLiteral("qty");
    static inline const QString price = QStringLiteral("price");
    static inline const QString remarks = QStringLiteral("remarks");
    static inline const QString category = QStringLiteral("category");
    static inline const QString categoryId = QStringLiteral("categoryId");
    static inline const QString itemId = QStringLiteral("itemId");
    static inline const QString isServed = QStringLiteral("isServed");
    static inline const QString servedAt = QStringLiteral("servedAt");
    static inline const QString addedAt = QStringLiteral("addedAt");
    static inline const QString groupIndex = QStringLiteral("groupIndex");
};

// One ordered item and portion of an open order: a line map of `items`.
class OrderLine {
public:
    OrderLine() = default;
    // A line from its map (a cart line or a stored line); every field is kept as it is. round and
    // position say where the line stands in its order.
    explicit OrderLine(docstore::Map fields, int round = 0, int position = 0);

    // The stored groupIndex of the line's round (for the list-of-lists shape: the round's place).
    int round() const { return m_round; }
    // The line's position among the lines of its round, from 0, in the order of `items`.
    int position() const { return m_position; }
    void setPlace(int round, int position);

    // The item's name as ordered; a portion or variant follows in brackets ("Dal (Half)").
    QString name() const;
    // The portion or variant label in the name's trailing brackets ("Half"); nothing without one.
    std::optional<QString> variant() const;
    // Quantity as shown: 1 when missing; an integer unchanged; otherwise its text read as an
    // integer, 1 when that fails (so a decimal 2.0 gives 1).
    qint64 quantity() const;
    void setQuantity(qint64 quantity);
    // Unit price in rupees; 0 when missing or not a number.
    double price() const;
    // The line's note for the kitchen; empty when none. Setting an empty note removes the field.
    QString remarks() const;
    void setRemarks(const QString& remarks);
    QString category() const;
    QString categoryId() const;
    QString itemId() const;

    // isServed is exactly true.
    bool isServed() const;
    // Served with servedAt = at; or not served, servedAt removed.
    void markServed(const docstore::Timestamp& at);
    void markNotServed();

    // When the line's round was sent (a stored date-time is taken as a timestamp).
    std::optional<docstore::Timestamp> addedAt() const;
    void setAddedAt(const docstore::Timestamp& at);

    // A stored field as it is (null when missing), and changing one.
    docstore::Value field(const QString& key) const { return m_fields.value(key); }
    void setField(const QString& key, const docstore::Value& value);
    void removeField(const QString& key);
    // The line's map as it is stored.
    const docstore::Map& fields() const { return m_fields; }
    docstore::Value toValue() const { return docstore::Value(m_fields); }

    friend bool operator==(const OrderLine&, const OrderLine&) = default;

private:
    docstore::Map m_fields;
    int m_round = 0;
    int m_position = 0;
};

// One round of an order: the lines sent to the kitchen together.
struct OrderRound {
    // The stored groupIndex of the round (for the list-of-lists shape: the round's place).
    int groupIndex = 0;
    QList<OrderLine> lines;

    OrderRound() = default;
    // A round of the given lines; each line is placed in this round at its list position.
    OrderRound(int groupIndex, QList<OrderLine> lines);
    static OrderRound ofMaps(int groupIndex, const QList<docstore::Map>& lines);

    // The round's time: the addedAt of its first line that has one.
    std::optional<docstore::Timestamp> addedAt() const;
    // The round's id: the `roundId` of its first line that has one; empty for rounds stored
    // without.
    QString roundId() const;

    friend bool operator==(const OrderRound&, const OrderRound&) = default;
};

// The shape the lines of an order document were stored in.
enum class StoredItemsShape {
    flat,        // one list of line maps (with or without groupIndex); the line edits write it
    listOfLists, // an older shape, one inner list per round; read only, never edited
};

// The users who added rounds to an order: parallel id and name lists.
struct AddedByUsers {
    QStringList ids;
    QStringList names;

    friend bool operator==(const AddedByUsers&, const AddedByUsers&) = default;
};

// The stored field names of an open-order document.
struct TableOrderFields {
    static inline const QString name = QStringLiteral("name");
    static inline const QString items = QStringLiteral("items");
    static inline const QString orderRevision = QStringLiteral("orderRevision");
    static inline const QString isPaid = QStringLiteral("isPaid");
    static inline const QString createdAt = QStringLiteral("createdAt");
    static inline const QString remarks = QStringLiteral("remarks");
    static inline const QString lastTransactionId = QStringLiteral("lastTransactionId");
    static inline const QString addedByUserIds = QStringLiteral("addedByUserIds");
    static inline const QString addedByUserNames = QStringLiteral("addedByUserNames");
    // The single-user fields of older documents, read when the lists give nothing.
    static inline const QString addedByUserId = QStringLiteral("addedByUserId");
    static inline const QString addedByUserName = QStringLiteral("addedByUserName");
    static inline const QString completionNotifiedAt = QStringLiteral("orderCompletionNotifiedAt");
    static inline const QString completionNotifiedBy = QStringLiteral("orderCompletionNotifiedBy");
    static inline const QString isFutureOrder = QStringLiteral("isFutureOrder");
    static inline const QString scheduledAt = QStringLiteral("scheduledAt");
    static inline const QString kitchenPriority = QStringLiteral("kitchenPriority");
    static inline const QString source = QStringLiteral("source");
    static inline const QString screenshotUrl = QStringLiteral("screenshotUrl");
    static inline const QString imagekitFileId = QStringLiteral("imagekitFileId");
    static inline const QString zomatoStatus = QStringLiteral("zomatoStatus");
    // Fields of a stored line.
    static inline const QString lineId = QStringLiteral("lineId");
    static inline const QString roundId = QStringLiteral("roundId");
    static inline const QString groupIndex = QStringLiteral("groupIndex");
    static inline const QString addedAt = QStringLiteral("addedAt");
};

// One open order: a `tables` document.
struct TableOrder {
    QString id;   // document id
    QString name; // "Table 4", "Take Away 2", "Zomato 1", or a free name
    QList<OrderRound> rounds;
    StoredItemsShape itemsShape = StoredItemsShape::flat;
    // orderRevision: the write counter of the lines; 0 when missing or not a number.
    qint64 revision = 0;
    bool isPaid = false; // isPaid is exactly true
    std::optional<docstore::Timestamp> createdAt;
    QString remarks;
    QString lastTransactionId; // empty when none
    AddedByUsers addedBy;      // cleaned; the single-user fields of older documents as fallback
    // The last "Notify Admin": when (timestamp, date-time or milliseconds) and by whom (trimmed).
    std::optional<qint64> completionNotifiedAtMs;
    QString completionNotifiedBy;
    // A scheduled take-away order and when it is due (isFutureOrderFlag, scheduledAtOf).
    bool isFutureOrder = false;
    std::optional<QDateTime> scheduledAt;
    bool kitchenPriority = false;
    QString source;        // "ZOMATO" for a delivery-platform order
    bool isZomato = false; // a delivery-platform order, by its source or its name
    QString screenshotUrl; // delivery-platform orders
    QString imagekitFileId;
    QString zomatoStatus; // as stored
    // The fields the record does not know, as they were read; encode writes them back.
    docstore::Map otherFields;

    // Lenient: a field of another type counts as missing.
    static TableOrder decode(const QString& id, const docstore::Map& data);
    // The stored form: the lines in the shape they were read in (flat with groupIndex, or one
    // list per round), name, isPaid and orderRevision always, every other field when it holds
    // something (the flags when true), added-by as the two lists (the older single-user fields
    // are not written again), and the kept fields.
    docstore::Map encode() const;

    // All lines of all rounds, in round order.
    QList<OrderLine> lines() const;
    bool hasLines() const;

    friend bool operator==(const TableOrder&, const TableOrder&) = default;
};

// The rounds of a stored `items` value, in all three shapes, ordered by groupIndex (lines of one
// groupIndex with different roundIds are rounds of their own, in stored order). Positions are
// counted among the map elements of a round, as the line edits count them. shape (when given)
// receives the shape read.
QList<OrderRound> decodeOrderRounds(const docstore::Value& items,
                                    StoredItemsShape* shape = nullptr);

// The lines of a flat `items` value in stored order, each placed in its round; nothing for the
// list-of-lists shape. The line edits read and write this list.
QList<OrderLine> decodeStoredLines(const docstore::Value& items);

// The whole list of rounds as the flat stored `items`: each line's fields with groupIndex = the
// round's place in the list (an empty round still counts), addedAt = the line's own time, else
// the round's time, else now, and, for a round with an id, roundId = that id on every line.
QList<docstore::Map> encodeOrderRounds(const QList<OrderRound>& rounds,
                                       const docstore::Timestamp& now);

// A line list as stored `items`, each line's fields as they are.
docstore::Array encodeStoredLines(const QList<OrderLine>& lines);

// The added-by list of a document field: a list's texts trimmed, blank and repeated ones dropped;
// a single text trimmed; when that gives nothing, the trimmed legacy value when not blank.
QStringList decodeAddedByList(const docstore::Value& value, const docstore::Value& legacyValue);
AddedByUsers decodeAddedBy(const docstore::Map& data);

// A take-away order is scheduled only by a stored boolean true in `isFutureOrder` (a text "true"
// or the number 1 does not schedule it).
bool isFutureOrderFlag(const docstore::Value& value);
// A stored `scheduledAt` timestamp as a local date-time; anything else gives nothing.
std::optional<QDateTime> scheduledAtOf(const docstore::Value& value);

} // namespace velmora
