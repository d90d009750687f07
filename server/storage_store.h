#pragma once

#include "platform/docstore/store.h"
#include "server/server_storage.h"

#include <memory>

namespace velmora::server {

// The documents of a server's storage as a store of their own, for a tool that works on the
// storage while no server runs (velmora-admin on a PostgreSQL database). Reads and commits
// complete at once; there are no live queries (a listener ends with failed-precondition).
std::shared_ptr<docstore::Store> storeOverStorage(std::unique_ptr<ServerStorage> storage);

} // namespace velmora::server
