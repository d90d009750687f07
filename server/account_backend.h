#pragma once

#include "platform/auth/auth_service.h"
#include "platform/auth/session_store.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::server {

// Opens an accounts service over the server's account tables. The service restores the
// session whose token the store holds (if any) and keeps the token of a new sign-in there;
// the server keeps one per connection and makes short-lived ones for further instances.
using AccountFactory =
    std::function<std::unique_ptr<auth::AuthService>(std::shared_ptr<auth::SessionStore> session)>;

// Accounts in the tables of the SQLite file (the accounts of velmora-admin and LocalAuth).
AccountFactory sqliteAccounts(const QString& databasePath);

// Accounts in tables of a PostgreSQL database (libpq connection string).
AccountFactory postgresAccounts(const QString& connectionString);

} // namespace velmora::server
