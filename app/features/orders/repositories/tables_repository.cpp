/*
 * Reads the orders and writes changes to a whole order document. Fresh reads ask the server first
 * and fall back to the default source. updateTableItems finds the document, prepares the new lines
 * once, and hands a builder to TableItemServed::commitTableUpdate, which supplies the stored data
 * and the new revision the builder needs. The two smaller writes update single fields directly and
 * do not touch the lines.
 */
#include "app/features/orders/repositories/tables_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/orders/services/table_item_served.h"

namespace velmora {

using docstore::Array;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Map;
using docstore::Op;
using docstore::QuerySnapshot;
using docstore::Source;
using docstore::Value;

namespace {

// A read from the server; when that fails for any reason, the same read from the default source
// (whose failure reaches the caller).
[[nodiscard]] QCoro::Task<QuerySnapshot> readFresh(docstore::Query query) {
    // C++ does not allow co_await inside a catch block. A failed server read therefore just leaves
    // this empty, and the second read runs after the handler.
    std::optional<QuerySnapshot> result;
    try {
        result = co_await query.get(Source::server);
    } catch (const std::exception&) {
    }
    if (!result) {
        result = co_await query.get(Source::defaultSource);
    }
    co_return std::move(*result);
}

} // namespace

// Passes a function and not a collection, so the scoped path is not worked out while the
// repository is being built.
TablesRepository::TablesRepository()
    : m_tables([] { return FirestorePaths::scoped(QLatin1String(kTables)); }) {}

TablesRepository::TablesRepository(TablesCollection tables)
    : m_tables(std::move(tables)) {}

docstore::Query TablesRepository::watchTables() const {
    return tables().orderBy(QString::fromUtf8("createdAt"));
}

QCoro::Task<QuerySnapshot> TablesRepository::fetchAllTablesFresh() const {
    // The query is named before the wait: g++ 12 destroys temporaries of an awaited call
    // expression twice.
    docstore::Query query = watchTables();
    QCoro::Task<QuerySnapshot> read = readFresh(std::move(query));
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<TableOrderSnapshot>>
TablesRepository::fetchTableOrderFresh(QString tableName) const {
    const QString name = tableName.trimmed();
    // A blank name ends here without a read, and the caller sees the same empty result as for an
    // order that was not found.
    if (name.isEmpty()) {
        co_return std::nullopt;
    }
    docstore::Query query = tables().where(QString::fromUtf8("name"), Op::equal, name).limit(1);
    QCoro::Task<QuerySnapshot> read = readFresh(std::move(query));
    const QuerySnapshot found = co_await std::move(read);
    if (found.empty()) {
        co_return std::nullopt;
    }
    const Map data = found.docs().first().data();
    co_return TableOrderSnapshot{mergeTableItemsForBilling(data.value(QString::fromUtf8("items"))),
                                 parseAddedByFromData(data).names};
}

QCoro::Task<std::optional<qint64>> TablesRepository::updateTableItems(Groups groups, bool isPaid,
                                                                      QString tableName,
                                                                      UpdateOptions options) const {
    const docstore::CollectionReference collection = tables();
    // A given document id wins; the lookup by name runs only when the id is absent or blank.
    QString docId = options.docId.value_or(QString()).trimmed();
    if (docId.isEmpty()) {
        const docstore::Query query =
            collection.where(QString::fromUtf8("name"), Op::equal, tableName).limit(1);
        QCoro::Task<QuerySnapshot> read = query.get(Source::defaultSource);
        const QuerySnapshot found = co_await std::move(read);
        if (found.empty()) {
            co_return std::nullopt;
        }
        docId = found.docs().first().id();
    }

    // The lines do not depend on the stored document, so they are prepared once, outside the
    // builder.
    const QList<Map> items = flattenGroupsPreservingAddedAt(groups);
    const bool noItems = items.isEmpty();
    Array itemValues;
    itemValues.reserve(items.size());
    for (const Map& item : items) {
        itemValues.append(Value(item));
    }

    // Captures by copy, so the builder holds its own lines and options and depends only on the
    // stored data and revision passed to it.
    auto buildUpdate = [=](const Map& data, qint64 newRevision) -> std::optional<Map> {
        // Guards against overwriting a newer order: with an expected revision of 4 and a stored
        // one of 5 there is no update. Without an expected revision, or when the order is being
        // emptied, the check is skipped.
        if (!noItems && options.expectedOrderRevision &&
            *options.expectedOrderRevision != orderRevisionFromData(data)) {
            return std::nullopt;
        }
        Map update{{QString::fromUtf8("items"), Value(itemValues)},
                   {QString::fromUtf8("isPaid"), Value(isPaid)},
                   {QString::fromUtf8("updatedAt"), FieldValue::serverTimestamp()},
                   {QString::fromUtf8("orderRevision"), Value(newRevision)}};
        // Empty remarks are left out of the update and not written as empty text.
        if (!options.overallRemarks.isEmpty()) {
            update.insert(QString::fromUtf8("remarks"), Value(options.overallRemarks));
        }
        if (options.lastTransactionId && !options.lastTransactionId->isEmpty()) {
            update.insert(QString::fromUtf8("lastTransactionId"),
                          Value(*options.lastTransactionId));
        }
        const QStringList givenIds = options.addedByUserIds.value_or(QStringList());
        const QStringList givenNames = options.addedByUserNames.value_or(QStringList());
        // Ids and names count only when both lists have entries. The result is built from empty
        // lists, so it replaces the stored users and does not extend them.
        if (!givenIds.isEmpty() && !givenNames.isEmpty()) {
            QStringList ids;
            QStringList names;
            // Pairs run to the end of the shorter list: three ids with two names give two users,
            // and the third id is ignored.
            const qsizetype count = std::min(givenIds.size(), givenNames.size());
            for (qsizetype i = 0; i < count; ++i) {
                std::tie(ids, names) = appendAddedByUser(ids, names, givenIds[i], givenNames[i]);
            }
            if (!ids.isEmpty() && !names.isEmpty()) {
                update.insert(QString::fromUtf8("addedByUserIds"), Value(ids));
                update.insert(QString::fromUtf8("addedByUserNames"), Value(names));
                // The single-user fields are deleted when the lists are written, so the document
                // does not name its users in two forms.
                update.insert(QString::fromUtf8("addedByUserId"), FieldValue::deleteField());
                update.insert(QString::fromUtf8("addedByUserName"), FieldValue::deleteField());
            }
        } else if (options.clearAddedBy || noItems) {
            // Reached only when no usable pair of lists was passed, so given users take precedence
            // over clearAddedBy. Emptying the order removes the users even without that flag.
            for (const char* field :
                 {"addedByUserIds", "addedByUserNames", "addedByUserId", "addedByUserName"}) {
                update.insert(QLatin1String(field), FieldValue::deleteField());
            }
        }
        // Once an order is paid or emptied its completion notice no longer applies, and lines
        // added to the same document later must not inherit it.
        if (isPaid || noItems) {
            for (const char* field : {"orderCompletionNotifiedAt", "orderCompletionNotifiedBy",
                                      "orderCompletionNotifiedByUserId"}) {
                update.insert(QLatin1String(field), FieldValue::deleteField());
            }
        }
        return update;
    };
    // The builder is a named local, so it stays alive in the coroutine frame during the whole
    // wait.
    co_return co_await TableItemServed::commitTableUpdate(buildUpdate, collection.doc(docId));
}

QCoro::Task<void> TablesRepository::markTableUnpaid(QString tableDocId) const {
    // Built before the co_await: an initializer list inside an awaited expression trips GCC 12.
    const Map update{{QString::fromUtf8("isPaid"), Value(false)},
                     {QString::fromUtf8("lastTransactionId"), FieldValue::deleteField()},
                     {QString::fromUtf8("updatedAt"), FieldValue::serverTimestamp()}};
    co_await tables().doc(tableDocId).update(update);
}

QCoro::Task<void>
TablesRepository::notifyOrderCompletion(QString tableDocId, QString notifiedBy,
                                        std::optional<QString> notifiedByUserId) const {
    // A name that is blank after trimming is stored as "Staff", so the notice always names
    // someone.
    const QString by = notifiedBy.trimmed();
    Map update{{QString::fromUtf8("orderCompletionNotifiedAt"), FieldValue::serverTimestamp()},
               {QString::fromUtf8("orderCompletionNotifiedBy"),
                Value(by.isEmpty() ? QString::fromUtf8("Staff") : by)},
               {QString::fromUtf8("updatedAt"), FieldValue::serverTimestamp()}};
    // An absent id and a blank one are treated alike: neither adds the field to the update.
    const QString userId = notifiedByUserId.value_or(QString()).trimmed();
    if (!userId.isEmpty()) {
        update.insert(QString::fromUtf8("orderCompletionNotifiedByUserId"), Value(userId));
    }
    co_await tables().doc(tableDocId).update(update);
}

} // namespace velmora
