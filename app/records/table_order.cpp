/*
 * Turns the stored map of a table's order into a TableOrder and back, with OrderLine working
 * straight on the stored fields of one line. Stored items come in two shapes, a flat list of line
 * maps or a list holding one list per round; decodeOrderRounds detects the shape and
 * TableOrder::encode writes the same one again. In the flat shape a round is known only by the
 * groupIndex and roundId that its lines carry. Fields without a member stay in otherFields, which
 * encode starts from, so they survive a read and write.
 */
#include "app/records/table_order.h"

#include "app/records/line_values.h"
#include "app/records/zomato_order_utils.h"

#include <algorithm>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

namespace {

// Keys that older screens added to their in-memory copies of lines and that some stored copies
// still carry. A line's place comes from the stored order alone, so they are dropped on reading.
const QString kLegacyGroupKey = QStringLiteral("__firestoreGroupIndex");
const QString kLegacyIndexKey = QStringLiteral("__itemIndex");

Map storedFields(Map fields) {
    fields.remove(kLegacyGroupKey);
    fields.remove(kLegacyIndexKey);
    return fields;
}

// A line whose groupIndex gives no number belongs to group 0.
int groupIndexOf(const Map& fields) {
    return static_cast<int>(
        line_values::truncatedNumber(fields.value(OrderLineFields::groupIndex)).value_or(0));
}

QString textOf(const Value& value) {
    return line_values::valueText(value);
}

std::optional<Timestamp> timestampOf(const Value& value) {
    if (value.isTimestamp()) {
        return value.toTimestamp();
    }
    return std::nullopt;
}

} // namespace

// Dropping the legacy keys here, and refusing them in setField, keeps them from being written back
// with the line.
OrderLine::OrderLine(Map fields, int round, int position)
    : m_fields(storedFields(std::move(fields)))
    , m_round(round)
    , m_position(position) {}

// Sets only the place held in memory; the groupIndex among the stored fields stays as it is until
// encodeOrderRounds rewrites it.
void OrderLine::setPlace(int round, int position) {
    m_round = round;
    m_position = position;
}

QString OrderLine::name() const {
    return textOf(m_fields.value(OrderLineFields::name));
}

// Takes the label from the last pair of brackets, and only when it ends the name: "Pizza (Large)"
// gives "Large", while "Tea (Hot) Special" and "Pizza ()" give none. Nested brackets at the end do
// not match either.
std::optional<QString> OrderLine::variant() const {
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = trailing.match(name());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString label = match.captured(1).trimmed();
    if (label.isEmpty()) {
        return std::nullopt;
    }
    return label;
}

// A missing quantity, or one whose text is no whole number, counts as 1, so the text " 3 " gives 3
// and "two" gives 1. A stored 0 or negative integer is returned unchanged.
qint64 OrderLine::quantity() const {
    const Value qty = m_fields.value(OrderLineFields::qty);
    if (qty.isNull()) {
        return 1;
    }
    if (qty.isInt()) {
        return qty.toInt();
    }
    bool ok = false;
    const qint64 parsed = textOf(qty).trimmed().toLongLong(&ok);
    return ok ? parsed : 1;
}

void OrderLine::setQuantity(qint64 quantity) {
    m_fields.insert(OrderLineFields::qty, Value(quantity));
}

double OrderLine::price() const {
    const Value price = m_fields.value(OrderLineFields::price);
    // Unlike quantity, a price stored as text is not parsed and gives 0.
    return price.isNumber() ? price.toDouble() : 0.0;
}

QString OrderLine::remarks() const {
    return textOf(m_fields.value(OrderLineFields::remarks));
}

void OrderLine::setRemarks(const QString& remarks) {
    // No remarks are stored as a missing key, not as an empty text.
    if (remarks.isEmpty()) {
        m_fields.remove(OrderLineFields::remarks);
    } else {
        m_fields.insert(OrderLineFields::remarks, Value(remarks));
    }
}

QString OrderLine::category() const {
    return textOf(m_fields.value(OrderLineFields::category));
}

QString OrderLine::categoryId() const {
    return textOf(m_fields.value(OrderLineFields::categoryId));
}

QString OrderLine::itemId() const {
    return textOf(m_fields.value(OrderLineFields::itemId));
}

bool OrderLine::isServed() const {
    return m_fields.value(OrderLineFields::isServed) == Value(true);
}

void OrderLine::markServed(const Timestamp& at) {
    m_fields.insert(OrderLineFields::isServed, Value(true));
    m_fields.insert(OrderLineFields::servedAt, Value(at));
}

// Stores an explicit false and removes servedAt, so that a line served by mistake does not keep
// the time markServed gave it.
void OrderLine::markNotServed() {
    m_fields.insert(OrderLineFields::isServed, Value(false));
    m_fields.remove(OrderLineFields::servedAt);
}

