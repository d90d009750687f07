#pragma once

#include "app/core/services/menu_cache_item.h"

#include <QList>
#include <QString>

namespace velmora {

// The cached menu as the bill editor offers it: one section per category, in the categories'
// sort order, each with its items in theirs. Items without a category or a name are left out.
struct MenuPickerEntry {
    QString name;
    docstore::Value price; // as cached
    bool inStock = true;   // false only when the cache says false
    qint64 sortOrder = kMenuCacheMissingSortOrder;
};
struct MenuPickerSection {
    QString category;
    qint64 sortOrder = kMenuCacheMissingSortOrder; // of the first item met
    QList<MenuPickerEntry> entries;
};

QList<MenuPickerSection> menuPickerSections(const QList<MenuCacheItem>& items);

} // namespace velmora
