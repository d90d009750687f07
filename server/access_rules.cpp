/*
 * Decides what a user may read, listen to, query and write, from the path, the user's account and
 * the restaurants' status. Each decision classifies the path into an area and applies that area's
 * rules, with inactive or unsuitable accounts refused up front except where a user reads their own
 * account. Queries are judged twice: query accepts or refuses the whole, and mayReturn tests a
 * single document found by it. The code holds no state of its own, so a decision is only as
 * current as the context it is given.
 */
#include "server/access_rules.h"

#include "app/records/user_record.h"
#include "server/access_rules_activity_logs.h"
#include "server/access_rules_back_office.h"
#include "server/access_rules_bills.h"
#include "server/access_rules_menu_stock.h"

#include <QSet>

namespace velmora::server {

using docstore::Map;
using docstore::Op;
using docstore::QuerySpec;
using docstore::ResourcePath;
using docstore::Value;

namespace {

const QString kNotSetUp =
    QStringLiteral("Your account is not set up. Contact Super Admin or Restaurant Admin.");
const QString kDeactivated =
    QStringLiteral("Your account has been deactivated. Contact your restaurant admin.");
const QString kRoleNotAuthorized =
    QStringLiteral("Your account role is not authorized for this app.");
const QString kRestaurantDeactivated =
    QStringLiteral("This restaurant has been deactivated. Please contact Super Admin.");
const QString kNotAssigned = QStringLiteral("You are not assigned to this restaurant.");

// The top-level collections of the older single-restaurant layout.
const QSet<QString>& legacyCollections() {
    // Built on the first call and shared afterwards. A top-level name that is neither here nor
    // users or restaurants is classified as none, so a new legacy collection stays out of reach
    // until it is added.
    static const QSet<QString> names = {
        QStringLiteral("tables"),          QStringLiteral("menus"),
        QStringLiteral("activity_logs"),   QStringLiteral("settings"),
        QStringLiteral("transactions"),    QStringLiteral("bill_counters"),
        QStringLiteral("daily_stats"),     QStringLiteral("stats"),
        QStringLiteral("expenses"),        QStringLiteral("bill_customer_contacts"),
        QStringLiteral("inventory_items"), QStringLiteral("inventory_movements"),
    };
    return names;
}

const QSet<QString>& sessionFields() {
    // The fields a user may write on their own account whatever their role. The same set is used
    // the other way round for edits of other accounts, where touching one of them leads to a
    // refusal.
    static const QSet<QString> names = {QStringLiteral("activeSessionId"),
                                        QStringLiteral("activeSessionUpdatedAt")};
    return names;
}

// Fields of a restaurant document that its admins maintain (taxes, staff edit limit, the
// media service's configuration).
const QSet<QString>& restaurantSettingsFields() {
    static const QSet<QString> names = {
        QStringLiteral("cgstPercentage"),
        QStringLiteral("sgstPercentage"),
        QStringLiteral("staffEditDeleteLimitMinutes"),
        QStringLiteral("imagekitPublicKey"),
        QStringLiteral("imagekitPrivateKey"), // only ever removed (writeRestaurantDocument)
        QStringLiteral("imagekitUrlEndpoint"),
        QStringLiteral("updatedAt"),
    };
    return names;
}

const QString kMediaSettingsAdminsOnly =
    QStringLiteral("Only an admin of this restaurant can see or change the ImageKit settings.");
const QString kPrivateKeyNotInRestaurant = QStringLiteral(
    "The ImageKit private key is kept in the ImageKit settings, not in the restaurant document.");

// The media service's settings document (with its private key) of a restaurant:
// restaurants/{rid}/settings/imagekit, or settings/imagekit of the older layout.
bool isMediaSettingsDocument(const ResourcePath& path) {
    const QStringList& s = path.segments();
    // Both lengths are exact, so restaurants/r1/settings/imagekit and settings/imagekit match,
    // while a path further below them does not. A path of the settings collection itself does not
    // match either; for queries mayReturn makes this test on each document.
    const bool scoped =
        s.size() == 4 && s[0] == QLatin1String("restaurants") && s[2] == QLatin1String("settings");
    const bool legacy = s.size() == 2 && s[0] == QLatin1String("settings");
    return (scoped || legacy) && s.last() == QLatin1String("imagekit");
}

// Fields an admin may not change on a staff account.
const QSet<QString>& staffProtectedFields() {
    static const QSet<QString> names = {
        QStringLiteral("role"), QStringLiteral("restaurantId"), QStringLiteral("restaurantRoles"),
        QStringLiteral("activeSessionId"), QStringLiteral("activeSessionUpdatedAt")};
    return names;
}

const QSet<QString>& rightFields() {
    // The narrow set for accounts whose other fields the admin may not touch. updatedAt belongs to
    // it so that a change of the right can carry its time stamp.
    static const QSet<QString> names = {QStringLiteral("allowMarkAsDelivered"),
                                        QStringLiteral("updatedAt")};
    return names;
}

QString denied(const QString& what, const ResourcePath& path) {
    return QStringLiteral("Missing or insufficient permissions to %1 \"%2\".")
        .arg(what, path.toString());
}

// The kinds of place a path can name. Decisions switch on it, and none ends in the default branch,
// which refuses.
enum class Area {
    none,
    usersCollection,
    userDocument,
    restaurantsCollection,
    restaurantDocument,
    restaurantData,
    legacyData,
};

struct Place {
    Area area = Area::none;
    QString id;  // the user id or the restaurant id
    QString sub; // the collection below the restaurant, or the legacy collection
};

// Looks at the leading segments only. For example restaurants/r1/bills/b7 gives restaurantData
// with id r1 and sub bills, and anything deeper below bills gives the same, so rules for a
// collection cover what is nested in it. users/u1 is an account, but a path below it is none.
Place classify(const ResourcePath& path) {
    const QStringList& s = path.segments();
    if (s.isEmpty()) {
        return {};
    }
    if (s[0] == QLatin1String("users")) {
        if (s.size() == 1) {
            return {Area::usersCollection, {}, {}};
        }
        if (s.size() == 2) {
            return {Area::userDocument, s[1], {}};
        }
        return {};
    }
    if (s[0] == QLatin1String("restaurants")) {
        if (s.size() == 1) {
            return {Area::restaurantsCollection, {}, {}};
        }
        if (s.size() == 2) {
            return {Area::restaurantDocument, s[1], {}};
        }
        // At least three segments are left here, so s[2] exists.
        return {Area::restaurantData, s[1], s[2]};
    }
    if (legacyCollections().contains(s[0])) {
        // The id stays empty because the path of a legacy collection names no restaurant.
        return {Area::legacyData, {}, s[0]};
    }
    return {};
}

QString textField(const Map& fields, const char* name) {
    // Trimmed, so a value made of blanks counts as empty in the callers' tests.
    return fields.value(QString::fromLatin1(name)).toString().trimmed();
}

// Returns the refusal, or nullopt when the user may go on to the rules of the area. The order
// picks the message: a user without a document is told that the account is not set up, before
// activity or role are looked at.
std::optional<AccessDecision> requireActiveUser(const AccessUser& user) {
    if (!user.hasDocument) {
        return AccessDecision::deny(kNotSetUp);
    }
    if (!user.active) {
        return AccessDecision::deny(kDeactivated);
    }
    if (!user.isSuperAdmin() && !user.isRestaurantUser()) {
        return AccessDecision::deny(kRoleNotAuthorized);
    }
    return std::nullopt;
}

bool legacyEntitled(const AccessUser& user) {
    // Activity is tested here as well, because mayReturn calls this without going through
    // requireActiveUser. Having no restaurant at all is enough, as is being assigned to the legacy
    // one; a user assigned only to r1 has no access to the old layout.
    return user.isRestaurantUser() && user.active &&
           (user.assignedRestaurantIds.isEmpty() ||
            user.isAssigned(QString::fromLatin1(AccessRules::kLegacyRestaurantId)));
}

// The restaurant document `restaurants/default` holds the settings (tax rates, staff edit limit)
// of the older single-restaurant layout: its users reach it as their own restaurant's.
bool ownsRestaurantDocument(const AccessUser& user, const QString& restaurantId) {
    // A restaurant user without any assignment thus owns restaurants/default but not
    // restaurants/r1.
    return user.isAssigned(restaurantId) ||
           (restaurantId == QLatin1String(AccessRules::kLegacyRestaurantId) &&
            legacyEntitled(user));
}

// An admin of the older single-restaurant layout: assigned to no restaurant at all.
bool singleLayoutAdmin(const AccessUser& user) {
    return user.isAdmin() && user.active && user.assignedRestaurantIds.isEmpty();
}

// An admin or staff account of the older single-restaurant layout (no restaurant assigned):
// the accounts whose rights that layout's admins manage.
bool singleLayoutAccount(const Map& fields) {
    // The empty uid does no harm, since only the role and the assigned restaurants are taken from
    // the record.
    const records::UserRecord record = records::UserRecord::decode(QString(), fields);
    return (record.role == QLatin1String("Admin") || record.role == QLatin1String("Staff")) &&
           record.assignedRestaurantIds().isEmpty();
}

// Another account's users document, as the user may read it one by one or find it in a query.
bool userDocumentReadable(const AccessUser& user, const Map& fields) {
    if (user.isSuperAdmin()) {
        return true;
    }
    // Only the restaurantId field counts in this step; restaurantRoles is not looked at. An
    // account with an empty one can be found by a super admin or, if it belongs to the
    // single-restaurant layout, by that layout's admins.
    const QString home = textField(fields, "restaurantId");
    if (!home.isEmpty() && user.isAssigned(home)) {
        return true;
    }
    return singleLayoutAdmin(user) && singleLayoutAccount(fields);
}

// Reading or writing below restaurants/{rid}.
AccessDecision restaurantDataAccess(const AccessContext& context, const QString& restaurantId,
                                    const ResourcePath& path, const QString& what) {
    // Three gates in a fixed order: role, assignment, then the restaurant's status. A user who is
    // not assigned hears just that and does not learn whether the restaurant is deactivated. The
    // path and the verb serve only to word the first refusal.
    const AccessUser& user = context.user;
    if (!user.isRestaurantUser()) {
        return AccessDecision::deny(denied(what, path));
    }
    // The single-restaurant layout's users reach restaurants/default as their own restaurant (the
    // session looks there first to tell which layout the store has).
    if (!ownsRestaurantDocument(user, restaurantId)) {
        return AccessDecision::deny(kNotAssigned);
    }
    if (context.isRestaurantDeactivated(restaurantId)) {
        return AccessDecision::deny(kRestaurantDeactivated);
    }
    return AccessDecision::allow();
}

AccessDecision legacyAccess(const AccessContext& context, const ResourcePath& path,
                            const QString& what) {
    if (!legacyEntitled(context.user)) {
        return AccessDecision::deny(denied(what, path));
    }
    return AccessDecision::allow();
}

// The value of an equality filter on a top-level field, when the query has one.
QStringList equalityValues(const QuerySpec& query, const char* field) {
    QStringList values;
    for (const docstore::Filter& f : query.filters) {
        // Only an equality on the plain field with a text value counts. A range, a nested field of
        // the same name or a document id filter adds nothing, so a query that relies on those is
        // treated as not limited to a restaurant.
        if (f.op == Op::equal && !f.field.isDocumentId() && f.field.segments().size() == 1 &&
            f.field.segments().first() == QLatin1String(field) && f.value.isString()) {
            values.append(f.value.toString());
        }
    }
    return values;
}

// The query names an assigned restaurant, open for the user, by a `restaurantId` equality.
bool constrainedToOwnRestaurant(const AccessContext& context, const QuerySpec& query,
                                bool allowLegacyKey) {
    for (const QString& id : equalityValues(query, "restaurantId")) {
        // One permitted value is enough. A deactivated restaurant does not count, even for users
        // assigned to it.
        if (context.user.isAssigned(id) && !context.isRestaurantDeactivated(id)) {
            return true;
        }
        // The legacy keys are accepted just for queries across all collections of a name; the
        // query of user accounts passes false.
        if (allowLegacyKey && legacyEntitled(context.user) &&
            (id == QLatin1String(AccessRules::kLegacyMenuKey) ||
             id == QLatin1String(AccessRules::kLegacyRestaurantId))) {
            return true;
        }
    }
    return false;
}

// Compares top-level fields, with a missing document taken as empty: a creation reports every
// field of the new document, a deletion every field of the old one. From {a: 1, b: 2} to {b: 3, c:
// 4} the result is a, b and c. A difference inside a nested map reports the whole field that holds
// it.
QSet<QString> changedFields(const std::optional<Map>& before, const std::optional<Map>& after) {
    QSet<QString> changed;
    const Map empty;
    const Map& a = before ? *before : empty;
    const Map& b = after ? *after : empty;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        auto other = b.constFind(it.key());
        if (other == b.cend() || !(other.value() == it.value())) {
            changed.insert(it.key());
        }
    }
    // The first loop found removed and altered fields; this one adds those that are new.
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (!a.contains(it.key())) {
            changed.insert(it.key());
        }
    }
    return changed;
}

