/*
 * Converts bills and their lines between stored maps and typed records, and makes bill lines from
 * order lines. Decoding picks out the known fields, turns amounts into whole numbers through one
 * lenient reader, and sets the remaining fields aside. Encoding starts from those set-aside fields
 * and writes the known ones over them, so the typed members win on a clash. Stored totals are
 * carried as they are; only a line made from an order computes its own.
 */
#include "app/records/bill.h"

#include "app/records/record_fields.h"

#include <cmath>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

// The value as an order line's text: a string as it is, anything else in its readable form.
QString orderLineText(const Value& value) {
    return value.isString() ? value.toString() : value.debugString();
}

// Gives a time only for a real timestamp value; text or numbers are not converted.
std::optional<docstore::Timestamp> timestampOf(const Value& value) {
    if (value.isTimestamp()) {
        return value.toTimestamp();
    }
    return std::nullopt;
}

// The fields of data other than the known ones.
Map otherFieldsOf(const Map& data, std::initializer_list<const QString*> known) {
    Map others = data;
    for (const QString* key : known) {
        others.remove(*key);
    }
    return others;
}

} // namespace

// Tries the exact forms first. Whole-number text is parsed as an integer before it is tried as a
// decimal, since a double cannot hold every integer above 2^53. So " 250 " gives 250, "12.5" fails
// the first parse and gives 13, and "abc" fails both and gives 0.
qint64 billAmountOf(const Value& value) {
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // NaN and infinity have no whole-number value, and casting them to an integer is
        // undefined.
        if (!std::isfinite(d)) {
            return 0;
        }
        return static_cast<qint64>(std::round(d));
    }
    if (value.isNull()) {
        return 0;
    }
    const QString text = (value.isString() ? value.toString() : value.debugString()).trimmed();
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok);
    if (ok) {
        return parsed;
    }
    // Decimal text ("12.5") is read like a decimal number: rounded, halves away from zero.
    const double decimal = text.toDouble(&ok);
    // The limit lies just below the largest qint64, about 9.22e18, so the cast below stays in
    // range. Text such as "10000000000000000000" is too long for the integer parse, reads as 1e19
    // here and gives 0.
    if (!ok || !std::isfinite(decimal) || std::fabs(decimal) > 9.0e18) {
        return 0;
    }
    return static_cast<qint64>(std::round(decimal));
}

BillLine BillLine::decode(const Map& fields) {
    BillLine line;
    line.name = record_fields::text(fields.value(BillLineFields::name), QStringLiteral("-"));
    line.qty = billAmountOf(fields.value(BillLineFields::qty));
    line.price = billAmountOf(fields.value(BillLineFields::price));
    // The total is taken as stored and not recomputed: a line with quantity 2, price 50 and total
    // 90 keeps 90.
    line.total = billAmountOf(fields.value(BillLineFields::total));
    line.remarks = record_fields::text(fields.value(BillLineFields::remarks));
    line.otherFields =
        otherFieldsOf(fields, {&BillLineFields::name, &BillLineFields::qty, &BillLineFields::price,
                               &BillLineFields::total, &BillLineFields::remarks});
    return line;
}

Map BillLine::encode() const {
    Map fields = otherFields;
    fields.insert(BillLineFields::name, name);
    fields.insert(BillLineFields::qty, qty);
    fields.insert(BillLineFields::price, price);
    fields.insert(BillLineFields::total, total);
    if (!remarks.isEmpty()) {
        fields.insert(BillLineFields::remarks, remarks);
    } else {
        // Drops a remark that may be among the other fields, so an empty remark means no key at
        // all.
        fields.remove(BillLineFields::remarks);
    }
    return fields;
}

std::optional<BillLine> BillLine::fromOrderLine(const Map& line) {
    // The quantity is rounded before it is tested: 0.4 becomes 0 and gives no line, while 0.5
    // becomes 1 and is billed.
    const qint64 qty = billAmountOf(line.value(BillLineFields::qty));
    if (qty <= 0) {
        return std::nullopt;
    }
    BillLine billed;
    const Value name = line.value(BillLineFields::name);
    // Only a missing name becomes "-"; an empty text stays empty.
    billed.name = name.isNull() ? QStringLiteral("-") : orderLineText(name);
    billed.qty = qty;
    billed.price = billAmountOf(line.value(BillLineFields::price));
    // Uses the already rounded price, so the line adds up as displayed: 3 at 49.5 is 3 x 50 = 150,
    // not 148.5 rounded to 149.
    billed.total = qty * billed.price;
    const Value remarks = line.value(BillLineFields::remarks);
    billed.remarks = remarks.isNull() ? QString() : orderLineText(remarks);
    return billed;
}