std::optional<Timestamp> OrderLine::addedAt() const {
    return timestampOf(m_fields.value(OrderLineFields::addedAt));
}

void OrderLine::setAddedAt(const Timestamp& at) {
    m_fields.insert(OrderLineFields::addedAt, Value(at));
}

void OrderLine::setField(const QString& key, const Value& value) {
    if (key == kLegacyGroupKey || key == kLegacyIndexKey) {
        return;
    }
    m_fields.insert(key, value);
}

void OrderLine::removeField(const QString& key) {
    m_fields.remove(key);
}

// Numbers the lines from 0 in list order and overrides any place they had before. Lines appended
// to the round later are not renumbered by this.
OrderRound::OrderRound(int groupIndexValue, QList<OrderLine> roundLines)
    : groupIndex(groupIndexValue)
    , lines(std::move(roundLines)) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].setPlace(groupIndex, static_cast<int>(i));
    }
}

OrderRound OrderRound::ofMaps(int groupIndexValue, const QList<Map>& maps) {
    QList<OrderLine> roundLines;
    roundLines.reserve(maps.size());
    for (const Map& map : maps) {
        roundLines.append(OrderLine(map));
    }
    return OrderRound(groupIndexValue, std::move(roundLines));
}

// The first line that has a time speaks for the round; this is list order, not the earliest time.
std::optional<Timestamp> OrderRound::addedAt() const {
    for (const OrderLine& line : lines) {
        if (auto at = line.addedAt()) {
            return at;
        }
    }
    return std::nullopt;
}

// Lines without an id are passed over, so one line that carries it is enough to identify the
// round.
QString OrderRound::roundId() const {
    for (const OrderLine& line : lines) {
        const QString id = textOf(line.field(TableOrderFields::roundId));
        if (!id.isEmpty()) {
            return id;
        }
    }
    return {};
}

// Keeps the stored order and counts positions separately per group: lines with groupIndex 0, 1, 0
// get the places (0, 0), (1, 0) and (0, 1). Elements that are not maps are skipped and use up no
// position.
QList<OrderLine> decodeStoredLines(const Value& items) {
    QList<OrderLine> lines;
    if (!items.isArray()) {
        return lines;
    }
    QHash<int, int> counters;
    for (const Value& element : items.toArray()) {
        if (!element.isMap()) {
            continue;
        }
        Map fields = element.toMap();
        // The group must be read before the fields are moved into the line.
        const int round = groupIndexOf(fields);
        int& counter = counters[round];
        lines.append(OrderLine(std::move(fields), round, counter));
        ++counter;
    }
    return lines;
}

// The shape, when asked for, is set before the early return, so an empty list reports flat.
QList<OrderRound> decodeOrderRounds(const Value& items, StoredItemsShape* shape) {
    if (shape) {
        *shape = StoredItemsShape::flat;
    }
    QList<OrderRound> rounds;
    const Array elements = items.toArray();
    if (elements.isEmpty()) {
        return rounds;
    }
    // The first element alone decides the shape. In a list of lists later elements that are not
    // arrays are skipped, and in a flat list later arrays are.
    if (elements.first().isArray()) {
        if (shape) {
            *shape = StoredItemsShape::listOfLists;
        }
        for (const Value& element : elements) {
            if (!element.isArray()) {
                continue;
            }
            QList<Map> maps;
            for (const Value& line : element.toArray()) {
                if (line.isMap()) {
                    maps.append(line.toMap());
                }
            }
            // The round's index is its place among the arrays kept so far, whatever groupIndex its
            // lines store. An empty inner list still becomes a round, which keeps the rounds after
            // it in their places.
            rounds.append(OrderRound::ofMaps(static_cast<int>(rounds.size()), maps));
        }
        return rounds;
    }
    // Per groupIndex, one round per roundId in the order the ids first appear.
    QMap<int, QList<OrderRound>> byGroup;
    // Lines sharing a groupIndex are split by roundId: ids a, b, a in group 1 give a round a with
    // two lines and a round b with one. Both rounds keep groupIndex 1, and the line positions go
    // on counting across them. Lines without an id form a round of their own within the group.
    for (OrderLine& line : decodeStoredLines(items)) {
        QList<OrderRound>& group = byGroup[line.round()];
        const QString id = textOf(line.field(TableOrderFields::roundId));
        auto same = std::find_if(group.begin(), group.end(), [&](const OrderRound& round) {
            // Reading the first line is valid because a round added to the group below receives
            // its line in the same pass.
            return textOf(round.lines.first().field(TableOrderFields::roundId)) == id;
        });
        if (same == group.end()) {
            OrderRound round;
            round.groupIndex = line.round();
            group.append(round);
            // Appending may move the list's storage, so the iterator is taken anew.
            same = group.end() - 1;
        }
        same->lines.append(std::move(line));
    }
    // QMap walks its keys in ascending order, so the rounds come out by groupIndex even when the
    // stored lines are mixed.
    for (QList<OrderRound>& group : byGroup) {
        for (OrderRound& round : group) {
            rounds.append(std::move(round));
        }
    }
    return rounds;
}