// True for an empty set, so a write that changes nothing passes the tests built on it.
bool subsetOf(const QSet<QString>& fields, const QSet<QString>& allowed) {
    for (const QString& f : fields) {
        if (!allowed.contains(f)) {
            return false;
        }
    }
    return true;
}

bool intersects(const QSet<QString>& fields, const QSet<QString>& other) {
    for (const QString& f : fields) {
        if (other.contains(f)) {
            return true;
        }
    }
    return false;
}

bool hasRoles(const Map& fields) {
    const Value roles = fields.value(QStringLiteral("restaurantRoles"));
    // An empty map means no roles. Any other value that is not null counts as having roles, so a
    // malformed field cannot pass for an absent one.
    return roles.isMap() ? !roles.toMap().isEmpty() : !roles.isNull();
}

AccessDecision writeUserDocument(const AccessContext& context, const ResourcePath& path,
                                 const QString& uid, const std::optional<Map>& before,
                                 const std::optional<Map>& after) {
    const AccessUser& user = context.user;
    const QSet<QString> changed = changedFields(before, after);
    if (!after) {
        return AccessDecision::deny(
            QStringLiteral("Accounts are deactivated, never deleted (\"%1\").")
                .arg(path.toString()));
    }
    // Everyone keeps their own device session.
    if (uid == user.uid && before && subsetOf(changed, sessionFields())) {
        return AccessDecision::allow();
    }
    const bool ownRestaurant = [&] {
        // The home is taken from the stored document, not from the new one. An admin of r1 who
        // writes restaurantId r1 into an account of r9 therefore gains nothing: the account still
        // counts as belonging to r9.
        const QString home = before ? textField(*before, "restaurantId") : QString();
        return !home.isEmpty() && user.isAssigned(home) && !context.isRestaurantDeactivated(home);
    }();
    const QString beforeRole =
        before ? before->value(QStringLiteral("role")).toString() : QString();
    const QString afterRole = after->value(QStringLiteral("role")).toString();

    if (user.isAdmin()) {
        if (!before) {
            const QString home = textField(*after, "restaurantId");
            // On creation every field present is a changed one, so a new account that already
            // carries a session field is refused. Roles are refused too, since they could tie the
            // account to other restaurants than the one tested here.
            if (afterRole == QLatin1String("Staff") && user.isAssigned(home) &&
                !context.isRestaurantDeactivated(home) && !hasRoles(*after) &&
                !intersects(changed, sessionFields())) {
                return AccessDecision::allow();
            }
            return AccessDecision::deny(
                QStringLiteral("An admin can only create staff accounts of their own restaurant."));
        }
        // role is one of the protected fields, so the account stays Staff and stays in its
        // restaurant. Fields outside that set may change freely.
        if (beforeRole == QLatin1String("Staff") && ownRestaurant &&
            !intersects(changed, staffProtectedFields())) {
            return AccessDecision::allow();
        }
        // What failed above may still pass as a change of rights, which also covers fellow admins
        // and the accounts of the single-restaurant layout. Changing allowMarkAsDelivered and
        // updatedAt passes; adding any third field to the same write does not.
        if ((beforeRole == QLatin1String("Staff") || beforeRole == QLatin1String("Admin")) &&
            (ownRestaurant || (singleLayoutAdmin(user) && singleLayoutAccount(*before))) &&
            subsetOf(changed, rightFields())) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(denied(QStringLiteral("change"), path));
    }
    if (user.isSuperAdmin()) {
        if (!before && afterRole == QLatin1String("Admin")) {
            return AccessDecision::allow();
        }
        // The role must be Admin before and after, so a super admin can neither demote an admin
        // nor turn a staff account into one.
        if (before && beforeRole == QLatin1String("Admin") && afterRole == QLatin1String("Admin") &&
            !intersects(changed, sessionFields())) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(
            QStringLiteral("A super admin manages admin accounts only (\"%1\").")
                .arg(path.toString()));
    }
    // Reached by active users who are neither admin nor super admin, for other accounts and for
    // fields of their own outside the session.
    return AccessDecision::deny(denied(QStringLiteral("change"), path));
}

