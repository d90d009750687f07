/*
 * Holds the shared rules of the stored menu: document order, the next free position, the revision
 * counter and the reading of stock fields. Sorting and position finding both read sortOrder
 * through menuSortOrderOf, so they agree on what counts as a number. The revision is raised by a
 * merge write on one document, either at once or as part of a caller's batch, and is read back
 * from the server.
 */
#include "app/core/services/menu_cache_menu_store.h"

#include "app/core/firestore/firestore_paths.h"
#include "platform/common/clock.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::Value;

// Goes to the next criterion only on a tie. Orders 2.7 and 2 both count as 2, so the creation time
// decides, then the id.
int compareMenuDocs(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    const auto sa = menuSortOrderOf(a.get(QStringLiteral("sortOrder")));
    const auto sb = menuSortOrderOf(b.get(QStringLiteral("sortOrder")));
    if (sa && sb) {
        if (*sa != *sb) {
            return *sa < *sb ? -1 : 1;
        }
    } else if (sa || sb) {
        // Exactly one document has an order, and that one comes first.
        return sa ? -1 : 1;
    }
    const Value ca = a.get(QStringLiteral("createdAt"));
    const Value cb = b.get(QStringLiteral("createdAt"));
    // When either side lacks a timestamp, the creation time is ignored and the id decides.
    if (ca.isTimestamp() && cb.isTimestamp()) {
        const auto ta = ca.toTimestamp();
        const auto tb = cb.toTimestamp();
        if (ta != tb) {
            return ta < tb ? -1 : 1;
        }
    }
    return docstore::compareStrings(a.id(), b.id());
}

QList<DocumentSnapshot> sortMenuDocs(const QList<DocumentSnapshot>& docs) {
    QList<DocumentSnapshot> sorted = docs;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return compareMenuDocs(a, b) < 0; });
    return sorted;
}

qint64 nextSortOrderOf(const QList<DocumentSnapshot>& docs) {
    // Starting at -1 gives 0 for an empty list and keeps negative orders from pulling the result
    // below 0: -4 and -1 still give 0.
    qint64 maximum = -1;
    for (const auto& doc : docs) {
        if (MenuRevision::isMetaDoc(doc.id())) {
            continue;
        }
        if (const auto order = menuSortOrderOf(doc.get(QStringLiteral("sortOrder")))) {
            maximum = std::max(maximum, *order);
        }
    }
    return maximum + 1;
}

[[nodiscard]] QCoro::Task<qint64> nextSortOrder(docstore::CollectionReference collection) {
    const auto snapshot = co_await collection.get(docstore::Source::defaultSource);
    co_return nextSortOrderOf(snapshot.docs());
}

docstore::DocumentReference MenuRevision::metaRef() {
    return FirestorePaths::scopedDoc(QString::fromLatin1(kMenus), QString::fromLatin1(kMetaId));
}

QList<DocumentSnapshot> sortedCategoryDocs(const docstore::QuerySnapshot& menus) {
    QList<DocumentSnapshot> categories;
    categories.reserve(menus.size());
    for (const auto& doc : menus.docs()) {
        if (!MenuRevision::isMetaDoc(doc.id())) {
            categories.append(doc);
        }
    }
    return sortMenuDocs(categories);
}

bool MenuRevision::isMetaDoc(const QString& documentId) {
    return documentId == QLatin1String(kMetaId);
}

QCoro::Task<qint64> MenuRevision::readRemoteRevision() {
    const auto ref = metaRef();
    // Asks the server explicitly, so a revision held only on this device is not returned.
    const auto snapshot = co_await ref.get(docstore::Source::server);
    co_return revisionFromSnapshot(snapshot);
}

qint64 MenuRevision::revisionFromSnapshot(const DocumentSnapshot& snapshot) {
    if (!snapshot.exists()) {
        return 0;
    }
    return menuSortOrderOf(snapshot.get(QString::fromLatin1(kMenuRevisionField))).value_or(0);
}

Map MenuRevision::bumpFields() {
    // The increment is applied to the stored value by the database, so no read is needed first and
    // parallel raises add up.
    return Map{{QString::fromLatin1(kMenuRevisionField), docstore::FieldValue::increment(1)},
               {QStringLiteral("updatedAt"), docstore::FieldValue::serverTimestamp()}};
}

void MenuRevision::addBumpTo(docstore::WriteBatch& batch) {
    // Merging leaves other fields of the document untouched and creates it when missing.
    batch.set(metaRef(), bumpFields(), docstore::SetOptions::merge());
}

// With a batch the task ends without waiting for anything, and the revision changes only when the
// caller commits.
QCoro::Task<void> MenuRevision::bumpRevision(docstore::WriteBatch* batch) {
    if (batch) {
        addBumpTo(*batch);
        co_return;
    }
    const auto ref = metaRef();
    co_await ref.set(bumpFields(), docstore::SetOptions::merge());
}

bool MenuStockUtils::isInStock(const Map& item) {
    return menuInStockOf(item.value(MenuItemFields::inStock));
}

QString MenuStockUtils::stockModeFrom(const Map& item) {
    return menuStockModeName(menuStockModeOf(item.value(MenuItemFields::stockMode)));
}

std::optional<QDateTime> MenuStockUtils::nextStockTimeFrom(const Map& item) {
    const Value value = item.value(MenuItemFields::nextStockTime);
    if (value.isTimestamp()) {
        return value.toTimestamp().toDateTime();
    }
    return std::nullopt;
}

QDateTime AutoStockSchedule::defaultNextRestockLocal() {
    return defaultNextRestockLocal(Clock::instance().now().toLocalTime());
}

// The time is converted to local first, because both the date and the 15:00 limit are meant in
// local time. At exactly 15:00 the next restock is already the following one.
QDateTime AutoStockSchedule::defaultNextRestockLocal(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime today1500(local.date(), QTime(15, 0, 0), Qt::LocalTime);
    if (local < today1500) {
        return today1500;
    }
    // Adds 24 elapsed hours, not a calendar day; the two differ when the local clock shifts in
    // between.
    return today1500.addSecs(86400);
}

} // namespace velmora
