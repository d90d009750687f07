/*
 * Creates accounts in two ways that share the password check and the turning of authentication
 * errors into AppError. createUser opens a second authentication instance, registers the account
 * there and signs that instance out. createUserWithProfile goes through the main instance's
 * createAccount and hands it a callback that writes the profile. Both take their arguments by
 * value, so the strings live in the coroutine frame across every wait.
 */
#include "app/core/services/secondary_auth_service.h"

#include "platform/auth/auth_service.h"
#include "platform/common/app_error.h"

#include <QDateTime>

namespace velmora {

void requirePasswordWithoutOuterBlanks(const QString& password) {
    // trimmed strips tabs and line breaks as well as spaces, so "abc" plus a tab is refused.
    // Blanks inside the password pass, and so does an empty one.
    if (password != password.trimmed()) {
        throw auth::AuthError(QLatin1String(auth::AuthErrorCode::kInvalidPassword),
                              QStringLiteral("Password must not begin or end with a space."));
    }
}

QCoro::Task<QString> SecondaryAuthService::createUser(QString email, QString password) {
    // Runs outside the try block, so this refusal reaches the caller as an AuthError with its
    // code, not as an AppError.
    requirePasswordWithoutOuterBlanks(password);
    auto secondary = auth::Auth::instance().secondaryInstance(
        QStringLiteral("SecondaryApp_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    // The second instance is deleted when this frame ends, also after a failure.
    try {
        // Named before the wait: g++ 12 destroys temporaries of an awaited call expression twice.
        QCoro::Task<auth::User> created =
            secondary->createUserWithEmailAndPassword(email.trimmed(), password);
        const auth::User user = co_await std::move(created);
        co_await secondary->signOut();
        co_return user.uid;
    } catch (const auth::AuthError& error) {
        const QString message = error.message().isEmpty()
                                    ? QStringLiteral("Failed to create user account.")
                                    : error.message();
        throw AppError(message);
    }
}

QCoro::Task<QString> SecondaryAuthService::createUserWithProfile(
    QString email, QString password, std::function<QCoro::Task<void>(QString uid)> writeProfile) {
    requirePasswordWithoutOuterBlanks(password);
    // Tells the handler which step failed. The callback may hold it by reference because this
    // frame stays suspended until createAccount has finished.
    bool writing = false;
    try {
        QCoro::Task<QString> created = auth::Auth::instance().createAccount(
            email.trimmed(), password, [&writing, writeProfile](QString uid) -> QCoro::Task<void> {
                // Set before writeProfile is called, so that even an error it throws at once
                // counts as its own.
                writing = true;
                QCoro::Task<void> written = writeProfile(std::move(uid));
                co_await std::move(written);
            });
        co_return co_await std::move(created);
    } catch (const auth::AuthError& error) {
        // An AuthError raised once the profile write has begun is passed on as it is; earlier ones
        // become an AppError.
        if (writing) {
            throw;
        }
        const QString message = error.message().isEmpty()
                                    ? QStringLiteral("Failed to create user account.")
                                    : error.message();
        throw AppError(message);
    }
}

} // namespace velmora