AccessDecision writeRestaurantDocument(const AccessContext& context, const ResourcePath& path,
                                       const QString& restaurantId,
                                       const std::optional<Map>& before,
                                       const std::optional<Map>& after) {
    const AccessUser& user = context.user;
    if (!after) {
        return AccessDecision::deny(
            QStringLiteral("Restaurants are deactivated, never deleted (\"%1\").")
                .arg(path.toString()));
    }
    const Value privateKey = after->value(QStringLiteral("imagekitPrivateKey"));
    // The key may stay as it is or be removed, but not be added or replaced. The test stands
    // before the role branches, so it binds super admins too.
    if (!privateKey.isNull() &&
        (!before || !(before->value(QStringLiteral("imagekitPrivateKey")) == privateKey))) {
        return AccessDecision::deny(kPrivateKeyNotInRestaurant);
    }
    if (user.isSuperAdmin()) {
        return AccessDecision::allow();
    }
    // The legacy layout may have no restaurant document yet: its admins create it with settings
    // fields only. Every other restaurant document is created by a super admin.
    const bool legacyDocument = restaurantId == QLatin1String(AccessRules::kLegacyRestaurantId) &&
                                !user.isAssigned(restaurantId);
    if (user.isAdmin() && (before || legacyDocument) &&
        ownsRestaurantDocument(user, restaurantId)) {
        if (context.isRestaurantDeactivated(restaurantId)) {
            return AccessDecision::deny(kRestaurantDeactivated);
        }
        // When the legacy document is being created, every field of it counts as changed, so it
        // can hold settings fields and nothing else.
        if (subsetOf(changedFields(before, after), restaurantSettingsFields())) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(
            QStringLiteral("Only a super admin can change a restaurant's profile or status."));
    }
    // The outcome equals the general refusal below; staff of this restaurant just get a message
    // that names the reason.
    if (user.isStaff() && ownsRestaurantDocument(user, restaurantId)) {
        return AccessDecision::deny(
            QStringLiteral("Only an admin can change the restaurant's settings."));
    }
    return AccessDecision::deny(denied(QStringLiteral("change"), path));
}

} // namespace