// Flattens the rounds into line maps that decodeOrderRounds can group again. Each round's index in
// the list becomes the groupIndex of its lines, which gives rounds that shared a number separate
// ones. An empty round writes nothing but uses up its index: with the second of three rounds
// empty, the lines get 0 and 2.
QList<Map> encodeOrderRounds(const QList<OrderRound>& rounds, const Timestamp& now) {
    QList<Map> items;
    for (qsizetype i = 0; i < rounds.size(); ++i) {
        const OrderRound& round = rounds[i];
        const Timestamp roundTime = round.addedAt().value_or(now);
        const QString roundId = round.roundId();
        for (const OrderLine& line : round.lines) {
            Map fields = line.fields();
            fields.insert(OrderLineFields::groupIndex, Value(static_cast<qint64>(i)));
            // The id found on one line is spread to the whole round; otherwise the lines without
            // it would be split off on the next read.
            if (!roundId.isEmpty()) {
                fields.insert(TableOrderFields::roundId, Value(roundId));
            }
            // A line's own time wins, then the round's, then now. If only the second of three
            // lines has a time, all three are written with that one.
            fields.insert(OrderLineFields::addedAt, Value(line.addedAt().value_or(roundTime)));
            items.append(std::move(fields));
        }
    }
    return items;
}

Array encodeStoredLines(const QList<OrderLine>& lines) {
    Array items;
    items.reserve(lines.size());
    for (const OrderLine& line : lines) {
        items.append(line.toValue());
    }
    return items;
}

// Trims the entries, drops blank ones and keeps the first of duplicates in order: " u1", "u2",
// "u1" gives u1, u2. The older single value is used only when the newer one yields nothing, so the
// two are never merged.
QStringList decodeAddedByList(const Value& value, const Value& legacyValue) {
    QStringList result;
    if (value.isArray()) {
        QSet<QString> seen;
        for (const Value& element : value.toArray()) {
            const QString text = textOf(element).trimmed();
            if (!text.isEmpty() && !seen.contains(text)) {
                seen.insert(text);
                result.append(text);
            }
        }
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (!text.isEmpty()) {
            result.append(text);
        }
    }
    if (!result.isEmpty()) {
        return result;
    }
    const QString legacy = textOf(legacyValue).trimmed();
    if (!legacy.isEmpty()) {
        return {legacy};
    }
    return {};
}

// Only a boolean true counts; the text "true" or the number 1 does not.
bool isFutureOrderFlag(const Value& value) {
    return value.isBool() && value.toBool();
}

std::optional<QDateTime> scheduledAtOf(const Value& value) {
    if (!value.isTimestamp()) {
        return std::nullopt;
    }
    return value.toTimestamp().toDateTime();
}

// Ids and names are cleaned separately, so the two lists cannot be matched by index: two users
// with different ids but the same name give two ids and one name.
AddedByUsers decodeAddedBy(const Map& data) {
    return {decodeAddedByList(data.value(TableOrderFields::addedByUserIds),
                              data.value(TableOrderFields::addedByUserId)),
            decodeAddedByList(data.value(TableOrderFields::addedByUserNames),
                              data.value(TableOrderFields::addedByUserName))};
}

