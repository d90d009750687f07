#pragma once

#include "server/access_rules.h"

namespace velmora::server {

// The quantity stock of a restaurant (`inventory_items`, `inventory_movements`, or the same
// collections of the older layout) is kept by its admins: staff neither read nor write it.
//
// Called after the restaurant's own access was allowed; nullopt: nothing against the access
// (also for every other collection).
std::optional<AccessDecision> inventoryAccessRule(const AccessUser& user,
                                                  const QString& collection);

} // namespace velmora::server
