#pragma once

#include "platform/ui/setting_value.h"

#include <QCoro/QCoroTask>

namespace velmora {

// The dashboard's two process-wide switches over the local settings store. They live for the
// process and keep their values across sign-out and restaurant switches.
class DashboardSettings {
public:
    static constexpr auto kServeRingtoneKey = "dashboard_serve_ringtone_enabled";
    static constexpr auto kOrderCompletionNotificationKey =
        "dashboard_order_completion_notification_enabled";

    // true until loaded
    static ui::SettingValue<bool>& serveRingtoneEnabled();
    // false until loaded
    static ui::SettingValue<bool>& orderCompletionNotificationEnabled();

    // Reads both keys (a missing key gives its default) into the observables.
    [[nodiscard]] static QCoro::Task<void> load();
    // The stored values (not the observables).
    [[nodiscard]] static QCoro::Task<bool> getServeRingtoneEnabled();
    [[nodiscard]] static QCoro::Task<bool> getOrderCompletionNotificationEnabled();
    // Store first, then notify. A failed write throws AppError.
    [[nodiscard]] static QCoro::Task<void> setServeRingtoneEnabled(bool value);
    [[nodiscard]] static QCoro::Task<void> setOrderCompletionNotificationEnabled(bool value);
};

} // namespace velmora