AccessUser AccessUser::fromDocument(const QString& uid, const std::optional<Map>& fields) {
    AccessUser user;
    user.uid = uid;
    if (!fields) {
        // Without a document only the uid is filled in, and the other members keep their defaults.
        return user;
    }
    const records::UserRecord record = records::UserRecord::decode(uid, *fields);
    user.hasDocument = true;
    user.role = record.role;
    user.restaurantId = record.restaurantId;
    user.assignedRestaurantIds = record.assignedRestaurantIds();
    user.active = record.active;
    return user;
}

bool AccessContext::isRestaurantDeactivated(const QString& restaurantId) const {
    auto it = restaurants.constFind(restaurantId);
    // A restaurant that the context does not hold, or that has no document, counts as not
    // deactivated. The caller must therefore have loaded the restaurants it wants tested. A
    // document without a status counts as open too.
    if (it == restaurants.cend() || !it.value()) {
        return false;
    }
    return it.value()->value(QStringLiteral("status")).toString() == QLatin1String("deactivated");
}

QStringList AccessRules::restaurantsInvolved(const AccessUser& user, const ResourcePath& path) {
    // Starts from the user's own restaurants and adds the one the path names, without a duplicate:
    // with r1 assigned, restaurants/r2/bills/b1 gives r1 and r2. Paths of accounts and of the
    // legacy layout add nothing.
    QStringList ids = user.assignedRestaurantIds;
    const Place place = classify(path);
    if ((place.area == Area::restaurantDocument || place.area == Area::restaurantData) &&
        !ids.contains(place.id)) {
        ids.append(place.id);
    }
    return ids;
}

