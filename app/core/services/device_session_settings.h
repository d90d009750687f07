#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The device's two device-session values in the local settings store.
class DeviceSessionSettings {
public:
    static constexpr auto kSessionIdKey = "device_active_session_id";
    static constexpr auto kPendingLoginMessageKey = "device_session_pending_login_message";
    static inline const QString kPendingLoginMessage = QStringLiteral(
        "This account has been logged in from another device. Please sign in again.");

    // Throws AppError when the store cannot be written.
    static void saveSessionId(const QString& id);
    static std::optional<QString> loadSessionId();
    static void clearSessionId();

    static void setPendingLoginMessage();
    // The stored message, removed as it is read, so it is returned once.
    static std::optional<QString> takePendingLoginMessage();
};

} // namespace velmora
