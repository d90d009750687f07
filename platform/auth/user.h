#pragma once

#include <QMetaType>
#include <QString>

namespace velmora::auth {

// A signed-in account as the authentication service knows it.
struct User {
    QString uid;   // random id of at least 20 characters; the key of the account's `users` document
    QString email; // trimmed and lower-cased

    friend bool operator==(const User&, const User&) = default;
};

} // namespace velmora::auth

Q_DECLARE_METATYPE(velmora::auth::User)
