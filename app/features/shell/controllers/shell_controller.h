#pragma once

#include "app/core/services/app_tab_settings.h"
#include "app/core/services/shell_pages.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

namespace velmora {

// The selected tab of the shell and the device's tab mode as the shell follows it.
class ShellController : public ui::Service {
public:
    ShellController() = default;

    // The position of the selected tab among the visible tabs.
    ui::Observable<int> currentIndex{0};
    ui::Observable<AppTabMode> appTabMode{AppTabMode::dashboardAndKitchen};

    static QList<ShellTab> visibleTabsOf(AppTabMode mode);
    QList<ShellTab> visibleTabs() const { return visibleTabsOf(appTabMode.value()); }
    ShellTab currentTab() const;
    int stackIndex() const { return static_cast<int>(currentTab()); }
    bool isKitchenTabActive() const { return currentTab() == ShellTab::kitchen; }

    // Ignored for an index outside the visible tabs.
    void changeTab(int index);
    // Adopts a new mode, keeping the selected tab when it is still visible.
    void syncAppTabMode(AppTabMode mode);
    [[nodiscard]] QCoro::Task<void> loadAppTabMode();

    void onInit() override;

private:
    void syncCurrentIndexToVisibleTabs(std::optional<ShellTab> preferred = std::nullopt);
};

} // namespace velmora