QStringList AccessRules::restaurantsInvolved(const AccessUser& user, const QuerySpec& query) {
    // A query over all descendants has no single collection path, so its parent stands in. The
    // root as parent adds no restaurant.
    return restaurantsInvolved(user, query.allDescendants ? query.parent : query.collectionPath());
}

AccessDecision AccessRules::readDocument(const AccessContext& context, const ResourcePath& path,
                                         const std::optional<Map>& current) {
    const AccessUser& user = context.user;
    const Place place = classify(path);
    // Comes before the check for an active user, so people can read their own account even when it
    // is deactivated or not set up.
    if (place.area == Area::userDocument && place.id == user.uid) {
        return AccessDecision::allow();
    }
    if (auto refused = requireActiveUser(user)) {
        return *refused;
    }
    const QString what = QStringLiteral("read");
    switch (place.area) {
    case Area::userDocument:
        // Without a current document there are no fields to test, and the read is allowed.
        if (!current || userDocumentReadable(user, *current)) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(denied(what, path));
    case Area::restaurantDocument:
        // The status is deliberately no condition here: users of a deactivated restaurant can
        // still read its document, while the data below it is closed to them.
        if (user.isSuperAdmin() || ownsRestaurantDocument(user, place.id)) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(kNotAssigned);
    case Area::restaurantData:
    case Area::legacyData: {
        const AccessDecision decision = place.area == Area::restaurantData
                                            ? restaurantDataAccess(context, place.id, path, what)
                                            : legacyAccess(context, path, what);
        // This and the next rule only narrow a decision that is already positive; a refusal from
        // the area keeps its own message.
        if (decision.allowed && isMediaSettingsDocument(path) && !user.isAdmin()) {
            return AccessDecision::deny(kMediaSettingsAdminsOnly);
        }
        if (decision.allowed) {
            if (auto refused = adminOnlyDataRule(user, place.sub)) {
                return *refused;
            }
        }
        return decision;
    }
    default:
        return AccessDecision::deny(denied(what, path));
    }
}

