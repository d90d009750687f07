/*
 * Keeps the two inventory collections to admins: other collections and admins pass with nullopt,
 * and anyone else is denied. Reads and writes are not told apart, so callers get one answer for
 * both.
 */
#include "server/access_rules_inventory.h"

namespace velmora::server {

std::optional<AccessDecision> inventoryAccessRule(const AccessUser& user,
                                                  const QString& collection) {
    if (collection != QLatin1String("inventory_items") &&
        collection != QLatin1String("inventory_movements")) {
        return std::nullopt;
    }
    if (user.isAdmin()) {
        return std::nullopt;
    }
    return AccessDecision::deny(
        QStringLiteral("Only an admin of this restaurant can see or change the inventory."));
}

} // namespace velmora::server
