/*
 * Normalises and checks what people type as credentials: requireValidEmail passes the trimmed,
 * lower-cased address through the syntax test and returns that form, so callers go on with it
 * instead of the raw input.
 */
#include "platform/auth/credential_rules.h"

#include "platform/auth/auth_error.h"

#include <QStringList>

namespace velmora::auth {

QString normalizeEmail(const QString& email) {
    return email.trimmed().toLower();
}

bool isValidEmail(const QString& normalizedEmail) {
    constexpr int kMaxLength = 254;
    constexpr int kMaxLocalLength = 64;
    if (normalizedEmail.isEmpty() || normalizedEmail.size() > kMaxLength) {
        return false;
    }
    for (const QChar c : normalizedEmail) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    const QStringList parts = normalizedEmail.split(QLatin1Char('@'));
    // "ana" splits into one part and "ana@@example.com" into three, so the size test refuses a
    // missing "@" as well as a doubled one.
    if (parts.size() != 2 || parts[0].isEmpty() || parts[0].size() > kMaxLocalLength) {
        return false;
    }
    const QStringList labels = parts[1].split(QLatin1Char('.'));
    if (labels.size() < 2) {
        return false;
    }
    for (const QString& label : labels) {
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-'))) {
            return false;
        }
    }
    return true;
}

QString requireValidEmail(const QString& email) {
    const QString normalized = normalizeEmail(email);
    if (!isValidEmail(normalized)) {
        throw AuthError::fromCode(AuthErrorCode::kInvalidEmail);
    }
    return normalized;
}

void requireAcceptablePassword(const QString& password) {
    // The isEmpty() guard keeps front() and back() off an empty string, which then fails below as
    // weak, since 0 < 6.
    if (!password.isEmpty() && (password.front().isSpace() || password.back().isSpace())) {
        throw AuthError::fromCode(AuthErrorCode::kInvalidPassword);
    }
    if (password.size() < kMinimumPasswordLength) {
        throw AuthError::fromCode(AuthErrorCode::kWeakPassword);
    }
}

} // namespace velmora::auth
