#pragma once

#include <QString>

namespace velmora::auth {

inline constexpr int kMinimumPasswordLength = 6;

// The form in which an e-mail address is stored and compared: trimmed and lower-cased.
QString normalizeEmail(const QString& email);

// True for a plausible address in normalised form: one "@", a non-empty local part, a domain of
// dot-separated non-empty labels with at least one dot, no blanks or control characters.
bool isValidEmail(const QString& normalizedEmail);

// Fails with invalid-email unless the address is valid; returns its normalised form.
QString requireValidEmail(const QString& email);

// Fails unless the password may be set as a new password: invalid-password when it begins or
// ends with a blank, weak-password when it is shorter than kMinimumPasswordLength.
void requireAcceptablePassword(const QString& password);

} // namespace velmora::auth
