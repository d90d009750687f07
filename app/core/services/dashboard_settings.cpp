/*
 * Keeps two dashboard switches as shared observable values backed by the settings store. Both
 * setters go through one helper that writes first and publishes only after success. load()
 * refreshes the shared values, whereas the getters bypass them and ask the store.
 */
#include "app/core/services/dashboard_settings.h"

#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

namespace velmora {

using settings::SettingsStore;

namespace {

// Takes the setting by reference, so it must outlive the task; both callers pass function-local
// statics.
[[nodiscard]] QCoro::Task<void> store(ui::SettingValue<bool>& setting, bool value) {
    if (!SettingsStore::instance().setBool(setting.key(), value)) {
        // Thrown before the observable changes, so listeners keep the old value when the write
        // fails.
        throw AppError(
            QStringLiteral("Could not save the dashboard setting %1.").arg(setting.key()));
    }
    setting.observable().set(value);
    co_return;
}

} // namespace

ui::SettingValue<bool>& DashboardSettings::serveRingtoneEnabled() {
    // This default must match the one in getServeRingtoneEnabled(), or the two would disagree on a
    // missing key.
    static ui::SettingValue<bool> value{QLatin1String(kServeRingtoneKey), true};
    return value;
}

ui::SettingValue<bool>& DashboardSettings::orderCompletionNotificationEnabled() {
    static ui::SettingValue<bool> value{QLatin1String(kOrderCompletionNotificationKey), false};
    return value;
}

QCoro::Task<void> DashboardSettings::load() {
    serveRingtoneEnabled().load();
    orderCompletionNotificationEnabled().load();
    co_return;
}

QCoro::Task<bool> DashboardSettings::getServeRingtoneEnabled() {
    co_return SettingsStore::instance().getBool(QLatin1String(kServeRingtoneKey), true);
}

QCoro::Task<bool> DashboardSettings::getOrderCompletionNotificationEnabled() {
    co_return SettingsStore::instance().getBool(QLatin1String(kOrderCompletionNotificationKey),
                                                false);
}

QCoro::Task<void> DashboardSettings::setServeRingtoneEnabled(bool value) {
    return store(serveRingtoneEnabled(), value);
}

QCoro::Task<void> DashboardSettings::setOrderCompletionNotificationEnabled(bool value) {
    return store(orderCompletionNotificationEnabled(), value);
}

} // namespace velmora
