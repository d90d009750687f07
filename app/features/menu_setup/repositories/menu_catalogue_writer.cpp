/*
 * Writes categories and items of the menu to the document store through coroutines that share one
 * sequence. Each takes its document references first, then awaits any read it needs, fills a
 * batch, adds the revision bump and commits. Taking the references before the first suspension
 * ties the whole write to one restaurant, even if the selection changes while a read is pending.
 */
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"

namespace velmora {

using docstore::FieldValue;
using docstore::Firestore;
using docstore::Map;
using docstore::Source;

namespace {

// Resolves the restaurant scope anew on each call, so callers take the collection once, before
// they suspend.
docstore::CollectionReference menus() {
    return FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus));
}

} // namespace

QCoro::Task<QString> MenuCatalogueWriter::addCategory(QString name) {
    const auto collection = menus();
    const auto meta = MenuRevision::metaRef();
    const qint64 sortOrder = co_await nextSortOrder(collection);
    // The new reference carries its id before anything is written, so the id can be returned after
    // the commit without another read.
    const auto ref = collection.doc();
    auto batch = Firestore::instance().batch();
    batch.set(ref, {{QStringLiteral("name"), name},
                    {QStringLiteral("sortOrder"), sortOrder},
                    {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});
    // The merge creates the revision document on the first write and leaves its other fields alone
    // afterwards.
    batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
    co_await batch.commit();
    co_return ref.id();
}

QCoro::Task<void> MenuCatalogueWriter::deleteCategory(QString categoryId) {
    const auto category = menus().doc(categoryId);
    const auto meta = MenuRevision::metaRef();
    const auto itemsCollection = category.collection(QStringLiteral("items"));
    // Deleting a document does not delete its subcollections, so the items have to be listed and
    // removed one by one.
    auto read = itemsCollection.get(Source::defaultSource);
    const auto items = co_await std::move(read);
    auto batch = Firestore::instance().batch();
    for (const auto& item : items.docs()) {
        batch.remove(item.reference());
    }
    batch.remove(category);
    batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
    co_await batch.commit();
}

QCoro::Task<QString> MenuCatalogueWriter::createMenuItem(QString categoryId, Map fields) {
    const auto items = FirestorePaths::scopedSubCollection(categoryId);
    const auto meta = MenuRevision::metaRef();
    const qint64 sortOrder = co_await nextSortOrder(items);
    Map data = fields;
    // Inserted after the copy, so these three values win over entries of the same name in
    // `fields`.
    data.insert(QStringLiteral("sortOrder"), sortOrder);
    data.insert(QStringLiteral("inStock"), true);
    data.insert(QStringLiteral("createdAt"), FieldValue::serverTimestamp());
    const auto ref = items.doc();
    auto batch = Firestore::instance().batch();
    batch.set(ref, data);
    batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
    co_await batch.commit();
    co_return ref.id();
}

QCoro::Task<void> MenuCatalogueWriter::updateMenuItem(QString categoryId, QString itemId,
                                                      Map fields) {
    const auto ref = FirestorePaths::scopedSubCollection(categoryId).doc(itemId);
    const auto meta = MenuRevision::metaRef();
    auto batch = Firestore::instance().batch();
    // An update, unlike a set, fails when the document is missing; the batch then fails as a whole
    // and the revision stays as it was.
    batch.update(ref, fields);
    batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
    co_await batch.commit();
}

QCoro::Task<QString> MenuCatalogueWriter::moveMenuItem(QString fromCategoryId, QString itemId,
                                                       QString toCategoryId, Map fields) {
    const auto oldRef = FirestorePaths::scopedSubCollection(fromCategoryId).doc(itemId);
    const auto target = FirestorePaths::scopedSubCollection(toCategoryId);
    const auto meta = MenuRevision::metaRef();
    auto read = oldRef.get(Source::defaultSource);
    const auto stored = co_await std::move(read);
    Map data = stored.data();
    // The new document is written whole, so a price form left in the copy would survive the move:
    // an item with variants moved as a single price of 100 would keep both.
    data.remove(QStringLiteral("halfPrice"));
    data.remove(QStringLiteral("fullPrice"));
    data.remove(QStringLiteral("variants"));
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        // A field delete has no meaning in a plain set, so it is carried out on the copy here.
        // Other transforms are passed on like ordinary values.
        if (it->isTransform() && it->transform()->kind == docstore::TransformKind::deleteField) {
            data.remove(it.key());
        } else {
            data.insert(it.key(), it.value());
        }
    }
    auto nextPosition = nextSortOrder(target);
    const qint64 sortOrder = co_await std::move(nextPosition);
    // Comes after the merge so that the position held in the old category is replaced: a target
    // with items at 0 and 1 gives 2.
    data.insert(QStringLiteral("sortOrder"), sortOrder);
    const auto newRef = target.doc();
    auto batch = Firestore::instance().batch();
    batch.set(newRef, data);
    batch.remove(oldRef);
    batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
    co_await batch.commit();
    co_return newRef.id();
}

QCoro::Task<void> MenuCatalogueWriter::deleteMenuItem(QString categoryId, QString itemId) {
    const auto ref = FirestorePaths::scopedSubCollection(categoryId).doc(itemId);
    const auto meta = MenuRevision::metaRef();
    auto batch = Firestore::instance().batch();
    // The remaining items keep their positions; the gap is not closed.
    batch.remove(ref);
    batch.set(meta, MenuRevision::bumpFields(), docstore::SetOptions::merge());
    co_await batch.commit();
}

} // namespace velmora
