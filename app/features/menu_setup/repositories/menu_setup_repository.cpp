/*
 * Joins the setup screens to the stored menu. Reads go through one helper that opens a live query,
 * sorts each snapshot and passes the list on; writes are handed to MenuCatalogueWriter. Saving an
 * item chooses between create, update in place and move by comparing where the item is stored with
 * where the form wants it.
 */
#include "app/features/menu_setup/repositories/menu_setup_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"

namespace velmora {

namespace {

// The query comes as a function, so the scoped path is worked out when watchLiveQuery calls it and
// not here. The order function runs on each snapshot before show sees the list.
MenuSetupRepository::Watch
watch(std::function<docstore::Query()> makeQuery,
      std::function<QList<docstore::DocumentSnapshot>(const docstore::QuerySnapshot&)> order,
      MenuSetupRepository::Show show, QString logTag) {
    return watchLiveQuery(
        std::move(makeQuery),
        [show, order](const docstore::QuerySnapshot& snapshot) { show(order(snapshot)); },
        std::move(logTag));
}

} // namespace

MenuSetupRepository::Watch MenuSetupRepository::watchCategories(Show show,
                                                                const QString& logTag) const {
    return watch(
        [] { return FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus)); },
        [](const docstore::QuerySnapshot& snapshot) { return sortedCategoryDocs(snapshot); },
        std::move(show), logTag);
}

MenuSetupRepository::Watch MenuSetupRepository::watchItems(const QString& categoryId, Show show,
                                                           const QString& logTag) const {
    // The id is copied into the lambda because the query can be made after the caller's string is
    // gone.
    return watch(
        [categoryId]() -> docstore::Query {
            return FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus))
                .doc(categoryId)
                .collection(QStringLiteral("items"));
        },
        [](const docstore::QuerySnapshot& snapshot) { return sortMenuDocs(snapshot.docs()); },
        std::move(show), logTag);
}

QCoro::Task<QString> MenuSetupRepository::addCategory(QString name) const {
    const QString id = co_await MenuCatalogueWriter::addCategory(std::move(name));
    co_return id;
}

QCoro::Task<void> MenuSetupRepository::deleteCategory(QString categoryId) const {
    co_await MenuCatalogueWriter::deleteCategory(std::move(categoryId));
}

QCoro::Task<void> MenuSetupRepository::deleteMenuItem(QString categoryId, QString itemId) const {
    co_await MenuCatalogueWriter::deleteMenuItem(std::move(categoryId), std::move(itemId));
}

QCoro::Task<void> MenuSetupRepository::saveMenuItem(ItemSave save) const {
    const QString name = save.form.name.trimmed();
    // Either id missing means create, since an item cannot be located without both. The test also
    // guards the two dereferences below.
    if (!save.itemId.has_value() || !save.categoryId.has_value()) {
        const QString id = co_await MenuCatalogueWriter::createMenuItem(
            save.targetCategoryId, save.form.fieldsForWrite(name));
        Q_UNUSED(id);
        co_return;
    }
    // An item in "c1" with target "c1" is updated where it is; with target "c2" it goes on to the
    // move. Create and move write a document in a new place and take fieldsForWrite, the update
    // takes fieldsForUpdate.
    if (save.targetCategoryId == *save.categoryId) {
        co_await MenuCatalogueWriter::updateMenuItem(*save.categoryId, *save.itemId,
                                                     save.form.fieldsForUpdate(name));
        co_return;
    }
    const QString moved = co_await MenuCatalogueWriter::moveMenuItem(
        *save.categoryId, *save.itemId, save.targetCategoryId, save.form.fieldsForWrite(name));
    Q_UNUSED(moved);
}

} // namespace velmora
