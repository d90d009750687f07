/*
 * Judges one proposed write to the audit trail from the stored state before and after it. Writes
 * to other collections pass straight through, and only a creation gets as far as the check on
 * whose name it carries.
 */
#include "server/access_rules_activity_logs.h"

namespace velmora::server {

std::optional<AccessDecision> activityLogWriteRule(const AccessUser& user,
                                                   const QString& collection,
                                                   const std::optional<docstore::Map>& before,
                                                   const std::optional<docstore::Map>& after) {
    if (collection != QLatin1String("activity_logs")) {
        return std::nullopt;
    }
    if (before || !after) {
        return AccessDecision::deny(
            QStringLiteral("Activity log entries cannot be changed or deleted."));
    }
    // The test above guarantees that after holds a document here. A missing or non-text userId is
    // refused as well as a different one.
    const docstore::Value userId = after->value(QStringLiteral("userId"));
    if (!userId.isString() || userId.toString() != user.uid) {
        return AccessDecision::deny(
            QStringLiteral("An activity log entry must carry the signed-in user's id."));
    }
    return std::nullopt;
}

} // namespace velmora::server
