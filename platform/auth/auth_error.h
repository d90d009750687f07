#pragma once

#include "platform/common/app_error.h"

#include <QString>

namespace velmora::auth {

// The codes an authentication error carries. Callers switch on these texts, so they never change.
namespace AuthErrorCode {
inline constexpr auto kInvalidEmail = "invalid-email";
inline constexpr auto kMissingPassword = "missing-password";
inline constexpr auto kInvalidCredential = "invalid-credential";
inline constexpr auto kWrongPassword = "wrong-password";
inline constexpr auto kUserNotFound = "user-not-found";
inline constexpr auto kUserDisabled = "user-disabled";
inline constexpr auto kUserMismatch = "user-mismatch";
inline constexpr auto kEmailAlreadyInUse = "email-already-in-use";
inline constexpr auto kWeakPassword = "weak-password";
inline constexpr auto kInvalidPassword = "invalid-password";
inline constexpr auto kTooManyRequests = "too-many-requests";
inline constexpr auto kRequiresRecentLogin = "requires-recent-login";
inline constexpr auto kNoCurrentUser = "no-current-user";
inline constexpr auto kUserTokenExpired = "user-token-expired";
inline constexpr auto kNetworkRequestFailed = "network-request-failed";
inline constexpr auto kNotConfigured = "not-configured";
inline constexpr auto kInternalError = "internal-error";
// A password-reset link that is unknown, already used, or given up by a later password change.
inline constexpr auto kInvalidActionCode = "invalid-action-code";
inline constexpr auto kExpiredActionCode = "expired-action-code";
} // namespace AuthErrorCode

// An error of the authentication service: a stable code and a user-readable message (what()).
class AuthError : public AppError {
public:
    AuthError(QString code, QString message);

    const QString& code() const noexcept { return m_code; }

    // The error with the standard message for a code.
    static AuthError fromCode(const QString& code);

private:
    QString m_code;
};

} // namespace velmora::auth
