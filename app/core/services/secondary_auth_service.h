#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velmora {

// Creates accounts for other people (staff, restaurant admins) without signing the current
// user out: the account is made on a temporary second instance of the authentication service.
class SecondaryAuthService {
public:
    // The new account's user id. The e-mail is trimmed; a password with leading or trailing
    // blanks is refused (sign-in trims what is typed, so it could never be entered). An
    // authentication error becomes an AppError with the service's message ("Failed to create
    // user account." when it has none).
    [[nodiscard]] static QCoro::Task<QString> createUser(QString email, QString password);

    // Creates the account as createUser does, then runs writeProfile with its user id (the
    // person's `users` document). When writeProfile fails the account is deleted again, so no
    // login is left without its document and the same e-mail can be used again at once;
    // writeProfile's error then propagates unchanged.
    [[nodiscard]] static QCoro::Task<QString>
    createUserWithProfile(QString email, QString password,
                          std::function<QCoro::Task<void>(QString uid)> writeProfile);
};

// Fails with "Password must not begin or end with a space." when the password has leading or
// trailing white space.
void requirePasswordWithoutOuterBlanks(const QString& password);

} // namespace velmora
