#include "platform/common/app_error.h"
#include "server/account_backend.h"
#include "server/server_storage.h"

namespace velmora::server {

std::unique_ptr<ServerStorage> openPostgresStorage(const QString&) {
    throw AppError(QStringLiteral("PostgreSQL storage is not available in this build."));
}

AccountFactory postgresAccounts(const QString&) {
    throw AppError(QStringLiteral("PostgreSQL accounts are not available in this build."));
}

} // namespace velmora::server
