/*
 * Checks a new password and redeems a reset code with it, and finds that code in a list of program
 * arguments. submit() answers with the text of the first check that fails, and only an input that
 * passes them all reaches the repository.
 */
#include "app/features/authentication/controllers/password_reset_controller.h"

#include "app/features/authentication/repositories/auth_repository.h"
#include "platform/common/app_error.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace velmora {

namespace {

// The message in submit() spells this number out, so the two have to change together.
constexpr int kMinPasswordLength = 6;

} // namespace

PasswordResetController::PasswordResetController(AuthRepository& repository, QString code)
    : m_repository(repository)
    , m_code(std::move(code)) {}

// The strings are taken by value so that they live in the coroutine while it is suspended. The
// controller must outlive the task, because isLoading is written after the await.
QCoro::Task<std::optional<QString>> PasswordResetController::submit(QString password,
                                                                    QString confirm) {
    if (isLoading.value()) {
        co_return QStringLiteral("Please wait: the password is being saved.");
    }
    if (password.isEmpty()) {
        co_return QStringLiteral("Please enter a new password.");
    }
    if (password.size() < kMinPasswordLength) {
        co_return QStringLiteral("Password must be at least 6 characters.");
    }
    // The sign-in screen trims what is typed, so a password with outer spaces could not be entered
    // there. " abcde" has 6 characters and passes the length check, but trims to 5 and is refused
    // here.
    if (password.trimmed() != password) {
        co_return QStringLiteral("Password must not begin or end with a space.");
    }
    if (password != confirm) {
        co_return QStringLiteral("The two passwords do not match.");
    }
    isLoading.set(true);
    std::optional<QString> failure;
    try {
        co_await m_repository.confirmPasswordReset(m_code, password);
    } catch (...) {
        failure = currentErrorMessage();
    }
    // Reached on success and failure alike, so that a failed attempt can be followed by another.
    isLoading.set(false);
    co_return failure;
}

std::optional<QString> passwordResetCode(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QUrl url(argument.trimmed());
        if (url.scheme().compare(QStringLiteral("velmora"), Qt::CaseInsensitive) != 0 ||
            url.host().compare(QStringLiteral("reset-password"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"));
        static const QRegularExpression tokenPattern(QStringLiteral("^[A-Za-z0-9_-]{16,128}$"));
        // The first reset link decides: if its token is malformed, later arguments are not tried.
        if (!tokenPattern.match(token).hasMatch()) {
            return std::nullopt;
        }
        return token;
    }
    return std::nullopt;
}

} // namespace velmora
