/*
 * Keeps delivery-platform orders as documents in the `tables` collection: it creates them, adds a
 * screenshot, reads what serving needs, lists and deletes them. Creating and listing read the
 * whole collection and pick out the platform orders in memory through ZomatoOrderUtils, while the
 * other store calls go straight to one document through orderDoc. Stored fields are read through
 * textOf, so a name saved as something other than a string still gives text. The two static
 * functions, nextOrderNumber and serveInfoOf, work on field maps alone and need no store.
 */
#include "app/features/zomato/repositories/zomato_orders_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/records/zomato_order_utils.h"
#include "platform/ui/service_registry.h"

#include <algorithm>

namespace velmora {

using docstore::DocumentReference;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Map;
using docstore::QuerySnapshot;
using docstore::Value;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// A stored value as text: a string as it is, any other value as it prints, none when missing.
std::optional<QString> textOf(const Value& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.isString() ? value.toString() : value.debugString();
}

} // namespace

ZomatoOrdersRepository::ZomatoOrdersRepository()
    : m_tables([] { return FirestorePaths::scoped(QStringLiteral("tables")); }) {}

ZomatoOrdersRepository::ZomatoOrdersRepository(Collection tables)
    : m_tables(std::move(tables)) {}

// The result is a value, so a caller gets its own copy of a registered repository; the copy shares
// nothing that can change, as the collection function is the only member.
ZomatoOrdersRepository ZomatoOrdersRepository::registered() {
    return ui::Registry::isRegistered<ZomatoOrdersRepository>()
               ? ui::Registry::find<ZomatoOrdersRepository>()
               : ZomatoOrdersRepository();
}

DocumentReference ZomatoOrdersRepository::orderDoc(const QString& docId) const {
    return m_tables().doc(docId);
}

// Takes the run of digits at the end of each platform order's trimmed name and returns one more
// than the largest; with no such number the result is 1.
qint64 ZomatoOrdersRepository::nextOrderNumber(const QList<Map>& openOrders) {
    qint64 highest = 0;
    for (const Map& data : openOrders) {
        if (!ZomatoOrderUtils::isZomatoDoc(data)) {
            continue;
        }
        const QString name = textOf(data.value(key("name"))).value_or(QString()).trimmed();
        qsizetype start = name.size();
        // QChar::isDigit also accepts digits of other scripts, so the bound of 128 keeps the run
        // to ASCII. For "Zomato 12" start goes from 9 down to 7, and mid(7) gives "12".
        while (start > 0 && name.at(start - 1).isDigit() && name.at(start - 1).unicode() < 128) {
            --start;
        }
        if (start == name.size()) {
            continue;
        }
        bool ok = false;
        const qint64 number = name.mid(start).toLongLong(&ok);
        // A run of digits too long for 64 bits fails to parse and counts as 0, so it cannot raise
        // the highest number.
        highest = std::max(highest, ok ? number : 0);
    }
    return highest + 1;
}

QCoro::Task<QString> ZomatoOrdersRepository::createFromScreenshot(QString fileId,
                                                                  QString screenshotUrl) const {
    const docstore::CollectionReference tables = m_tables();
    const QuerySnapshot all = co_await tables.get();
    QList<Map> open;
    // Orders of every kind go into the list, because nextOrderNumber skips those that are not
    // platform orders.
    for (const DocumentSnapshot& doc : all.docs()) {
        open.append(doc.data());
    }
    Map data{{key("name"), QStringLiteral("Zomato %1").arg(nextOrderNumber(open))},
             {key("source"), key(kSource)},
             {key("screenshotUrl"), screenshotUrl},
             {key("zomatoStatus"), key(kPendingStatus)},
             {key("items"), docstore::Array()},
             {key("isPaid"), true},
             {key("createdAt"), FieldValue::serverTimestamp()},
             {key("updatedAt"), FieldValue::serverTimestamp()}};
    // Leaving the field out, rather than storing an empty text, lets serveInfoOf report no file id
    // for this order.
    if (!fileId.isEmpty()) {
        data.insert(key("imagekitFileId"), fileId);
    }
    const DocumentReference created = co_await tables.add(data);
    co_return created.id();
}

