#pragma once

#include "platform/ui/setting_value.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// Which tabs a device's shell shows. Stored by member name under `app_tab_mode`.
enum class AppTabMode { dashboardOnly, kitchenOnly, dashboardAndKitchen };

QString appTabModeName(AppTabMode mode);
// Exact member names only; anything else (also a missing value) is dashboardAndKitchen.
AppTabMode parseAppTabMode(const QString& name);

struct AppTabModeCodec {
    static AppTabMode read(const settings::SettingsStore& store, const QString& key,
                           AppTabMode fallback);
    static bool write(settings::SettingsStore& store, const QString& key, AppTabMode mode);
};

// The device's tab mode: a process-wide change-notifying value over the local settings store.
class AppTabSettings {
public:
    static constexpr auto kKey = "app_tab_mode";

    // dashboardAndKitchen until load().
    static ui::SettingValue<AppTabMode, AppTabModeCodec>& mode();

    [[nodiscard]] static QCoro::Task<void> load();
    [[nodiscard]] static QCoro::Task<AppTabMode> getMode();
    // Stores first, then notifies.
    [[nodiscard]] static QCoro::Task<void> setMode(AppTabMode mode);
};

} // namespace velmora
