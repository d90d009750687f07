/*
 * Holds the cached menu and a copy of the filter state, and changes that state as categories and
 * items are ticked. Selected items are kept as flat keys that begin with the category and a bar,
 * next to a separate set of selected categories. Row states are not stored but worked out from
 * both sets and the menu when asked for, so the methods that change a selection have to keep the
 * two sets in step.
 */
#include "app/features/kitchen/models/kitchen_category_filter_model.h"

namespace velmora {

KitchenCategoryFilterModel::KitchenCategoryFilterModel(MenuItemsByCategory menu,
                                                       KitchenDisplayFilterState state)
    : m_menu(std::move(menu))
    , m_state(std::move(state)) {}

// Gives the same empty list for a category the menu does not know and for one listed without
// items, so rowState shows both as ticked once selected.
QStringList KitchenCategoryFilterModel::itemsOf(const QString& category) const {
    for (const auto& [name, items] : m_menu) {
        if (name == category) {
            return items;
        }
    }
    return {};
}

KitchenCategoryRowState KitchenCategoryFilterModel::rowState(const QString& category) const {
    if (!m_state.selectedCategories.contains(category)) {
        return KitchenCategoryRowState::unticked;
    }
    const QStringList items = itemsOf(category);
    if (items.isEmpty()) {
        return KitchenCategoryRowState::ticked;
    }
    qsizetype selected = 0;
    for (const QString& item : items) {
        if (isItemSelected(category, item)) {
            ++selected;
        }
    }
    if (selected == 0) {
        return KitchenCategoryRowState::unticked;
    }
    return selected == items.size() ? KitchenCategoryRowState::ticked
                                    : KitchenCategoryRowState::partlyTicked;
}

bool KitchenCategoryFilterModel::isItemSelected(const QString& category,
                                                const QString& item) const {
    return m_state.selectedMenuItems.contains(KitchenMenuFilter::filterKey(category, item));
}

bool KitchenCategoryFilterModel::showsItems(const QString& category) const {
    return !m_state.showAllCategories && m_state.selectedCategories.contains(category);
}

void KitchenCategoryFilterModel::setShowZomatoOrdersInAll(bool value) {
    m_state.showZomatoOrdersInAll = value;
}

void KitchenCategoryFilterModel::setAllCategories(bool on) {
    // Turning this off leaves both selections untouched.
    m_state.showAllCategories = on;
    if (on) {
        m_state.selectedCategories.clear();
        m_state.selectedMenuItems.clear();
    }
}

void KitchenCategoryFilterModel::removeKeysOf(const QString& category) {
    // The bar ends the category name, so removing Bread does not also remove the keys of Breads.
    const QString prefix = category + QLatin1Char('|');
    for (auto it = m_state.selectedMenuItems.begin(); it != m_state.selectedMenuItems.end();) {
        // erase returns the element after the removed one, so the iterator must not be advanced
        // again in that case.
        it = it->startsWith(prefix) ? m_state.selectedMenuItems.erase(it) : std::next(it);
    }
}

void KitchenCategoryFilterModel::tapCategory(const QString& category) {
    // The row state has to be read before anything changes, since it decides the direction of the
    // tap.
    if (rowState(category) == KitchenCategoryRowState::partlyTicked) {
        m_state.selectedCategories.remove(category);
        removeKeysOf(category);
        return;
    }
    m_state.selectedCategories.insert(category);
    for (const QString& item : itemsOf(category)) {
        m_state.selectedMenuItems.insert(KitchenMenuFilter::filterKey(category, item));
    }
}

void KitchenCategoryFilterModel::setItemSelected(const QString& category, const QString& item,
                                                 bool selected) {
    const QString key = KitchenMenuFilter::filterKey(category, item);
    if (selected) {
        m_state.selectedMenuItems.insert(key);
        m_state.selectedCategories.insert(category);
        return;
    }
    m_state.selectedMenuItems.remove(key);
    const QString prefix = category + QLatin1Char('|');
    // Looks at the stored keys and not at the menu, so a key for an item the menu doesn't list
    // still keeps the category selected.
    const bool anyLeft =
        std::any_of(m_state.selectedMenuItems.cbegin(), m_state.selectedMenuItems.cend(),
                    [&prefix](const QString& k) { return k.startsWith(prefix); });
    if (!anyLeft) {
        m_state.selectedCategories.remove(category);
    }
}

void KitchenCategoryFilterModel::clear() {
    setAllCategories(true);
}

} // namespace velmora