AccessDecision AccessRules::listenDocument(const AccessContext& context, const ResourcePath& path,
                                           const std::optional<Map>& current) {
    const AccessUser& user = context.user;
    const Place place = classify(path);
    // Stricter than a single read: listening to one's own account is open to a user without a
    // document, who can so wait for it to appear. Once it exists the account must be active, so a
    // deactivated user may read it but not listen to it.
    if (place.area == Area::userDocument && place.id == user.uid && !user.hasDocument) {
        return AccessDecision::allow();
    }
    if (auto refused = requireActiveUser(user)) {
        return *refused;
    }
    return readDocument(context, path, current);
}

AccessDecision AccessRules::query(const AccessContext& context, const QuerySpec& query, bool live) {
    const AccessUser& user = context.user;
    if (auto refused = requireActiveUser(user)) {
        return *refused;
    }
    const QString what = QStringLiteral("query");
    // Such a query can span many parents, so the rules for a collection go by its name here and
    // not by a classified path.
    if (query.allDescendants) {
        if (auto refused = adminOnlyDataRule(user, query.collectionId)) {
            return *refused;
        }
        if (auto refused = billQueryRule(user, query.collectionId)) {
            return *refused;
        }
        // From the root only the filter ties the query to a restaurant, so it is required, and
        // there is no exception for super admins. A restaurantId filter on r1 passes for a user
        // assigned to r1, provided it is open.
        if (query.parent.isRoot()) {
            if (user.isRestaurantUser() && constrainedToOwnRestaurant(context, query, true)) {
                return AccessDecision::allow();
            }
            return AccessDecision::deny(
                QStringLiteral("A query over every \"%1\" collection must be limited to your "
                               "restaurant with a restaurantId filter.")
                    .arg(query.collectionId));
        }
        // Below a parent document the parent decides: under restaurants/r1 the access rules of r1
        // apply, and a parent such as users/u1 is refused.
        const Place place = classify(query.parent);
        if (place.area == Area::restaurantDocument || place.area == Area::restaurantData) {
            return restaurantDataAccess(context, place.id, query.parent, what);
        }
        if (place.area == Area::legacyData) {
            return legacyAccess(context, query.parent, what);
        }
        return AccessDecision::deny(denied(what, query.parent));
    }
    const ResourcePath collection = query.collectionPath();
    const Place place = classify(collection);
    // The same two rules as for the query over descendants. Accounts and restaurant documents have
    // no sub collection for them to test.
    if (place.area == Area::restaurantData || place.area == Area::legacyData) {
        if (auto refused = adminOnlyDataRule(user, place.sub)) {
            return *refused;
        }
        if (auto refused = billQueryRule(user, place.sub)) {
            return *refused;
        }
    }
    switch (place.area) {
    case Area::usersCollection:
        // The single-restaurant layout's accounts carry no restaurant to filter on: its admins
        // query the collection, and only those accounts are returned (mayReturn).
        if (user.isSuperAdmin() || constrainedToOwnRestaurant(context, query, false) ||
            singleLayoutAdmin(user)) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(QStringLiteral(
            "A query of user accounts must be limited to your restaurant with a restaurantId "
            "filter."));
    case Area::restaurantsCollection:
        // Listing restaurants is for super admins alone; other users read theirs one by one
        // through readDocument.
        if (user.isSuperAdmin()) {
            return AccessDecision::allow();
        }
        return AccessDecision::deny(denied(what, collection));
    case Area::restaurantData:
        return restaurantDataAccess(context, place.id, collection, what);
    case Area::legacyData:
        // Tested directly and not through legacyAccess, because a user outside the old layout gets
        // one of two answers, depending on whether the query is live.
        if (legacyEntitled(user)) {
            return AccessDecision::allow();
        }
        // Nothing of this user can be there: a one-shot query finds nothing.
        return live ? AccessDecision::deny(denied(what, collection)) : AccessDecision::empty();
    default:
        return AccessDecision::deny(denied(what, collection));
    }
}

