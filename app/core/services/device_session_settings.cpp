/*
 * Keeps a session id and a one-time sign-in message under one settings key each. Both reads reload
 * the store first, so they see what another process has written to the shared file. Saving the id
 * is the one write here that turns a failure into an exception.
 */
#include "app/core/services/device_session_settings.h"

#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

namespace velmora {

using settings::SettingsStore;

void DeviceSessionSettings::saveSessionId(const QString& id) {
    if (!SettingsStore::instance().setString(QLatin1String(kSessionIdKey), id)) {
        throw AppError(QStringLiteral("Could not save this device's session."));
    }
}

std::optional<QString> DeviceSessionSettings::loadSessionId() {
    auto& store = SettingsStore::instance();
    store.reload();
    // Tells a missing id from a stored empty one: the first gives nullopt, the second an empty
    // string.
    if (!store.containsKey(QLatin1String(kSessionIdKey))) {
        return std::nullopt;
    }
    return store.getString(QLatin1String(kSessionIdKey));
}

void DeviceSessionSettings::clearSessionId() {
    SettingsStore::instance().remove(QLatin1String(kSessionIdKey));
}

void DeviceSessionSettings::setPendingLoginMessage() {
    SettingsStore::instance().setString(QLatin1String(kPendingLoginMessageKey),
                                        kPendingLoginMessage);
}

std::optional<QString> DeviceSessionSettings::takePendingLoginMessage() {
    auto& store = SettingsStore::instance();
    store.reload();
    if (!store.containsKey(QLatin1String(kPendingLoginMessageKey))) {
        return std::nullopt;
    }
    // Read before the key is removed; the next call then finds no key and returns nullopt.
    const QString message = store.getString(QLatin1String(kPendingLoginMessageKey));
    store.remove(QLatin1String(kPendingLoginMessageKey));
    return message;
}

} // namespace velmora
