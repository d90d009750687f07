#pragma once

#include "server/access_rules.h"

namespace velmora::server {

// The audit trail `activity_logs` of a restaurant (or of the older layout) is create-only: a
// restaurant user adds entries in their own name (`userId` is the signed-in account's id) and
// nobody, admins included, changes or deletes an entry.
//
// Called after the restaurant's own access was allowed; nullopt: nothing against the write
// (also for every other collection).
std::optional<AccessDecision> activityLogWriteRule(const AccessUser& user,
                                                   const QString& collection,
                                                   const std::optional<docstore::Map>& before,
                                                   const std::optional<docstore::Map>& after);

} // namespace velmora::server