// The second half of a query's check, made on a document it found. It is needed because query
// looks at filters and roles, not at where each match lies, and it gives no message, only whether
// the document may be handed out.
bool AccessRules::mayReturn(const AccessContext& context, const ResourcePath& path,
                            const Map& fields) {
    const Place place = classify(path);
    switch (place.area) {
    case Area::userDocument:
        return place.id == context.user.uid || userDocumentReadable(context.user, fields);
    case Area::restaurantDocument:
        // Decided for the query as a whole (its filters or the user's role).
        return true;
    case Area::restaurantData:
        // Each match is tested by its own path. A document below restaurants/r2 whose restaurantId
        // field says r1 can match a filter on r1, yet it is withheld from a user assigned to r1
        // only.
        return restaurantDataAccess(context, place.id, path, QString()).allowed &&
               (!isMediaSettingsDocument(path) || context.user.isAdmin()) &&
               !adminOnlyDataRule(context.user, place.sub);
    case Area::legacyData:
        return legacyEntitled(context.user) &&
               (!isMediaSettingsDocument(path) || context.user.isAdmin()) &&
               !adminOnlyDataRule(context.user, place.sub);
    default:
        return false;
    }
}

// before is empty for a creation and after is empty for a deletion; the rules tell the kinds of
// write apart by that. Accounts and restaurant documents have functions of their own, while data
// below a restaurant passes the area's gate first and then the rules for its collection.
AccessDecision AccessRules::write(const AccessContext& context, const ResourcePath& path,
                                  const std::optional<Map>& before,
                                  const std::optional<Map>& after) {
    const AccessUser& user = context.user;
    if (auto refused = requireActiveUser(user)) {
        return *refused;
    }
    const QString what = QStringLiteral("write");
    const Place place = classify(path);
    switch (place.area) {
    case Area::userDocument:
        return writeUserDocument(context, path, place.id, before, after);
    case Area::restaurantDocument:
        return writeRestaurantDocument(context, path, place.id, before, after);
    case Area::restaurantData: {
        AccessDecision decision = restaurantDataAccess(context, place.id, path, what);
        // Covers every document below settings, not only the one of the media service, which has
        // its own test for reading.
        if (decision.allowed && place.sub == QLatin1String("settings") && !user.isAdmin()) {
            return AccessDecision::deny(
                QStringLiteral("Only an admin can change the restaurant's settings."));
        }
        if (decision.allowed) {
            // The rules run in turn and the first refusal wins. They can only take away from what
            // the gate above allowed, and a collection that none of them objects to stays writable
            // for the restaurant's users.
            if (auto refused = adminOnlyDataRule(user, place.sub)) {
                return *refused;
            }
            if (auto refused = billStoreWriteRule(user, place.sub, path, before, after)) {
                return *refused;
            }
            if (auto refused = activityLogWriteRule(user, place.sub, before, after)) {
                return *refused;
            }
            if (auto refused = menuStockWriteRule(user, place.sub, path, before, after)) {
                return *refused;
            }
        }
        return decision;
    }
    case Area::legacyData: {
        // Differs from the branch above only in its gate. The two chains of rules are the same, so
        // a rule added to one belongs in the other as well, or the layouts drift apart.
        AccessDecision decision = legacyAccess(context, path, what);
        if (decision.allowed && place.sub == QLatin1String("settings") && !user.isAdmin()) {
            return AccessDecision::deny(
                QStringLiteral("Only an admin can change the restaurant's settings."));
        }
        if (decision.allowed) {
            if (auto refused = adminOnlyDataRule(user, place.sub)) {
                return *refused;
            }
            if (auto refused = billStoreWriteRule(user, place.sub, path, before, after)) {
                return *refused;
            }
            if (auto refused = activityLogWriteRule(user, place.sub, before, after)) {
                return *refused;
            }
            if (auto refused = menuStockWriteRule(user, place.sub, path, before, after)) {
                return *refused;
            }
        }
        return decision;
    }
    default:
        return AccessDecision::deny(denied(what, path));
    }
}

