/*
 * Writes audit entries to the activity log collection and reads them back in pages. createLog()
 * cleans the texts, reduces each order line through reduceItem() and lets the store set the time.
 * fetchPage() runs a range query on that time, newest first, and continues after the document it
 * is given; mapDocs() turns such documents into entries. No state is kept between calls, so the
 * caller has to carry the cursor from page to page.
 */
#include "app/features/activity_log/repositories/activity_log_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/records/stored_text.h"

#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Turns a stored quantity of any type into an integer: 2.5 gives 3, -1.5 gives -2 and the text "4"
// gives 4. What cannot be read as a number gives 0, and so does a decimal written as text, such as
// "2.5".
qint64 quantityOf(const docstore::Value& qty) {
    if (qty.isInt()) {
        return qty.toInt();
    }
    if (qty.isDouble()) {
        const double value = qty.toDouble();
        // Not-a-number, infinity and values near the limit of 64 bits (about 9.22e18) are turned
        // away first, as llround has no defined result for what does not fit.
        if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) {
            return 0;
        }
        return static_cast<qint64>(std::llround(value)); // halves away from zero
    }
    const std::optional<QString> text = storedText(qty);
    if (!text.has_value()) {
        return 0;
    }
    bool ok = false;
    const qint64 parsed = text->trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

} // namespace

docstore::Map ActivityLogRepository::reduceItem(const docstore::Map& line) {
    docstore::Map item;
    item.insert(QStringLiteral("name"),
                storedText(line.value(QStringLiteral("name"))).value_or(QStringLiteral("-")));
    item.insert(QStringLiteral("qty"), quantityOf(line.value(QStringLiteral("qty"))));
    const docstore::Value price = line.value(QStringLiteral("price"));
    // A price keeps its stored type and value; null is treated like a missing price.
    if (!price.isNull()) {
        item.insert(QStringLiteral("price"), price);
    }
    return item;
}

QCoro::Task<void> ActivityLogRepository::createLog(QString action, std::optional<QString> details,
                                                   QList<docstore::Map> items, QString source,
                                                   std::optional<QString> tableDocId,
                                                   std::optional<QString> tableName,
                                                   std::optional<QString> userId,
                                                   QString userName) {
    docstore::Array reduced;
    reduced.reserve(items.size());
    for (const docstore::Map& line : items) {
        reduced.append(reduceItem(line));
    }

    docstore::Map data;
    data.insert(QStringLiteral("action"), action);
    data.insert(QStringLiteral("userName"),
                trimmedNonBlank(userName).value_or(QStringLiteral("Unknown")));
    // Leaves the key out altogether for a blank text, so readers find no value rather than an
    // empty one.
    const auto putIfPresent = [&data](const char* key, const std::optional<QString>& text) {
        if (const std::optional<QString> value = trimmedNonBlank(text)) {
            data.insert(QString::fromLatin1(key), *value);
        }
    };
    putIfPresent("userId", userId);
    putIfPresent("tableName", tableName);
    putIfPresent("tableDocId", tableDocId);
    putIfPresent("details", details);
    putIfPresent("source", source);
    // Counts order lines, not quantities: one line with a qty of 5 counts as 1.
    data.insert(QStringLiteral("itemCount"), static_cast<qint64>(reduced.size()));
    data.insert(QStringLiteral("items"), reduced);
    data.insert(QStringLiteral("createdAt"), docstore::FieldValue::serverTimestamp());

    // Named before the wait: g++ 12 destroys temporaries of an awaited call expression twice.
    const docstore::CollectionReference entries =
        FirestorePaths::scoped(QString::fromLatin1(kCollection));
    QCoro::Task<docstore::DocumentReference> added = entries.add(data);
    co_await std::move(added);
}

QCoro::Task<ActivityLogPageResult> ActivityLogRepository::fetchPage(
    QDateTime from, std::optional<docstore::DocumentSnapshot> startAfter, QDateTime to) {
    // Both bounds are inclusive. Sorting by document id as well gives entries with equal times a
    // fixed order, which the cursor needs to continue at the right place.
    docstore::Query query =
        FirestorePaths::scoped(QString::fromLatin1(kCollection))
            .where(QStringLiteral("createdAt"), docstore::Op::greaterOrEqual,
                   docstore::Timestamp::fromDateTime(from))
            .where(QStringLiteral("createdAt"), docstore::Op::lessOrEqual,
                   docstore::Timestamp::fromDateTime(to))
            .orderBy(QStringLiteral("createdAt"), docstore::Direction::descending)
            .orderBy(docstore::FieldPath::documentId(), docstore::Direction::descending);
    if (startAfter.has_value()) {
        query = query.startAfterDocument(*startAfter);
    }
    const docstore::QuerySnapshot snapshot = co_await query.limit(kPageSize).get();

    ActivityLogPageResult result;
    result.docs = snapshot.docs();
    // A full page only suggests that more follows: with exactly 15 entries the first page reports
    // true and the next one is empty and reports false.
    result.hasMore = snapshot.size() == kPageSize;
    co_return result;
}

QList<ActivityLogEntry>
ActivityLogRepository::mapDocs(const QList<docstore::DocumentSnapshot>& documents) {
    QList<ActivityLogEntry> entries;
    entries.reserve(documents.size());
    for (const docstore::DocumentSnapshot& document : documents) {
        entries.append(ActivityLogEntry::fromDoc(document));
    }
    return entries;
}

} // namespace velmora
