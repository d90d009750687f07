/*
 * Decides whether an order line passes the kitchen's category and item selection. Matching first
 * resolves the line's category, from the line itself or from lookup tables over the menu, and then
 * checks the selection, going down to single items only when a category is partly selected. The
 * menu and its tables are read on first use and kept until invalidate(). Selected items are stored
 * as "category|item" keys.
 */
#include "app/features/kitchen/services/kitchen_menu_filter.h"

#include "app/core/services/menu_cache_service.h"
#include "platform/ui/service_registry.h"

#include <QRegularExpression>

namespace velmora {

namespace {

QString itemText(const MenuCacheItem& item, const QString& key) {
    return menuValueText(item.value(key)).trimmed();
}

// A key split at its first "|"; nothing when the "|" is missing, first or last.
std::optional<std::pair<QString, QString>> splitKey(const QString& key) {
    // Splitting at the first bar leaves later ones in the item name: "A|B|C" gives "A" and "B|C".
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    if (bar <= 0 || bar == key.size() - 1) {
        return std::nullopt;
    }
    return std::pair{key.left(bar), key.mid(bar + 1)};
}

} // namespace

// The cache is looked up when the menu is read, not at construction, so a filter can be created
// before the service is registered. Without the service the menu is empty.
KitchenMenuFilter::KitchenMenuFilter()
    : KitchenMenuFilter([]() -> QList<MenuCacheItem> {
        auto* cache = ui::Registry::tryFind<MenuCacheService>();
        return cache != nullptr ? cache->menu() : QList<MenuCacheItem>();
    }) {}

KitchenMenuFilter::KitchenMenuFilter(MenuItemsSource source)
    : m_source(std::move(source)) {}

// Switching the filter on without selecting anything counts as inactive, so the board is not
// emptied by it.
bool KitchenMenuFilter::hasActiveFilter(const QSet<QString>& selectedCategories,
                                        const QSet<QString>& selectedMenuItems,
                                        bool showAllCategories) {
    return !showAllCategories && (!selectedCategories.isEmpty() || !selectedMenuItems.isEmpty());
}

QString KitchenMenuFilter::filterKey(const QString& categoryName, const QString& itemName) {
    return categoryName + QLatin1Char('|') + itemName;
}

// Both are dropped together because the tables are derived from the items. Until this is called, a
// changed menu has no effect on matching.
void KitchenMenuFilter::invalidate() {
    m_indexes.reset();
    m_items.reset();
}

// Makes names comparable: "  Butter   NAAN " becomes "butter naan".
QString KitchenMenuFilter::normalizedName(const QString& name) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return name.trimmed().toLower().replace(spaces, QStringLiteral(" "));
}