AccessDecision AccessRules::restaurantProfileImageRequest(const AccessContext& context,
                                                          const QString& restaurantId,
                                                          bool restaurantExists) {
    if (auto refused = requireActiveUser(context.user)) {
        return *refused;
    }
    // The role is tested before the restaurant, so other users get the same answer whether or not
    // it exists.
    if (!context.user.isSuperAdmin()) {
        return AccessDecision::deny(
            QStringLiteral("Only a super admin can change a restaurant's logo or QR code."));
    }
    // An id must be one path segment, hence no slash and not empty. A malformed id, one over 200
    // characters and an unknown restaurant all share one message.
    if (restaurantId.isEmpty() || restaurantId.contains(QLatin1Char('/')) ||
        restaurantId.size() > 200 || !restaurantExists) {
        return AccessDecision::deny(QStringLiteral("The restaurant does not exist."));
    }
    return AccessDecision::allow();
}

AccessDecision AccessRules::mediaRequest(const AccessContext& context,
                                         const QString& restaurantId) {
    if (auto refused = requireActiveUser(context.user)) {
        return *refused;
    }
    // Must come before the id is joined to a path below: a/b would otherwise become
    // restaurants/a/b, which names something else than a restaurant.
    if (restaurantId.isEmpty() || restaurantId.contains(QLatin1Char('/')) ||
        restaurantId.size() > 200) {
        return AccessDecision::deny(kNotAssigned);
    }
    if (restaurantId == QLatin1String(kLegacyRestaurantId) && legacyEntitled(context.user)) {
        return AccessDecision::allow();
    }
    // The path and the last text only complete the refusal, which then speaks of permissions to
    // use the media service of "restaurants/r1".
    return restaurantDataAccess(context, restaurantId,
                                ResourcePath::parse(QStringLiteral("restaurants/") + restaurantId),
                                QStringLiteral("use the media service of"));
}

} // namespace velmora::server
