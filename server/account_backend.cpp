#include "server/account_backend.h"

#include "platform/auth/local_auth.h"

namespace velmora::server {

AccountFactory sqliteAccounts(const QString& databasePath) {
    auth::LocalAuth::initializeDatabase(databasePath);
    return [databasePath](std::shared_ptr<auth::SessionStore> session) {
        auth::LocalAuthOptions options;
        options.databasePath = databasePath;
        options.sessionStore = std::move(session);
        return std::make_unique<auth::LocalAuth>(std::move(options));
    };
}

} // namespace velmora::server