// Removes only a closing half or full portion, in any letter case: "Dal Fry (Half)" gives "Dal
// Fry", while "Dal Fry (Large)" stays whole. There must be a name and a space before the bracket.
QString KitchenMenuFilter::baseName(const QString& name) {
    static const QRegularExpression portion(QStringLiteral("^(.+)\\s+\\((half|full)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = name.trimmed();
    const QRegularExpressionMatch match = portion.match(trimmed);
    return match.hasMatch() ? match.captured(1).trimmed() : trimmed;
}

// Fills m_items as well as the tables. The returned reference holds only until invalidate().
const KitchenMenuFilter::Indexes& KitchenMenuFilter::indexes() const {
    if (m_indexes) {
        return *m_indexes;
    }
    m_items = m_source ? m_source() : QList<MenuCacheItem>();
    Indexes built;
    for (const MenuCacheItem& item : *m_items) {
        const QString category = itemText(item, MenuCacheKeys::category);
        // Items without a category are skipped, so no table holds an empty category and an empty
        // lookup result can mean "not found".
        if (category.isEmpty()) {
            continue;
        }
        const QString name = itemText(item, MenuCacheKeys::name);
        const QString categoryId = itemText(item, MenuCacheKeys::categoryId);
        const QString itemId = itemText(item, MenuCacheKeys::itemId);
        if (!categoryId.isEmpty()) {
            built.categoryById.insert(categoryId, category);
        }
        if (!categoryId.isEmpty() && !itemId.isEmpty()) {
            built.categoryByCategoryAndItemId.insert(categoryId + QLatin1Char('|') + itemId,
                                                     category);
        }
        if (!name.isEmpty()) {
            built.itemNamesByCategory[category].insert(name);
            const QString normalized = normalizedName(name);
            built.categoryByNameAndCategoryId.insert(normalized + QLatin1Char('|') + categoryId,
                                                     category);
            // The first menu item with a name decides its category; a later one with the same name
            // in another category does not replace it.
            if (!built.categoryByName.contains(normalized)) {
                built.categoryByName.insert(normalized, category);
            }
        }
    }
    m_indexes = std::move(built);
    return *m_indexes;
}

// The line's own category wins and needs no menu at all. Otherwise the category id is tried, and
// then the name, first in full and then without its portion. An empty result means the category is
// unknown.
QString KitchenMenuFilter::resolveCategoryName(const OrderLine& line) const {
    const QString own = line.category().trimmed();
    if (!own.isEmpty()) {
        return own;
    }
    const Indexes& index = indexes();
    const QString categoryId = line.categoryId().trimmed();
    const QString itemId = line.itemId().trimmed();
    const QString name = line.name().trimmed();
    if (!categoryId.isEmpty()) {
        if (const QString found = index.categoryById.value(categoryId); !found.isEmpty()) {
            return found;
        }
        if (!itemId.isEmpty()) {
            const QString found =
                index.categoryByCategoryAndItemId.value(categoryId + QLatin1Char('|') + itemId);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    if (name.isEmpty()) {
        return {};
    }
    const auto byName = [&](const QString& normalized) -> QString {
        if (!categoryId.isEmpty()) {
            const QString found =
                index.categoryByNameAndCategoryId.value(normalized + QLatin1Char('|') + categoryId);
            if (!found.isEmpty()) {
                return found;
            }
        }
        return {};
    };
    const QString normalized = normalizedName(name);
    if (const QString found = byName(normalized); !found.isEmpty()) {
        return found;
    }
    if (const QString found = index.categoryByName.value(normalized); !found.isEmpty()) {
        return found;
    }
    const QString base = baseName(name);
    // Both are trimmed, so they differ only when a portion was removed. "Dal Fry (Half)" then
    // finds the category of a menu item "Dal Fry".
    if (base != name) {
        const QString normalizedBase = normalizedName(base);
        if (const QString found = byName(normalizedBase); !found.isEmpty()) {
            return found;
        }
        return index.categoryByName.value(normalizedBase);
    }
    return {};
}

// Take a category with three menu items. One selected key narrows it to that item, even if the
// category itself is selected too; three keys, or the category without keys, let every line of it
// through.
bool KitchenMenuFilter::matchesOrderItem(const OrderLine& line,
                                         const QSet<QString>& selectedCategories,
                                         const QSet<QString>& selectedMenuItems,
                                         bool showAllCategories) const {
    if (!hasActiveFilter(selectedCategories, selectedMenuItems, showAllCategories)) {
        return true;
    }
    // Needed even when the line names its own category, since resolveCategoryName() then returns
    // without building anything and matchesSelectedKey() reads m_items.
    const Indexes& index = indexes();
    const QString category = resolveCategoryName(line);
    const QString lineName = line.name().trimmed();
    // While a filter is active, a line whose category cannot be resolved or that has no name is
    // hidden.
    if (category.isEmpty() || lineName.isEmpty()) {
        return false;
    }
    // The bar ends the prefix, so a category "Bread" does not pick up keys of "Breads".
    const QString prefix = category + QLatin1Char('|');
    qsizetype selectedInCategory = 0;
    for (const QString& key : selectedMenuItems) {
        if (key.startsWith(prefix)) {
            ++selectedInCategory;
        }
    }
    if (!selectedCategories.contains(category) && selectedInCategory == 0) {
        return false;
    }
    const auto listed = index.itemNamesByCategory.constFind(category);
    // For a category the menu does not list there is no total to compare with, so any selected key
    // makes it a partial selection.
    const bool partlySelected =
        selectedInCategory >= 1 &&
        (listed == index.itemNamesByCategory.constEnd() || selectedInCategory < listed->size());
    if (!partlySelected) {
        return true;
    }
    return matchesSelectedKey(line, category, lineName, selectedMenuItems);
}

// Called only for a partly selected category, after indexes() has filled m_items, which is
// dereferenced below. The checks go from strict to loose and the first hit wins.
bool KitchenMenuFilter::matchesSelectedKey(const OrderLine& line, const QString& category,
                                           const QString& lineName,
                                           const QSet<QString>& selectedMenuItems) const {
    // (a) the exact key of the line's category and name.
    if (selectedMenuItems.contains(filterKey(category, lineName))) {
        return true;
    }
    QList<std::pair<QString, QString>> keysOfCategory;
    for (const QString& key : selectedMenuItems) {
        if (const auto parts = splitKey(key); parts && parts->first == category) {
            keysOfCategory.append(*parts);
        }
    }
    // (b) the same menu item by its ids.
    const QString categoryId = line.categoryId().trimmed();
    const QString itemId = line.itemId().trimmed();
    // Comparing ids lets a line match even when its name differs from the selected item's name.
    if (!categoryId.isEmpty() && !itemId.isEmpty()) {
        for (const auto& [keyCategory, keyName] : keysOfCategory) {
            for (const MenuCacheItem& item : *m_items) {
                if (menuValueText(item.value(MenuCacheKeys::category)) != keyCategory ||
                    menuValueText(item.value(MenuCacheKeys::name)) != keyName) {
                    continue;
                }
                if (itemText(item, MenuCacheKeys::categoryId) == categoryId &&
                    itemText(item, MenuCacheKeys::itemId) == itemId) {
                    return true;
                }
                break; // only the first item of that name counts
            }
        }
    }
    // (c) loosely by name: portions and variants of the selected item.
    const QString normalizedLine = normalizedName(lineName);
    const QString normalizedLineBase = normalizedName(baseName(lineName));
    for (const auto& keyParts : keysOfCategory) {
        const QString normalizedKey = normalizedName(keyParts.second);
        const QString normalizedKeyBase = normalizedName(baseName(keyParts.second));
        // For the key "Dal Fry", the line "Dal Fry (Half)" matches by its base name and "Dal Fry
        // (Jain)" by the prefix. The key "Dal Fry (Half)" also accepts "Dal Fry (Full)", as their
        // base names are equal. The space and bracket in the prefix keep "Naan" from matching
        // "Naan Khatai".
        if (normalizedLine == normalizedKey || normalizedLineBase == normalizedKey ||
            normalizedLineBase == normalizedKeyBase ||
            normalizedLine.startsWith(normalizedKey + QStringLiteral(" (")) ||
            normalizedLine.startsWith(normalizedKeyBase + QStringLiteral(" ("))) {
            return true;
        }
    }
    return false;
}

} // namespace velmora
