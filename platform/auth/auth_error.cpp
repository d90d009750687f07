/*
 * Builds authentication errors that pair a stable code for the program with a sentence for the
 * user. fromCode() looks the sentence up in a fixed table, while the constructor takes any text
 * for cases that need more detail; both keep the code unchanged.
 */
#include "platform/auth/auth_error.h"

#include <utility>

namespace velmora::auth {

namespace {

QString standardMessage(const QString& code) {
    namespace C = AuthErrorCode;
    struct Entry {
        const char* code;
        const char* message;
    };
    // wrong-password and invalid-credential share one text, so a user cannot tell them apart,
    // though code() still can. The 6 in the weak-password text repeats the minimum length promised
    // in auth_service.h, so the two must change together.
    static constexpr Entry kMessages[] = {
        {C::kInvalidEmail, "The email address is badly formatted."},
        {C::kMissingPassword, "Please enter a password."},
        {C::kInvalidCredential, "Incorrect email or password."},
        {C::kWrongPassword, "Incorrect email or password."},
        {C::kUserNotFound, "There is no account with this email address."},
        {C::kUserDisabled, "This account has been disabled. Contact your administrator."},
        {C::kUserMismatch, "The email address does not belong to the signed-in account."},
        {C::kEmailAlreadyInUse, "The email address is already in use by another account."},
        {C::kWeakPassword, "Password should be at least 6 characters."},
        {C::kInvalidPassword, "Password must not begin or end with a space."},
        {C::kTooManyRequests,
         "Too many failed sign-in attempts for this account. Please try again later."},
        {C::kRequiresRecentLogin,
         "This operation needs a recent sign-in. Please enter your current password again."},
        {C::kNoCurrentUser, "Not signed in."},
        {C::kUserTokenExpired, "Your sign-in has expired. Please sign in again."},
        {C::kNetworkRequestFailed, "The sign-in service cannot be reached."},
        {C::kNotConfigured, "The sign-in service is not set up."},
        {C::kInternalError, "The account database could not be used."},
        {C::kInvalidActionCode,
         "This password reset link is no longer valid. Please ask for a new one."},
        {C::kExpiredActionCode, "This password reset link has expired. Please ask for a new one."},
    };
    // The comparison is exact, including case.
    for (const auto& entry : kMessages) {
        if (code == QLatin1String(entry.code)) {
            return QString::fromUtf8(entry.message);
        }
    }
    // A code without an entry still gives a usable message: "some-code" becomes "Authentication
    // failed (some-code)."
    return QStringLiteral("Authentication failed (%1).").arg(code);
}

} // namespace

AuthError::AuthError(QString code, QString message)
    : AppError(std::move(message))
    , m_code(std::move(code)) {}

AuthError AuthError::fromCode(const QString& code) {
    return AuthError(code, standardMessage(code));
}

} // namespace velmora::auth