TableOrder TableOrder::decode(const QString& id, const Map& data) {
    using F = TableOrderFields;
    TableOrder order;
    order.id = id;
    order.name = textOf(data.value(F::name));
    order.rounds = decodeOrderRounds(data.value(F::items), &order.itemsShape);
    order.revision = line_values::truncatedNumber(data.value(F::orderRevision)).value_or(0);
    order.isPaid = data.value(F::isPaid) == Value(true);
    order.createdAt = timestampOf(data.value(F::createdAt));
    order.remarks = textOf(data.value(F::remarks));
    order.lastTransactionId = textOf(data.value(F::lastTransactionId));
    order.addedBy = decodeAddedBy(data);
    const Value notifiedAt = data.value(F::completionNotifiedAt);
    // The time is accepted as a timestamp or as an integer taken for milliseconds. encode writes a
    // timestamp for both, so an integer changes its form on the first write.
    if (notifiedAt.isTimestamp()) {
        order.completionNotifiedAtMs = notifiedAt.toTimestamp().toMSecsSinceEpoch();
    } else if (notifiedAt.isInt()) {
        order.completionNotifiedAtMs = notifiedAt.toInt();
    }
    order.completionNotifiedBy = textOf(data.value(F::completionNotifiedBy)).trimmed();
    order.isFutureOrder = isFutureOrderFlag(data.value(F::isFutureOrder));
    order.scheduledAt = scheduledAtOf(data.value(F::scheduledAt));
    order.kitchenPriority = data.value(F::kitchenPriority) == Value(true);
    order.source = textOf(data.value(F::source));
    // Worked out from the whole document and not written by encode; changing source on the order
    // afterwards does not update it.
    order.isZomato = ZomatoOrderUtils::isZomatoDoc(data);
    order.screenshotUrl = textOf(data.value(F::screenshotUrl));
    order.imagekitFileId = textOf(data.value(F::imagekitFileId));
    order.zomatoStatus = textOf(data.value(F::zomatoStatus));
    // Everything is copied and the keys with a member are then removed. A new member needs its key
    // in this list, or its stored value would also remain in otherFields.
    order.otherFields = data;
    for (const QString* key : {&F::name,
                               &F::items,
                               &F::orderRevision,
                               &F::isPaid,
                               &F::createdAt,
                               &F::remarks,
                               &F::lastTransactionId,
                               &F::addedByUserIds,
                               &F::addedByUserNames,
                               &F::addedByUserId,
                               &F::addedByUserName,
                               &F::completionNotifiedAt,
                               &F::completionNotifiedBy,
                               &F::isFutureOrder,
                               &F::scheduledAt,
                               &F::kitchenPriority,
                               &F::source,
                               &F::screenshotUrl,
                               &F::imagekitFileId,
                               &F::zomatoStatus}) {
        order.otherFields.remove(*key);
    }
    return order;
}

// Name, items, revision and isPaid are written in any case; the other members are written only
// when they hold something, and their keys are removed otherwise.
Map TableOrder::encode() const {
    using F = TableOrderFields;
    Map data = otherFields;
    // The value argument is built even when present is false, so callers must pass something valid
    // for an absent member too.
    const auto put = [&data](const QString& key, bool present, const Value& value) {
        if (present) {
            data.insert(key, value);
        } else {
            data.remove(key);
        }
    };
    data.insert(F::name, name);
    // One inner list per round, empty rounds included, so that the rounds keep their places on the
    // next read.
    if (itemsShape == StoredItemsShape::listOfLists) {
        Array perRound;
        for (const OrderRound& round : rounds) {
            perRound.append(Value(encodeStoredLines(round.lines)));
        }
        data.insert(F::items, perRound);
    } else {
        // Flattening loses the borders between rounds and drops empty ones; decode finds the
        // borders again from each line's groupIndex and roundId.
        data.insert(F::items, encodeStoredLines(lines()));
    }
    data.insert(F::orderRevision, revision);
    data.insert(F::isPaid, isPaid);
    put(F::createdAt, createdAt.has_value(), createdAt ? Value(*createdAt) : Value());
    put(F::remarks, !remarks.isEmpty(), remarks);
    put(F::lastTransactionId, !lastTransactionId.isEmpty(), lastTransactionId);
    put(F::addedByUserIds, !addedBy.ids.isEmpty(), Value(addedBy.ids));
    put(F::addedByUserNames, !addedBy.names.isEmpty(), Value(addedBy.names));
    // decode has already taken the single user into the lists, so the older keys would only repeat
    // them.
    data.remove(F::addedByUserId);
    data.remove(F::addedByUserName);
    // The 0 only stands in while the time is absent; put then removes the key and ignores it.
    put(F::completionNotifiedAt, completionNotifiedAtMs.has_value(),
        Value(Timestamp::fromMSecsSinceEpoch(completionNotifiedAtMs.value_or(0))));
    put(F::completionNotifiedBy, !completionNotifiedBy.isEmpty(), completionNotifiedBy);
    // A false flag is stored as a missing key, which decode reads as false again.
    put(F::isFutureOrder, isFutureOrder, true);
    put(F::scheduledAt, scheduledAt.has_value(),
        scheduledAt ? Value(Timestamp::fromDateTime(*scheduledAt)) : Value());
    put(F::kitchenPriority, kitchenPriority, true);
    put(F::source, !source.isEmpty(), source);
    put(F::screenshotUrl, !screenshotUrl.isEmpty(), screenshotUrl);
    put(F::imagekitFileId, !imagekitFileId.isEmpty(), imagekitFileId);
    put(F::zomatoStatus, !zomatoStatus.isEmpty(), zomatoStatus);
    return data;
}

// Joins the lines in round order, which can differ from the stored order when groups were mixed
// there.
QList<OrderLine> TableOrder::lines() const {
    QList<OrderLine> all;
    for (const OrderRound& round : rounds) {
        all.append(round.lines);
    }
    return all;
}

// Looks inside the rounds because a round itself can be empty, for example from an empty inner
// list.
bool TableOrder::hasLines() const {
    for (const OrderRound& round : rounds) {
        if (!round.lines.isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace velmora
