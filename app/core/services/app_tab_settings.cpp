/*
 * Converts the tab mode to and from its stored name and keeps one shared value for the process.
 * load() reads the store through the codec and publishes the result, while setMode() goes through
 * the shared value. getMode() reads the store and leaves the shared value alone.
 */
#include "app/core/services/app_tab_settings.h"

namespace velmora {

QString appTabModeName(AppTabMode mode) {
    switch (mode) {
    case AppTabMode::dashboardOnly:
        return QStringLiteral("dashboardOnly");
    case AppTabMode::kitchenOnly:
        return QStringLiteral("kitchenOnly");
    case AppTabMode::dashboardAndKitchen:
        // Leaves the switch for the shared return, which also covers a value outside the enum.
        break;
    }
    return QStringLiteral("dashboardAndKitchen");
}

AppTabMode parseAppTabMode(const QString& name) {
    if (name == QLatin1String("dashboardOnly")) {
        return AppTabMode::dashboardOnly;
    }
    if (name == QLatin1String("kitchenOnly")) {
        return AppTabMode::kitchenOnly;
    }
    return AppTabMode::dashboardAndKitchen;
}

AppTabMode AppTabModeCodec::read(const settings::SettingsStore& store, const QString& key,
                                 AppTabMode fallback) {
    // fallback covers only a missing key; a stored but unknown name takes the parser's own
    // default.
    if (!store.containsKey(key)) {
        return fallback;
    }
    return parseAppTabMode(store.getString(key));
}

bool AppTabModeCodec::write(settings::SettingsStore& store, const QString& key, AppTabMode mode) {
    return store.setString(key, appTabModeName(mode));
}

ui::SettingValue<AppTabMode, AppTabModeCodec>& AppTabSettings::mode() {
    static ui::SettingValue<AppTabMode, AppTabModeCodec> value{QLatin1String(kKey),
                                                               AppTabMode::dashboardAndKitchen};
    return value;
}

QCoro::Task<void> AppTabSettings::load() {
    mode().observable().set(co_await getMode());
}

QCoro::Task<AppTabMode> AppTabSettings::getMode() {
    co_return AppTabModeCodec::read(settings::SettingsStore::instance(), QLatin1String(kKey),
                                    AppTabMode::dashboardAndKitchen);
}

QCoro::Task<void> AppTabSettings::setMode(AppTabMode value) {
    mode().set(value);
    co_return;
}

} // namespace velmora
