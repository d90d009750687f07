#pragma once

#include "app/core/services/menu_cache_item.h"
#include "app/records/table_order.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class MenuCacheService;

// Whether an order line belongs to the menu categories and menu items the kitchen selected,
// over the device's cached menu. A line's category is its own `category`, else found through its
// category id, its category and item ids, its name, or its name without a "(Half)"/"(Full)"
// suffix. Within a category of which only some items are selected the line's name is compared
// loosely with the selected item names.
//
// A selected item is a filter key: the category name, "|" and the item name, as the menu cache
// spells them (filterKey).
//
// Four indexes over the cached items are built together at the first match after creation or
// invalidate(); between two invalidations they do not follow changes of the cache.
//
// Threading: GUI thread only (the indexes are built lazily).
class KitchenMenuFilter {
public:
    using MenuItemsSource = std::function<QList<MenuCacheItem>()>;

    // Over the registered MenuCacheService's list in memory (none registered: an empty menu).
    KitchenMenuFilter();
    // Over the items the source gives when the indexes are built.
    explicit KitchenMenuFilter(MenuItemsSource source);

    // Active: the category filter is on and at least one category or item is selected.
    static bool hasActiveFilter(const QSet<QString>& selectedCategories,
                                const QSet<QString>& selectedMenuItems, bool showAllCategories);
    bool matchesOrderItem(const OrderLine& line, const QSet<QString>& selectedCategories,
                          const QSet<QString>& selectedMenuItems, bool showAllCategories) const;
    // The menu category of a line, or empty.
    QString resolveCategoryName(const OrderLine& line) const;
    static QString filterKey(const QString& categoryName, const QString& itemName);
    void invalidate();

    // Trimmed, lower case, each run of white space one blank.
    static QString normalizedName(const QString& name);
    // The trimmed name without a trailing " (Half)" / " (Full)" (any letter case).
    static QString baseName(const QString& name);

private:
    struct Indexes {
        QHash<QString, QString> categoryById;
        QHash<QString, QString> categoryByCategoryAndItemId; // "<categoryId>|<itemId>"
        QHash<QString, QSet<QString>> itemNamesByCategory;
        QHash<QString, QString> categoryByNameAndCategoryId; // "<normalised name>|<categoryId>"
        QHash<QString, QString> categoryByName;              // first item listed keeps it
    };

    const Indexes& indexes() const;
    bool matchesSelectedKey(const OrderLine& line, const QString& category, const QString& lineName,
                            const QSet<QString>& selectedMenuItems) const;

    MenuItemsSource m_source;
    mutable std::optional<Indexes> m_indexes;
    mutable std::optional<QList<MenuCacheItem>> m_items; // the list the indexes were built from
};

} // namespace velmora