// The arguments are taken by value because the coroutine may still need them after the caller's
// own strings are gone.
QCoro::Task<void> ZomatoOrdersRepository::attachScreenshotToOrder(QString docId, QString fileId,
                                                                  QString screenshotUrl) const {
    Map fields{{key("screenshotUrl"), screenshotUrl},
               {key("updatedAt"), FieldValue::serverTimestamp()}};
    if (!fileId.isEmpty()) {
        fields.insert(key("imagekitFileId"), fileId);
    }
    const DocumentReference doc = orderDoc(docId);
    // An update changes just the named fields, so the order's name, status and paid flag stay as
    // they were.
    co_await doc.update(fields);
}

QCoro::Task<std::optional<QString>> ZomatoOrdersRepository::getOrderName(QString docId) const {
    const DocumentReference doc = orderDoc(docId);
    const DocumentSnapshot snapshot = co_await doc.get();
    if (!snapshot.exists()) {
        co_return std::nullopt;
    }
    // The name is given as stored, neither trimmed nor replaced by the default name, unlike in
    // serveInfoOf.
    std::optional<QString> name = textOf(snapshot.get(key("name")));
    co_return name;
}

ZomatoOrderServeInfo ZomatoOrdersRepository::serveInfoOf(const QString& docId,
                                                         const docstore::Map& data) {
    ZomatoOrderServeInfo info;
    info.docId = docId;
    info.name = textOf(data.value(key("name"))).value_or(QString()).trimmed();
    // A missing name and one of blanks both end up empty after trimming, so one test covers the
    // two cases.
    if (info.name.isEmpty()) {
        info.name = key(kDefaultName);
    }
    info.imagekitFileId = textOf(data.value(key("imagekitFileId")));
    info.screenshotUrl = textOf(data.value(key("screenshotUrl")));
    return info;
}

QCoro::Task<std::optional<ZomatoOrderServeInfo>>
ZomatoOrdersRepository::readOrderForServe(QString docId) const {
    const DocumentReference doc = orderDoc(docId);
    const DocumentSnapshot snapshot = co_await doc.get();
    if (!snapshot.exists()) {
        co_return std::nullopt;
    }
    const ZomatoOrderServeInfo info = serveInfoOf(docId, snapshot.data());
    co_return info;
}

QCoro::Task<void> ZomatoOrdersRepository::deleteOrderDoc(QString docId) const {
    const DocumentReference doc = orderDoc(docId);
    co_await doc.remove();
}

QCoro::Task<QList<ZomatoOrderRef>>
ZomatoOrdersRepository::listActiveOrdersMissingScreenshot() const {
    const docstore::CollectionReference tables = m_tables();
    const QuerySnapshot all = co_await tables.get();
    QList<ZomatoOrderRef> refs;
    for (const DocumentSnapshot& doc : all.docs()) {
        const Map data = doc.data();
        // A screenshot address made only of blanks counts as missing, so such an order is still
        // offered.
        if (!ZomatoOrderUtils::isZomatoDoc(data) ||
            ZomatoOrderUtils::isCompletedStatus(textOf(data.value(key("zomatoStatus")))) ||
            !textOf(data.value(key("screenshotUrl"))).value_or(QString()).trimmed().isEmpty()) {
            continue;
        }
        // The default name replaces just a missing name; a blank one is passed on as it is.
        refs.append({doc.id(), textOf(data.value(key("name"))).value_or(key(kDefaultName))});
    }
    // Names compare as text and not by number, so "Zomato 10" comes before "Zomato 2". Orders with
    // equal names have no fixed order between them.
    std::sort(refs.begin(), refs.end(), [](const ZomatoOrderRef& a, const ZomatoOrderRef& b) {
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    co_return refs;
}

} // namespace velmora
