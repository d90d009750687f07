#pragma once

#include "app/core/services/menu_cache_service.h"
#include "app/features/kitchen/services/kitchen_display_filters.h"

#include <QString>

namespace velmora {

enum class KitchenCategoryRowState { unticked, partlyTicked, ticked };

// The state behind the "Filter by Category" dialog: the cached menu's categories with their
// items, and the board's filter state as the dialog's controls change it. Every change is meant
// to be applied to the board at once.
class KitchenCategoryFilterModel {
public:
    KitchenCategoryFilterModel(MenuItemsByCategory menu, KitchenDisplayFilterState state);

    const MenuItemsByCategory& menu() const { return m_menu; }
    const KitchenDisplayFilterState& state() const { return m_state; }

    // Unticked when the category is not selected; ticked when it is and the menu lists no items
    // for it; else by its listed items whose keys are selected: none, some or all.
    KitchenCategoryRowState rowState(const QString& category) const;
    bool isItemSelected(const QString& category, const QString& item) const;
    // The category's items are listed under it: the category filter is on and it is selected.
    bool showsItems(const QString& category) const;

    void setShowZomatoOrdersInAll(bool value);
    // Turning "All Categories" on empties both selections.
    void setAllCategories(bool on);
    // Unticked or ticked: the category and all its items are selected; partly ticked: the
    // category and all its keys go.
    void tapCategory(const QString& category);
    // Ticking adds the key and its category; unticking removes the key, and the category with
    // the last of its keys.
    void setItemSelected(const QString& category, const QString& item, bool selected);
    // "All Categories" on, both selections empty; delivery orders stay as they are.
    void clear();

private:
    QStringList itemsOf(const QString& category) const;
    void removeKeysOf(const QString& category);

    MenuItemsByCategory m_menu;
    KitchenDisplayFilterState m_state;
};

} // namespace velmora
