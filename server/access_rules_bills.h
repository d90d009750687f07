#pragma once

#include "server/access_rules.h"

namespace velmora::server {

// What restaurant users may write in the bill store: `transactions`, `bill_counters`,
// `daily_stats` and `stats` of a restaurant (or of the older layout). Admins may do anything
// there. Staff may do what creating a bill does, and no more: create a whole bill; advance a
// day's counter by exactly one; raise a day's totals and the summary by one bill (counts up by
// one, amounts not down); and on an existing bill change only `completedBy` and `updatedAt`.
// Editing or deleting bills, counters and aggregates otherwise is for admins, and so is taking
// the paid mark off an open order in `tables` while its lines stay (marking it unpaid again).
//
// Called after the restaurant's own access was allowed; nullopt: the bill rules have nothing
// against the write (also for every other collection).
std::optional<AccessDecision> billStoreWriteRule(const AccessUser& user, const QString& collection,
                                                 const docstore::ResourcePath& path,
                                                 const std::optional<docstore::Map>& before,
                                                 const std::optional<docstore::Map>& after);

} // namespace velmora::server