Bill Bill::decode(const QString& id, const Map& data) {
    Bill bill;
    bill.id = id;
    bill.billId = record_fields::text(data.value(BillFields::billId));
    bill.table = record_fields::text(data.value(BillFields::table));
    bill.items = decodeItems(data.value(BillFields::items));
    bill.subtotal = billAmountOf(data.value(BillFields::subtotal));
    bill.tax = billAmountOf(data.value(BillFields::tax));
    // The percentages bypass billAmountOf, which would round a rate of 2.5 to 3.
    bill.cgstPercentage = data.value(BillFields::cgstPercentage).toDouble();
    bill.sgstPercentage = data.value(BillFields::sgstPercentage).toDouble();
    bill.cgstAmount = billAmountOf(data.value(BillFields::cgstAmount));
    bill.sgstAmount = billAmountOf(data.value(BillFields::sgstAmount));
    bill.discount = billAmountOf(data.value(BillFields::discount));
    bill.extra = billAmountOf(data.value(BillFields::extra));
    bill.total = billAmountOf(data.value(BillFields::total));
    bill.cashAmount = billAmountOf(data.value(BillFields::cashAmount));
    bill.onlineAmount = billAmountOf(data.value(BillFields::onlineAmount));
    bill.completedBy = record_fields::text(data.value(BillFields::completedBy));
    bill.customerName = record_fields::text(data.value(BillFields::customerName));
    bill.createdAt = timestampOf(data.value(BillFields::createdAt));
    bill.updatedAt = timestampOf(data.value(BillFields::updatedAt));
    // This list must name every field read above. A field left out would also stay in otherFields,
    // where its old value takes part in comparisons and is the starting point for encode.
    bill.otherFields = otherFieldsOf(
        data, {&BillFields::billId, &BillFields::table, &BillFields::items, &BillFields::subtotal,
               &BillFields::tax, &BillFields::cgstPercentage, &BillFields::sgstPercentage,
               &BillFields::cgstAmount, &BillFields::sgstAmount, &BillFields::discount,
               &BillFields::extra, &BillFields::total, &BillFields::cashAmount,
               &BillFields::onlineAmount, &BillFields::completedBy, &BillFields::customerName,
               &BillFields::createdAt, &BillFields::updatedAt});
    return bill;
}

Map Bill::encode() const {
    Map data = otherFields;
    data.insert(BillFields::billId, billId);
    data.insert(BillFields::table, table);
    data.insert(BillFields::items, encodeItems());
    data.insert(BillFields::subtotal, subtotal);
    data.insert(BillFields::tax, tax);
    data.insert(BillFields::cgstPercentage, cgstPercentage);
    data.insert(BillFields::sgstPercentage, sgstPercentage);
    data.insert(BillFields::cgstAmount, cgstAmount);
    data.insert(BillFields::sgstAmount, sgstAmount);
    data.insert(BillFields::discount, discount);
    data.insert(BillFields::extra, extra);
    data.insert(BillFields::total, total);
    data.insert(BillFields::cashAmount, cashAmount);
    data.insert(BillFields::onlineAmount, onlineAmount);
    // Each optional field is removed first and inserted only when it has a value. Clearing the
    // member thus removes the key from the stored form, even if otherFields holds one of that
    // name.
    data.remove(BillFields::completedBy);
    if (!completedBy.isEmpty()) {
        data.insert(BillFields::completedBy, completedBy);
    }
    data.remove(BillFields::customerName);
    if (!customerName.isEmpty()) {
        data.insert(BillFields::customerName, customerName);
    }
    data.remove(BillFields::createdAt);
    if (createdAt) {
        data.insert(BillFields::createdAt, Value(*createdAt));
    }
    data.remove(BillFields::updatedAt);
    if (updatedAt) {
        data.insert(BillFields::updatedAt, Value(*updatedAt));
    }
    return data;
}

Array Bill::encodeItems() const {
    return encodeItems(items);
}

// Static, so that lines not held by a bill can be put in the same stored form; the member overload
// passes its own items here.
Array Bill::encodeItems(const QList<BillLine>& lines) {
    Array values;
    values.reserve(lines.size());
    for (const BillLine& line : lines) {
        values.append(Value(line.encode()));
    }
    return values;
}

// Keeps the order of the stored lines but may return fewer: a map, a text and a map give two
// lines. A position in the result therefore need not match the one in the stored array.
QList<BillLine> Bill::decodeItems(const Value& items) {
    QList<BillLine> lines;
    for (const Value& item : items.toArray()) {
        if (item.isMap()) {
            lines.append(BillLine::decode(item.toMap()));
        }
    }
    return lines;
}

} // namespace velmora
