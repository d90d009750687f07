#include "app/features/menu_setup/repositories/menu_setup_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/features/menu_setup/repositories/menu_catalogue_writer.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <exception>

namespace velmora {

namespace {

std::optional<docstore::ListenerRegistration>
watch(const std::function<docstore::ListenerRegistration()>& open,
      const MenuSetupRepository::Show& show, const QString& logTag) {
    try {
        return open();
    } catch (const std::exception& error) {
        debugLog(logTag, errorMessage(error));
        show({});
        return std::nullopt;
    }
}

} // namespace

std::optional<docstore::ListenerRegistration>
MenuSetupRepository::watchCategories(Show show, const QString& logTag) const {
    return watch(
        [&] {
            return FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus))
                .snapshots(
                    [show](const docstore::QuerySnapshot& snapshot) {
                        show(sortedCategoryDocs(snapshot));
                    },
                    [show](const docstore::StoreError&) { show({}); });
        },
        show, logTag);
}

std::optional<docstore::ListenerRegistration>
MenuSetupRepository::watchItems(const QString& categoryId, Show show, const QString& logTag) const {
    return watch(
        [&] {
            return FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus))
                .doc(categoryId)
                .collection(QStringLiteral("items"))
                .snapshots(
                    [show](const docstore::QuerySnapshot& snapshot) {
                        show(sortMenuDocs(snapshot.docs()));
                    },
                    [show](const docstore::StoreError&) { show({}); });
        },
        show, logTag);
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
    if (!save.itemId.has_value() || !save.categoryId.has_value()) {
        const QString id = co_await MenuCatalogueWriter::createMenuItem(
            save.targetCategoryId, save.form.fieldsForWrite(name));
        Q_UNUSED(id);
        co_return;
    }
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
