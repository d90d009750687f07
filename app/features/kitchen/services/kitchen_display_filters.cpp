/*
 * Holds the parts of the kitchen's display filters that do not depend on the round type: reading
 * the filter state from KitchenSettings, judging whether it hides anything, and storing it again.
 * The state is a plain copy, so changing it stores nothing until one of the store functions runs.
 */
#include "app/features/kitchen/services/kitchen_display_filters.h"

#include "app/core/services/kitchen_settings.h"

namespace velmora {

// The bound is the last enumerator, so a type added after zomato would read back as "All" until
// the bound moves. Today 0 to 3 are accepted, and -1 or 4 gives "All".
KitchenOrderType KitchenDisplayFilterState::orderTypeAt(int index) {
    return index >= 0 && index <= indexOf(KitchenOrderType::zomato)
               ? static_cast<KitchenOrderType>(index)
               : KitchenOrderType::all;
}

KitchenDisplayFilterState KitchenDisplayFilterState::fromSettings() {
    KitchenDisplayFilterState state;
    state.showAllCategories = KitchenSettings::showAllCategories;
    state.selectedCategories = KitchenSettings::selectedCategories;
    state.selectedMenuItems = KitchenSettings::selectedMenuItems;
    state.orderType = orderTypeAt(KitchenSettings::orderTypeFilterIndex);
    state.showZomatoOrdersInAll = KitchenSettings::showZomatoOrdersInAll;
    return state;
}

bool KitchenDisplayFilterState::hasActiveCategoryFilter() const {
    return KitchenMenuFilter::hasActiveFilter(selectedCategories, selectedMenuItems,
                                              showAllCategories);
}

bool KitchenDisplayFilterState::hasActiveDisplayFilter() const {
    return hasActiveCategoryFilter() || orderType != KitchenOrderType::all ||
           !showZomatoOrdersInAll;
}

// Three selected categories with the filter on give "3", whether or not delivery orders are
// hidden. With the filter off and delivery orders hidden, the badge is "!".
QString KitchenDisplayFilterState::badgeText() const {
    const bool categories = !showAllCategories && !selectedCategories.isEmpty();
    if (!categories && showZomatoOrdersInAll) {
        return {};
    }
    return selectedCategories.isEmpty() || showAllCategories
               ? QStringLiteral("!")
               : QString::number(selectedCategories.size());
}

void KitchenDisplayFilterState::resetToShowAll() {
    showAllCategories = true;
    selectedCategories.clear();
    selectedMenuItems.clear();
    orderType = KitchenOrderType::all;
    showZomatoOrdersInAll = true;
}

// Takes the state by value, so the coroutine owns its copy and the caller may change its own while
// the save is suspended.
QCoro::Task<void> storeCategoryFilter(KitchenDisplayFilterState state) {
    auto save = KitchenSettings::saveCategoryFilter(
        state.selectedCategories, state.selectedMenuItems, state.showAllCategories);
    co_await std::move(save);
}

// Each save starts only after the one before has finished. The values match those of
// resetToShowAll, which changes only the copy in memory; keep the two in step.
QCoro::Task<void> storeShowAllFilters() {
    auto categories = KitchenSettings::saveCategoryFilter({}, {}, true);
    co_await std::move(categories);
    auto orderType = KitchenSettings::saveOrderTypeFilterIndex(
        KitchenDisplayFilterState::indexOf(KitchenOrderType::all));
    co_await std::move(orderType);
    auto zomato = KitchenSettings::saveShowZomatoOrdersInAll(true);
    co_await std::move(zomato);
}

// With the served tabs off, orderTab is ignored. Otherwise tab 1 is the served one, and any other
// index shows the lines still to serve.
KitchenServedView kitchenServedView(bool showServeOrderScreen, int orderTab) {
    if (!showServeOrderScreen) {
        return KitchenServedView::everyLine;
    }
    return orderTab == 1 ? KitchenServedView::servedTab : KitchenServedView::unservedTab;
}

} // namespace velmora
