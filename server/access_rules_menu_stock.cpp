/*
 * Judges a non-admin's write to the menu by comparing the document before and after it. The path
 * picks the set of fields that may differ, and onlyChanged checks that every other field is equal
 * on both sides. A menu write that fits neither case ends at the single denial, so a new kind of
 * menu document stays closed to staff until it gets a case of its own.
 */
#include "server/access_rules_menu_stock.h"

#include <QSet>

namespace velmora::server {

namespace {

const QSet<QString>& stockFields() {
    static const QSet<QString> names = {QStringLiteral("inStock"), QStringLiteral("stockMode"),
                                        QStringLiteral("nextStockTime"),
                                        QStringLiteral("restaurantId")};
    return names;
}

const QSet<QString>& revisionFields() {
    static const QSet<QString> names = {QStringLiteral("menuRevision"),
                                        QStringLiteral("updatedAt")};
    return names;
}

// Two passes are needed: the first finds a field outside `allowed` that was altered or removed,
// the second one that was added. With stockFields, going from price 260 to 1 fails even if inStock
// changes too.
bool onlyChanged(const docstore::Map& before, const docstore::Map& after,
                 const QSet<QString>& allowed) {
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (allowed.contains(it.key())) {
            continue;
        }
        auto other = after.constFind(it.key());
        if (other == after.cend() || !(other.value() == it.value())) {
            return false;
        }
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!allowed.contains(it.key()) && !before.contains(it.key())) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<AccessDecision> menuStockWriteRule(const AccessUser& user, const QString& collection,
                                                 const docstore::ResourcePath& path,
                                                 const std::optional<docstore::Map>& before,
                                                 const std::optional<docstore::Map>& after) {
    if (collection != QLatin1String("menus") || user.isAdmin()) {
        return std::nullopt;
    }
    // The segments from "menus" on: menus/{category} or menus/{category}/items/{item}.
    const QStringList& all = path.segments();
    // Dropping two leading segments gives both layouts the same indexes:
    // restaurants/A/menus/c1/items/i1 and menus/c1/items/i1 both leave four segments with "items"
    // at s[2].
    const QStringList s =
        all.mid(!all.isEmpty() && all.first() == QLatin1String("restaurants") ? 2 : 0);
    const bool revision = s.size() == 2 && s[1] == QLatin1String("_meta");
    const bool item = s.size() == 4 && s[2] == QLatin1String("items");
    // A missing `before` counts as an empty map, so staff may create the revision; a delete has no
    // `after` and falls through to the denial.
    if (revision && after &&
        onlyChanged(before.value_or(docstore::Map()), *after, revisionFields())) {
        return std::nullopt;
    }
    if (item && before && after && onlyChanged(*before, *after, stockFields())) {
        return std::nullopt;
    }
    return AccessDecision::deny(QStringLiteral(
        "Only an admin can change the menu; staff change only whether items are in stock."));
}

} // namespace velmora::server
