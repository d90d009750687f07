#pragma once

// A bill as the bill store keeps it: one `transactions/<id>` document with its billed lines.
//
// Money is in whole rupees; tax percentages are decimals. Readers are lenient: a missing amount
// reads as 0 and every amount and quantity goes through billAmountOf. Fields the record does not
// know are kept as they were read and written back by encode, so a bill read and written again
// loses nothing.
//
// Values: cheap to copy. Any thread; no store access.

#include "platform/docstore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The stored field names of a bill document.
struct BillFields {
    static inline const QString billId = QStringLiteral("billId");
    static inline const QString table = QStringLiteral("table");
    static inline const QString items = QStringLiteral("items");
    static inline const QString subtotal = QStringLiteral("subtotal");
    static inline const QString tax = QStringLiteral("tax");
    static inline const QString cgstPercentage = QStringLiteral("cgstPercentage");
    static inline const QString sgstPercentage = QStringLiteral("sgstPercentage");
    static inline const QString cgstAmount = QStringLiteral("cgstAmount");
    static inline const QString sgstAmount = QStringLiteral("sgstAmount");
    static inline const QString discount = QStringLiteral("discount");
    static inline const QString extra = QStringLiteral("extra");
    static inline const QString total = QStringLiteral("total");
    static inline const QString cashAmount = QStringLiteral("cashAmount");
    static inline const QString onlineAmount = QStringLiteral("onlineAmount");
    static inline const QString completedBy = QStringLiteral("completedBy");
    static inline const QString customerName = QStringLiteral("customerName");
    static inline const QString createdAt = QStringLiteral("createdAt");
    static inline const QString updatedAt = QStringLiteral("updatedAt");
};

// The stored keys of one line of a bill's `items`.
struct BillLineFields {
    static inline const QString name = QStringLiteral("name");
    static inline const QString qty = QStringLiteral("qty");
    static inline const QString price = QStringLiteral("price");
    static inline const QString total = QStringLiteral("total");
    static inline const QString remarks = QStringLiteral("remarks");
};

// The stored field names of a day's bill counter (`bill_counters/yyyyMMdd`): the last sequence
// number handed out that day.
struct BillCounterFields {
    static inline const QString seq = QStringLiteral("seq");
    static inline const QString updatedAt = QStringLiteral("updatedAt");
};

// A stored amount or quantity as a whole number: an integer stays; another number is rounded
// (halves away from zero); anything else is read as text holding a number, rounded the same way
// ("12.5" gives 13); missing or unreadable gives 0.
qint64 billAmountOf(const docstore::Value& value);

// One billed line.
struct BillLine {
    QString name = QStringLiteral("-");
    qint64 qty = 0;
    qint64 price = 0; // unit price
    qint64 total = 0; // qty × price as stored
    QString remarks;  // stored only when not empty
    docstore::Map otherFields;

    // A stored line: a missing name reads as "-".
    static BillLine decode(const docstore::Map& fields);
    docstore::Map encode() const;

    // The bill line of an order line (a cart or open-order line): none when its quantity is not
    // above 0. The name as text ("-" when missing), the price in whole rupees, total = qty ×
    // price, the remark as text when not empty (not trimmed); every other key is dropped.
    static std::optional<BillLine> fromOrderLine(const docstore::Map& line);

    friend bool operator==(const BillLine&, const BillLine&) = default;
};

struct Bill {
    QString id;     // document id (not stored in the document)
    QString billId; // the bill number, "BILL-yyyyMMdd-0001"
    QString table;  // the name of the billed order
    QList<BillLine> items;
    qint64 subtotal = 0;
    qint64 tax = 0;
    double cgstPercentage = 0;
    double sgstPercentage = 0;
    qint64 cgstAmount = 0;
    qint64 sgstAmount = 0;
    qint64 discount = 0;
    qint64 extra = 0;
    qint64 total = 0;
    qint64 cashAmount = 0;
    qint64 onlineAmount = 0;
    QString completedBy; // stored only when not empty
    // The name the customer gave at billing when it is not the order's name; stored only when
    // not empty, so that a re-print names the customer.
    QString customerName;
    std::optional<docstore::Timestamp> createdAt;
    std::optional<docstore::Timestamp> updatedAt;
    docstore::Map otherFields;

    // Lenient: amounts through billAmountOf, percentages any number (else 0), texts by the
    // lenient text reader, times only when stored as timestamps; elements of `items` that are not
    // maps are skipped.
    static Bill decode(const QString& id, const docstore::Map& data);
    // The stored form: every field of the table above (completedBy only when not empty, the times
    // only when known) and the kept fields.
    docstore::Map encode() const;

    docstore::Array encodeItems() const;
    static docstore::Array encodeItems(const QList<BillLine>& lines);
    static QList<BillLine> decodeItems(const docstore::Value& items);

    friend bool operator==(const Bill&, const Bill&) = default;
};

} // namespace velmora
