#pragma once

#include "platform/auth/local_auth.h"

#include <QString>

namespace velmora::server {

// LocalAuth options whose account tables live in a PostgreSQL database (libpq connection
// string), created there when missing. Every instance made from them shares one connection.
auth::LocalAuthOptions postgresAuthOptions(const QString& connectionString);

} // namespace velmora::server
