#pragma once

#include "server/access_rules.h"

namespace velmora::server {

// The menu (`menus` of a restaurant or of the older layout) is the admins'. Staff mark items in
// and out of stock: on an existing item document they change only its stock fields (`inStock`,
// `stockMode`, `nextStockTime`, `restaurantId`), and on the revision document `menus/_meta` only
// `menuRevision` and `updatedAt`; nothing else of the menu is theirs to create, change or delete.
//
// Called after the restaurant's own access was allowed; nullopt: nothing against the write
// (also for every other collection).
std::optional<AccessDecision> menuStockWriteRule(const AccessUser& user, const QString& collection,
                                                 const docstore::ResourcePath& path,
                                                 const std::optional<docstore::Map>& before,
                                                 const std::optional<docstore::Map>& after);

} // namespace velmora::server
