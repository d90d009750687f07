/*
 * Derives the visible tabs from the mode and keeps the selection valid when the mode changes. The
 * selection is stored as a position, and a position can mean different tabs in different modes, so
 * a change remembers the tab, sets the mode and then looks up the tab's new position.
 */
#include "app/features/shell/controllers/shell_controller.h"

#include "platform/common/detached_task.h"

namespace velmora {

QList<ShellTab> ShellController::visibleTabsOf(AppTabMode mode) {
    switch (mode) {
    case AppTabMode::dashboardOnly:
        return {ShellTab::dashboard, ShellTab::settings};
    case AppTabMode::kitchenOnly:
        return {ShellTab::kitchen, ShellTab::settings};
    case AppTabMode::dashboardAndKitchen:
        break;
    }
    return {ShellTab::dashboard, ShellTab::kitchen, ShellTab::settings};
}

ShellTab ShellController::currentTab() const {
    const auto tabs = visibleTabs();
    const int index = currentIndex.value();
    // No mode yields an empty list, so first() has an element to return.
    if (index < 0 || index >= tabs.size()) {
        return tabs.first();
    }
    return tabs.at(index);
}

void ShellController::changeTab(int index) {
    if (index >= 0 && index < visibleTabs().size()) {
        currentIndex.set(index);
    }
}

void ShellController::syncAppTabMode(AppTabMode mode) {
    // Must be read before the mode changes: position 1 is kitchen among three tabs but settings
    // under dashboardOnly.
    const ShellTab previous = currentTab();
    appTabMode.set(mode);
    syncCurrentIndexToVisibleTabs(previous);
}

void ShellController::syncCurrentIndexToVisibleTabs(std::optional<ShellTab> preferred) {
    const auto tabs = visibleTabs();
    if (tabs.isEmpty()) {
        return;
    }
    const ShellTab wanted = preferred.value_or(currentTab());
    const int position = static_cast<int>(tabs.indexOf(wanted));
    // indexOf gives -1 for a tab that is now hidden, which selects the first one.
    currentIndex.set(position < 0 ? 0 : position);
}

QCoro::Task<void> ShellController::loadAppTabMode() {
    const ShellTab previous = currentTab();
    appTabMode.set(co_await AppTabSettings::getMode());
    syncCurrentIndexToVisibleTabs(previous);
}

void ShellController::onInit() {
    runDetached(loadAppTabMode(), QStringLiteral("ShellController"));
}

} // namespace velmora
