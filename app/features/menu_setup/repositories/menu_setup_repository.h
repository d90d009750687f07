#pragma once

#include "app/features/menu_setup/utils/menu_item_form.h"
#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The menu setup screens' reads and writes of the menu in scope (`menus` and each category's
// `items`). Live reads give the documents in menu order; a failed snapshot shows as an empty
// list; a listener that cannot start is logged under the tag, shows an empty list at once and
// gives nothing. Writes land together with the raise of the menu revision (MenuCatalogueWriter).
// Holds nothing.
class MenuSetupRepository {
public:
    using Show = std::function<void(const QList<docstore::DocumentSnapshot>&)>;

    std::optional<docstore::ListenerRegistration> watchCategories(Show show,
                                                                  const QString& logTag) const;
    std::optional<docstore::ListenerRegistration> watchItems(const QString& categoryId, Show show,
                                                             const QString& logTag) const;

    QCoro::Task<QString> addCategory(QString name) const;
    QCoro::Task<void> deleteCategory(QString categoryId) const;
    QCoro::Task<void> deleteMenuItem(QString categoryId, QString itemId) const;

    // Saves the form's item: created in the target category when there is no item id; updated
    // in place when the target is the item's category; else moved to the target.
    struct ItemSave {
        std::optional<QString> categoryId; // where the item is stored now
        std::optional<QString> itemId;
        QString targetCategoryId;
        MenuItemForm form;
    };
    QCoro::Task<void> saveMenuItem(ItemSave save) const;
};

} // namespace velmora
