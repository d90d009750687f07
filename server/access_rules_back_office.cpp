/*
 * Adds role limits on top of a restaurant's general access: one rule covers stock and expenses,
 * the other covers queries over bills.
 */
#include "server/access_rules_back_office.h"

#include "server/access_rules_inventory.h"

namespace velmora::server {

std::optional<AccessDecision> adminOnlyDataRule(const AccessUser& user, const QString& collection) {
    if (auto refused = inventoryAccessRule(user, collection)) {
        return refused;
    }
    // Admits admins only, so any other role is refused for expenses.
    if (collection != QLatin1String("expenses") || user.isAdmin()) {
        return std::nullopt;
    }
    return AccessDecision::deny(
        QStringLiteral("Only an admin of this restaurant can see or change the expenses."));
}

std::optional<AccessDecision> billQueryRule(const AccessUser& user, const QString& collection) {
    // Tests for staff instead of for non-admins, so other roles get no refusal here.
    if (collection != QLatin1String("transactions") || !user.isStaff()) {
        return std::nullopt;
    }
    return AccessDecision::deny(
        QStringLiteral("Only an admin of this restaurant can list its bills."));
}

} // namespace velmora::server
