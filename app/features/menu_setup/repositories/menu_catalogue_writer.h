#pragma once

#include "platform/docstore/docstore.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// The menu writes of the setup screens, each in one write batch together with the raise of the
// menu revision: a write either lands with its raise or not at all, so no device keeps a stale
// menu after a change, and a failed save that the admin retries never leaves a second copy.
// Paths are those of the restaurant in scope when the call starts. The reads before a write
// (next sort position, a category's items, the item to move) take the server's documents, or
// this device's when the server cannot be reached, so a write made while the server is away
// goes on and is sent once it is back.
class MenuCatalogueWriter {
public:
    // Adds a category {name, sortOrder = next free position of `menus`, createdAt}. Returns its
    // id.
    [[nodiscard]] static QCoro::Task<QString> addCategory(QString name);
    // Deletes the category and every item document of its `items` collection.
    [[nodiscard]] static QCoro::Task<void> deleteCategory(QString categoryId);

    // Adds an item {fields, sortOrder = next free position, inStock true, createdAt} to the
    // category's items. Returns its id.
    [[nodiscard]] static QCoro::Task<QString> createMenuItem(QString categoryId,
                                                             docstore::Map fields);
    // Updates the item in place (the fields may hold field deletes). Fails with not-found when
    // the item no longer exists.
    [[nodiscard]] static QCoro::Task<void> updateMenuItem(QString categoryId, QString itemId,
                                                          docstore::Map fields);
    // Moves the item to another category: a copy of the stored document without its old price
    // fields, with `fields` and the target's next sort position, under a new id; the old
    // document is deleted in the same batch. Returns the new id.
    [[nodiscard]] static QCoro::Task<QString> moveMenuItem(QString fromCategoryId, QString itemId,
                                                           QString toCategoryId,
                                                           docstore::Map fields);
    [[nodiscard]] static QCoro::Task<void> deleteMenuItem(QString categoryId, QString itemId);
};

} // namespace velmora
