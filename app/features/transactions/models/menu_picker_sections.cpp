/*
 * Turns the flat list of cached menu items into sections in one pass, then orders the entries
 * inside each section and finally the sections. Both sorts are stable, so items or categories with
 * equal sort orders keep the order they had in the cache.
 */
#include "app/features/transactions/models/menu_picker_sections.h"

#include "app/records/line_values.h"

#include <algorithm>

namespace velmora {

namespace {

// A value that does not yield a number gets the shared missing-order constant, so it still has a
// place in the sort.
qint64 sortOrderOf(const MenuCacheItem& item, const QString& key) {
    return line_values::truncatedNumber(item.value(key)).value_or(kMenuCacheMissingSortOrder);
}

} // namespace

QList<MenuPickerSection> menuPickerSections(const QList<MenuCacheItem>& items) {
    QList<MenuPickerSection> sections;
    for (const MenuCacheItem& item : items) {
        const QString category = menuValueText(item.value(MenuCacheKeys::category));
        const QString name = menuValueText(item.value(MenuCacheKeys::name));
        if (category.isEmpty() || name.isEmpty()) {
            continue;
        }
        auto section =
            std::find_if(sections.begin(), sections.end(),
                         [&](const MenuPickerSection& s) { return s.category == category; });
        // A later item of the same category does not change the section's sort order, even when
        // its own differs.
        if (section == sections.end()) {
            sections.append(MenuPickerSection{
                category, sortOrderOf(item, MenuCacheKeys::categorySortOrder), {}});
            // Appending may move the list's storage, so the iterator is taken again.
            section = sections.end() - 1;
        }
        // A missing or non-boolean stock value counts as in stock.
        const docstore::Value stock = item.value(MenuCacheKeys::inStock);
        section->entries.append(MenuPickerEntry{name, item.value(MenuCacheKeys::price),
                                                !(stock.isBool() && !stock.toBool()),
                                                sortOrderOf(item, MenuCacheKeys::itemSortOrder)});
    }
    for (MenuPickerSection& section : sections) {
        std::stable_sort(section.entries.begin(), section.entries.end(),
                         [](const MenuPickerEntry& a, const MenuPickerEntry& b) {
                             return a.sortOrder < b.sortOrder;
                         });
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const MenuPickerSection& a, const MenuPickerSection& b) {
                         return a.sortOrder < b.sortOrder;
                     });
    return sections;
}

} // namespace velmora
