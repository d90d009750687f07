#pragma once

#include "app/records/menu_item.h"
#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The rules of the stored menu that every reader and writer shares: the one ordering of
// categories and items, the next free sort position, the revision document `menus/_meta` and
// the readers of an item's stock fields.
namespace velmora {

// The documents in menu order: `sortOrder` (truncated toward zero; documents without one come
// last), then `createdAt` when both are timestamps, then the document id by character code.
// The argument is not changed. Used for `menus` and for `items` collections alike.
QList<docstore::DocumentSnapshot> sortMenuDocs(const QList<docstore::DocumentSnapshot>& docs);

// The category documents of a `menus` snapshot in menu order, the revision document left out.
QList<docstore::DocumentSnapshot> sortedCategoryDocs(const docstore::QuerySnapshot& menus);

// The comparison behind sortMenuDocs: negative when a comes first.
int compareMenuDocs(const docstore::DocumentSnapshot& a, const docstore::DocumentSnapshot& b);

// The next free sort position of a collection: one more than the largest numeric `sortOrder`
// (truncated), ignoring "_meta"; 0 for an empty collection or when every stored one is
// negative. One read from the default source (the server, else what this device holds), no
// transaction.
[[nodiscard]] QCoro::Task<qint64> nextSortOrder(docstore::CollectionReference collection);
// The same over documents already read.
qint64 nextSortOrderOf(const QList<docstore::DocumentSnapshot>& docs);

// The menu revision document: its counter rises with every change of the menu.
class MenuRevision {
public:
    static constexpr auto kMetaId = "_meta";
    static constexpr auto kMenus = "menus";
    static constexpr auto kMenuRevisionField = "menuRevision";

    // `menus/_meta` in the restaurant's scope.
    static docstore::DocumentReference metaRef();
    static bool isMetaDoc(const QString& documentId);

    // Reads the revision document once from the server.
    [[nodiscard]] static QCoro::Task<qint64> readRemoteRevision();
    // The revision of a snapshot of the revision document: 0 when missing or not a number;
    // a decimal is truncated toward zero.
    static qint64 revisionFromSnapshot(const docstore::DocumentSnapshot& snapshot);

    // Raises the revision by one (atomic increment, merge-set, so the document is created when
    // missing). With a batch the write is only added to it and the caller commits; without one
    // it is written at once. Failures reach the caller.
    [[nodiscard]] static QCoro::Task<void> bumpRevision(docstore::WriteBatch* batch = nullptr);
    // Adds the raise to a batch (what bumpRevision does with a batch, without a task).
    static void addBumpTo(docstore::WriteBatch& batch);
    static docstore::Map bumpFields();
};

// Readers of a menu item's stock fields.
class MenuStockUtils {
public:
    // False only when `inStock` holds the boolean false.
    static bool isInStock(const docstore::Map& item);
    static bool isInStockFromItem(const docstore::Map& item) { return isInStock(item); }
    // "auto" when `stockMode`, as text, trimmed and lower-cased, is "auto"; else "manual".
    static QString stockModeFrom(const docstore::Map& item);
    // `nextStockTime` as a local date-time; none unless it is a timestamp.
    static std::optional<QDateTime> nextStockTimeFrom(const docstore::Map& item);
};

class AutoStockSchedule {
public:
    // Today 15:00 local time when now is strictly before it, otherwise that time plus 24 hours.
    static QDateTime defaultNextRestockLocal();
    static QDateTime defaultNextRestockLocal(const QDateTime& now);
};

} // namespace velmora
