#pragma once

#include "app/core/firestore/resilient_firestore_listener.h"
#include "app/features/menu_setup/utils/menu_item_form.h"
#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The menu setup screens' reads and writes of the menu in scope (`menus` and each category's
// `items`). Live reads give the documents in menu order for as long as the returned watch lives;
// a failed snapshot shows as an empty list and the query is opened again after a delay (so a
// lost server or a listener error never leaves a screen stale); a query that cannot start is
// logged under the tag, shows an empty list at once and is retried the same way. Writes land
// together with the raise of the menu revision (MenuCatalogueWriter). Holds nothing.
class MenuSetupRepository {
public:
    using Show = std::function<void(const QList<docstore::DocumentSnapshot>&)>;
    // A running live read; releasing the last copy ends it (safely also from its own callback).
    using Watch = LiveQueryWatch;

    Watch watchCategories(Show show, const QString& logTag) const;
    Watch watchItems(const QString& categoryId, Show show, const QString& logTag) const;

    [[nodiscard]] QCoro::Task<QString> addCategory(QString name) const;
    [[nodiscard]] QCoro::Task<void> deleteCategory(QString categoryId) const;
    [[nodiscard]] QCoro::Task<void> deleteMenuItem(QString categoryId, QString itemId) const;

    // Saves the form's item: created in the target category when there is no item id; updated
    // in place when the target is the item's category; else moved to the target.
    struct ItemSave {
        std::optional<QString> categoryId; // where the item is stored now
        std::optional<QString> itemId;
        QString targetCategoryId;
        MenuItemForm form;
    };
    [[nodiscard]] QCoro::Task<void> saveMenuItem(ItemSave save) const;
};

} // namespace velmora
