#pragma once

#include "server/access_rules.h"

namespace velmora::server {

// What only a restaurant's admins reach: the quantity stock (`inventory_items`,
// `inventory_movements`) and the expenses (`expenses`), read or written, on either layout.
//
// Called after the restaurant's own access was allowed; nullopt: nothing against the access
// (also for every other collection).
std::optional<AccessDecision> adminOnlyDataRule(const AccessUser& user, const QString& collection);

// Queries over a restaurant's bills (the bill history, the exports and the dashboard's sums)
// are for its admins; staff still read and write the one bill of an order they serve.
std::optional<AccessDecision> billQueryRule(const AccessUser& user, const QString& collection);

} // namespace velmora::server
