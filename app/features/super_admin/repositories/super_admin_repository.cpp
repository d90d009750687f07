/*
 * Reads and writes restaurants and their admin accounts for the super admin. The watch methods
 * turn store snapshots into typed lists, and plain updates handle a restaurant's own fields. An
 * admin's restaurants are held in the user document, as the restaurantRoles map plus a home id in
 * restaurantId, while the restaurant notes one adminEmail. Creating, assigning and removing an
 * admin therefore touch both documents in one transaction. Assigning and removing judge the stored
 * user, not the copy the screen held, and finish their reads before the first write. Refusals are
 * thrown as AppError with a message meant for the user.
 */
#include "app/features/super_admin/repositories/super_admin_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/secondary_auth_service.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"

#include <algorithm>
#include <memory>

namespace velmora {

using docstore::DocumentReference;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Map;
using docstore::Transaction;
using docstore::Value;

namespace {

// Upper limit for each of the three transactions here. A body may run more than once when
// documents change meanwhile, so it must do nothing but read and write through its Transaction.
constexpr int kTransactionAttempts = 5;
const QString kAdmin = QStringLiteral("Admin");

// Inside the transaction bodies each call comes before the first write, so a refusal leaves the
// user and the restaurant as they were.
[[noreturn]] void fail(const char* message) {
    throw AppError(QString::fromUtf8(message));
}

// Absent and blank become the same empty text, so callers need only one check.
QString trimmedOrEmpty(const std::optional<QString>& value) {
    return value ? value->trimmed() : QString();
}

// The trimmed value, or a field deletion when it is blank.
Value textOrDelete(const std::optional<QString>& value) {
    const QString text = trimmedOrEmpty(value);
    // A deletion marker fits an update of an existing document. createRestaurant adds a new one
    // and therefore leaves blank fields out instead.
    return text.isEmpty() ? FieldValue::deleteField() : Value(text);
}

// Turns the ordered list of pairs into a map keyed by restaurant id, the same shape
// createRestaurantAdmin stores for a new account.
Map rolesValue(const RestaurantRoles& roles) {
    Map map;
    for (const auto& [id, role] : roles) {
        map.insert(id, Value(role));
    }
    return map;
}

bool containsKey(const RestaurantRoles& roles, const QString& id) {
    return std::any_of(roles.cbegin(), roles.cend(),
                       [&](const auto& entry) { return entry.first == id; });
}

// The stored `email` as text, else the e-mail of the profile the screen held, trimmed.
QString storedEmail(const Map& data, const UserProfile& admin) {
    const Value stored = data.value(QStringLiteral("email"));
    // Only a missing or non-text field falls back to the profile; a stored empty text stays empty,
    // and then no adminEmail is noted or matched.
    return (stored.isString() ? stored.toString() : admin.email).trimmed();
}

// A missing, non-text or blank value gives an empty id, which callers take as an account without a
// home restaurant.
QString storedHomeId(const Map& data) {
    const Value stored = data.value(QStringLiteral("restaurantId"));
    return stored.isString() ? stored.toString().trimmed() : QString();
}

// Not trimmed: callers compare the role with kAdmin exactly, including its case, and an unusable
// value gives an empty role that fails that check.
QString storedRole(const Map& data) {
    const Value stored = data.value(QStringLiteral("role"));
    return stored.isString() ? stored.toString() : QString();
}

// Notes the e-mail as the restaurant's `adminEmail` when it has none (an existing one is never
// replaced), within the transaction that read the restaurant.
void rememberAdminEmailIfEmpty(Transaction& transaction, const DocumentReference& restaurant,
                               const DocumentSnapshot& snapshot, const QString& email) {
    // The restaurant may be gone. Updating a missing document would fail the transaction and lose
    // the user's change with it, so the note is skipped.
    if (email.isEmpty() || !snapshot.exists()) {
        return;
    }
    const Value stored = snapshot.data().value(QStringLiteral("adminEmail"));
    // A blank or non-text value counts as no e-mail and is overwritten.
    if (stored.isString() && !stored.toString().trimmed().isEmpty()) {
        return;
    }
    transaction.update(restaurant, {{QStringLiteral("adminEmail"), Value(email)},
                                    {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
}

bool adminComesFirst(const UserProfile& a, const UserProfile& b) {
    if (a.createdAt && b.createdAt) {
        return *a.createdAt > *b.createdAt;
    }
    // The e-mail stands in for a missing name, and lower case keeps "ana" and "Ana" together.
    const QString left = a.name.value_or(a.email).toLower();
    const QString right = b.name.value_or(b.email).toLower();
    return left < right;
}

} // namespace

// Gives a new list in which restaurantId has the Admin role. An account may have its home only in
// restaurantId and not in its roles, so the home is added first and the stored map then names it
// too. With no roles, home A and new restaurant B, the result is A and B, both Admin.
RestaurantRoles rolesWithRestaurant(const RestaurantRoles& roles, const QString& homeId,
                                    const QString& restaurantId) {
    RestaurantRoles result = roles;
    if (!homeId.isEmpty() && !containsKey(result, homeId)) {
        result.append({homeId, kAdmin});
    }
    // An existing entry is changed in place, so the id is not listed twice and the order stays.
    for (auto& entry : result) {
        if (entry.first == restaurantId) {
            entry.second = kAdmin;
            return result;
        }
    }
    result.append({restaurantId, kAdmin});
    return result;
}

// The counterpart for removal; an empty result means that no restaurant is left. With no roles and
// home A, removing B leaves A, and removing A leaves nothing.
RestaurantRoles rolesWithoutRestaurant(const RestaurantRoles& roles, const QString& homeId,
                                       const QString& restaurantId) {
    RestaurantRoles result = roles;
    // The home has to be added before the removal. Added afterwards, it would bring back the very
    // restaurant that was just taken away when that is the home.
    if (!homeId.isEmpty() && !containsKey(result, homeId)) {
        result.append({homeId, kAdmin});
    }
    result.erase(std::remove_if(result.begin(), result.end(),
                                [&](const auto& entry) { return entry.first == restaurantId; }),
                 result.end());
    return result;
}

ui::Subscription
SuperAdminRepository::watchRestaurants(std::function<void(const QList<Restaurant>&)> onData,
                                       std::function<void(const QString&)> onError) {
    const auto query = FirestorePaths::restaurants().orderBy(QStringLiteral("createdAt"),
                                                             docstore::Direction::descending);
    // The closure returned below shares ownership of the registration, so it can still be removed
    // after this method has returned.
    auto registration = std::make_shared<docstore::ListenerRegistration>(query.snapshots(
        [onData](const docstore::QuerySnapshot& snapshot) {
            QList<Restaurant> restaurants;
            for (const DocumentSnapshot& doc : snapshot.docs()) {
                // One unreadable document is logged and left out, so that it does not cost the
                // screen the whole list.
                try {
                    restaurants.append(Restaurant::fromFirestore(doc.data(), doc.id()));
                } catch (const std::exception& error) {
                    debugLog(QStringLiteral("SuperAdminRepository"),
                             QStringLiteral("Skipped restaurant %1: %2")
                                 .arg(doc.id(), errorMessage(error)));
                }
            }
            onData(restaurants);
        },
        [onError](const docstore::StoreError& error) {
            // The error callback may be empty, and calling an empty std::function would throw.
            // onData is called unchecked and has to be set.
            if (onError) {
                onError(errorMessage(error, ExceptionPrefix::firstOccurrence));
            }
        }));
    return ui::Subscription([registration] { registration->remove(); });
}

ui::Subscription
SuperAdminRepository::watchRestaurantAdmins(std::function<void(const QList<UserProfile>&)> onData,
                                            std::function<void(const QString&)> onError) {
    // Filters by role only, so deactivated admins are delivered too, with active set to false.
    const auto query =
        FirestorePaths::users().where(QStringLiteral("role"), docstore::Op::equal, Value(kAdmin));
    auto registration = std::make_shared<docstore::ListenerRegistration>(query.snapshots(
        [onData](const docstore::QuerySnapshot& snapshot) {
            QList<UserProfile> admins;
            for (const DocumentSnapshot& doc : snapshot.docs()) {
                admins.append(UserProfile::fromFirestore(doc.data(), doc.id()));
            }
            // Sorted here and not in the query, because the order falls back to name or e-mail
            // when a creation date is missing. The stable sort keeps the store's order for equal
            // entries.
            std::stable_sort(admins.begin(), admins.end(), adminComesFirst);
            onData(admins);
        },
        [onError](const docstore::StoreError& error) {
            if (onError) {
                onError(errorMessage(error, ExceptionPrefix::firstOccurrence));
            }
        }));
    return ui::Subscription([registration] { registration->remove(); });
}

// The texts are taken by value because the coroutine keeps its parameters across suspension;
// references could outlive the caller's strings. Name and first number are stored even when blank,
// so checking them is up to the caller.
QCoro::Task<QString> SuperAdminRepository::createRestaurant(QString address, QString mobile1,
                                                            std::optional<QString> mobile2,
                                                            std::optional<QString> mobile3,
                                                            QString name) {
    Map data{{QStringLiteral("name"), Value(name.trimmed())},
             {QStringLiteral("mobile1"), Value(mobile1.trimmed())},
             {QStringLiteral("status"), Value(restaurantStatusName(RestaurantStatus::active))},
             {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
             {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
    // Optional fields are left out when blank, which matches what an update leaves behind after
    // deleting them.
    if (!address.trimmed().isEmpty()) {
        data.insert(QStringLiteral("address"), Value(address.trimmed()));
    }
    if (!trimmedOrEmpty(mobile2).isEmpty()) {
        data.insert(QStringLiteral("mobile2"), Value(trimmedOrEmpty(mobile2)));
    }
    if (!trimmedOrEmpty(mobile3).isEmpty()) {
        data.insert(QStringLiteral("mobile3"), Value(trimmedOrEmpty(mobile3)));
    }
    QCoro::Task<DocumentReference> adding = FirestorePaths::restaurants().add(data);
    const DocumentReference created = co_await std::move(adding);
    // The id is chosen by the store, and the caller needs it for whatever refers to the
    // restaurant, such as createRestaurantAdmin or the image URLs in updateRestaurantProfile.
    co_return created.id();
}

// Replaces the whole editable profile, not just changed fields: an absent or blank address, extra
// number or image URL deletes the stored one. To keep a logo, the caller must pass its current URL
// again. Status, adminEmail and createdAt are not touched.
QCoro::Task<void> SuperAdminRepository::updateRestaurantProfile(
    QString address, std::optional<QString> logoUrl, QString mobile1,
    std::optional<QString> mobile2, std::optional<QString> mobile3, QString name,
    std::optional<QString> qrCodeUrl, QString restaurantId) {
    const Map fields{{QStringLiteral("name"), Value(name.trimmed())},
                     {QStringLiteral("address"), textOrDelete(address)},
                     {QStringLiteral("mobile1"), Value(mobile1.trimmed())},
                     {QStringLiteral("mobile2"), textOrDelete(mobile2)},
                     {QStringLiteral("mobile3"), textOrDelete(mobile3)},
                     {QStringLiteral("logoUrl"), textOrDelete(logoUrl)},
                     {QStringLiteral("qrCodeUrl"), textOrDelete(qrCodeUrl)},
                     {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
    QCoro::Task<void> update = FirestorePaths::restaurant(restaurantId).update(fields);
    co_await std::move(update);
}

// Changes only the restaurant's document. The active flags of its admins stay as they are, so
// activating it again needs no repair of their accounts.
QCoro::Task<void> SuperAdminRepository::setRestaurantStatus(QString restaurantId,
                                                            RestaurantStatus status) {
    QCoro::Task<void> update =
        FirestorePaths::restaurant(restaurantId)
            .update({{QStringLiteral("status"), Value(restaurantStatusName(status))},
                     {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
    co_await std::move(update);
}

QCoro::Task<std::optional<UserProfile>> SuperAdminRepository::findUserByEmail(QString email) {
    const QString typed = email.trimmed();
    const QString key = typed.toLower();
    if (key.isEmpty()) {
        co_return std::nullopt;
    }
    QStringList candidates{typed};
    if (key != typed) {
        candidates.append(key);
    }
    for (const QString& candidate : candidates) {
        QCoro::Task<docstore::QuerySnapshot> reading =
            FirestorePaths::users()
                .where(QStringLiteral("email"), docstore::Op::equal, Value(candidate))
                .limit(5)
                .get();
        const docstore::QuerySnapshot snapshot = co_await std::move(reading);
        for (const DocumentSnapshot& doc : snapshot.docs()) {
            UserProfile profile = UserProfile::fromFirestore(doc.data(), doc.id());
            // Compares once more without regard to case or outer spaces, so only a profile that
            // really carries this address is returned.
            if (profile.email.trimmed().toLower() == key) {
                co_return profile;
            }
        }
    }
    co_return std::nullopt;
}

// Creates a login together with its user document. An address that already has a user document is
// refused first, with a message that depends on its role; then SecondaryAuthService creates the
// login and calls writeProfile with the new uid.
QCoro::Task<void> SuperAdminRepository::createRestaurantAdmin(QString email, QString name,
                                                              QString password,
                                                              QString restaurantId) {
    QCoro::Task<std::optional<UserProfile>> finding = findUserByEmail(email);
    const std::optional<UserProfile> existing = co_await std::move(finding);
    if (existing) {
        if (existing->role == kAdmin) {
            fail("This email already has an admin login. Choose Assign Existing Admin so they "
                 "keep the same password.");
        }
        throw AppError(
            QStringLiteral("This email is already used by a %1 account.").arg(existing->role));
    }
    const QString trimmedEmail = email.trimmed();
    const QString trimmedName = name.trimmed();
    // The user document and the restaurant's adminEmail in one transaction; when it fails the
    // new login is deleted again.
    const auto writeProfile = [trimmedEmail, trimmedName,
                               restaurantId](QString uid) -> QCoro::Task<void> {
        const DocumentReference user = FirestorePaths::user(uid);
        const DocumentReference restaurant = FirestorePaths::restaurant(restaurantId);
        // Capturing by reference works because the transaction is awaited before this frame ends;
        // the same holds for the bodies in the two methods below.
        const std::function<QCoro::Task<bool>(Transaction&)> body =
            [&](Transaction& transaction) -> QCoro::Task<bool> {
            // Read before the set, since store transactions of this kind expect their reads to
            // come before their writes. The snapshot then decides whether adminEmail is still
            // free.
            const DocumentSnapshot restaurantDoc = co_await transaction.get(restaurant);
            // Home and roles name the same restaurant from the start, so the later role changes
            // find both in agreement.
            transaction.set(user, {{QStringLiteral("name"), Value(trimmedName)},
                                   {QStringLiteral("email"), Value(trimmedEmail)},
                                   {QStringLiteral("role"), Value(kAdmin)},
                                   {QStringLiteral("restaurantId"), Value(restaurantId)},
                                   {QStringLiteral("restaurantRoles"),
                                    Value(Map{{restaurantId, Value(kAdmin)}})},
                                   {QStringLiteral("active"), Value(true)},
                                   {QStringLiteral("allowMarkAsDelivered"), Value(false)},
                                   {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}});
            rememberAdminEmailIfEmpty(transaction, restaurant, restaurantDoc, trimmedEmail);
            co_return true;
        };
        // Runs on the store the user reference belongs to, so the transaction and its documents
        // cannot end up on different stores.
        QCoro::Task<bool> committed =
            docstore::Firestore(user.store()).runTransaction<bool>(body, kTransactionAttempts);
        co_await std::move(committed);
    };
    try {
        QCoro::Task<QString> created =
            SecondaryAuthService::createUserWithProfile(trimmedEmail, password, writeProfile);
        co_await std::move(created);
    } catch (const AppError& error) {
        // The lookup above sees user documents only, so a login that has none shows up here. The
        // case is recognised by the message text, in either of two wordings; other errors pass on
        // unchanged.
        const QString text = error.message().toLower();
        if (text.contains(QLatin1String("already in use")) ||
            text.contains(QLatin1String("email-already-in-use"))) {
            fail("This email is already registered. Assign that admin from the restaurant admins "
                 "list so they keep the same login.");
        }
        throw;
    }
}

// Adds a restaurant to an existing admin without touching the login. The user must exist, have the
// Admin role, not be deactivated and not manage this restaurant already; otherwise an AppError
// explains the refusal.
QCoro::Task<void> SuperAdminRepository::assignAdminToRestaurant(UserProfile admin,
                                                                QString restaurantId) {
    if (admin.uid.isEmpty()) {
        fail("Admin account id is missing.");
    }
    const QString targetId = restaurantId.trimmed();
    if (targetId.isEmpty()) {
        fail("Restaurant is missing.");
    }
    const DocumentReference user = FirestorePaths::user(admin.uid);
    const DocumentReference restaurant = FirestorePaths::restaurant(targetId);
    const std::function<QCoro::Task<bool>(Transaction&)> body =
        [&](Transaction& transaction) -> QCoro::Task<bool> {
        const DocumentSnapshot userDoc = co_await transaction.get(user);
        if (!userDoc.exists()) {
            fail("Admin account not found.");
        }
        const Map data = userDoc.data();
        if (storedRole(data) != kAdmin) {
            fail("Only restaurant Admin accounts can be assigned.");
        }
        // Only an explicit false blocks the assignment. An account without the field, or with a
        // value that is not a boolean, counts as active.
        const Value active = data.value(QStringLiteral("active"));
        if (active.isBool() && !active.toBool()) {
            fail("This admin account is deactivated.");
        }
        // Built from the document just read, because the admin passed in may be out of date and
        // its roles would overwrite newer ones.
        const UserProfile stored = UserProfile::fromFirestore(data, admin.uid);
        if (stored.managesRestaurant(targetId)) {
            fail("This admin is already assigned to this restaurant.");
        }
        // Fetched before the user is updated, although it is needed only for adminEmail, to keep
        // reads ahead of writes.
        const DocumentSnapshot restaurantDoc = co_await transaction.get(restaurant);
        const QString homeId = storedHomeId(data);
        Map change{
            {QStringLiteral("restaurantRoles"),
             Value(rolesValue(rolesWithRestaurant(stored.restaurantRoles, homeId, targetId)))},
            {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
        // Only an account without a home gets one. An admin with home A who is given B keeps
        // restaurantId A and has both in restaurantRoles.
        if (homeId.isEmpty()) {
            change.insert(QStringLiteral("restaurantId"), Value(targetId));
        }
        transaction.update(user, change);
        rememberAdminEmailIfEmpty(transaction, restaurant, restaurantDoc, storedEmail(data, admin));
        co_return true;
    };
    QCoro::Task<bool> committed =
        docstore::Firestore(user.store()).runTransaction<bool>(body, kTransactionAttempts);
    co_await std::move(committed);
}

// Takes one restaurant away from an admin. No document or login is deleted: with other restaurants
// left, the account carries on with those, and after the last one it is marked inactive.
QCoro::Task<void> SuperAdminRepository::deleteRestaurantAdmin(UserProfile admin,
                                                              QString restaurantId) {
    if (admin.uid.isEmpty()) {
        fail("Admin account id is missing.");
    }
    const DocumentReference user = FirestorePaths::user(admin.uid);
    const DocumentReference restaurant = FirestorePaths::restaurant(restaurantId);
    const std::function<QCoro::Task<bool>(Transaction&)> body =
        [&](Transaction& transaction) -> QCoro::Task<bool> {
        const DocumentSnapshot userDoc = co_await transaction.get(user);
        if (!userDoc.exists()) {
            fail("Admin account not found.");
        }
        const Map data = userDoc.data();
        if (storedRole(data) != kAdmin) {
            fail("Only restaurant Admin accounts can be deleted here.");
        }
        const UserProfile stored = UserProfile::fromFirestore(data, admin.uid);
        // Also guards the branch below: without it, an admin picked for the wrong restaurant could
        // have unrelated roles rewritten.
        if (!stored.managesRestaurant(restaurantId)) {
            fail("This admin does not belong to the selected restaurant.");
        }
        const Value active = data.value(QStringLiteral("active"));
        if (active.isBool() && !active.toBool()) {
            fail("This admin account is already deactivated.");
        }
        const DocumentSnapshot restaurantDoc = co_await transaction.get(restaurant);
        const QString homeId = storedHomeId(data);
        // Decides between the two updates below. Roles A and B minus A leave B and an active
        // account; A alone minus A leaves nothing.
        const RestaurantRoles remaining =
            rolesWithoutRestaurant(stored.restaurantRoles, homeId, restaurantId);
        if (remaining.isEmpty()) {
            // restaurantId stays: the account remains linked to its home as an inactive admin.
            transaction.update(
                user, {{QStringLiteral("restaurantRoles"), Value(Map{})},
                       {QStringLiteral("active"), Value(false)},
                       {QStringLiteral("deactivatedAt"), FieldValue::serverTimestamp()},
                       {QStringLiteral("deactivatedByRole"), Value(QStringLiteral("SuperAdmin"))},
                       {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
        } else {
            Map change{{QStringLiteral("restaurantRoles"), Value(rolesValue(remaining))},
                       {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
            // The home must not point at a restaurant the admin no longer manages, so it moves to
            // the first one left. With home A and roles A, B, C, removing A makes B the home,
            // while removing C leaves A in place.
            if (homeId == restaurantId) {
                change.insert(QStringLiteral("restaurantId"), Value(remaining.first().first));
            }
            transaction.update(user, change);
        }
        // A missing restaurant document does not stop the removal; the user's change is still
        // committed.
        if (restaurantDoc.exists()) {
            const Value adminEmail = restaurantDoc.data().value(QStringLiteral("adminEmail"));
            const QString noted =
                adminEmail.isString() ? adminEmail.toString().trimmed() : QString();
            // The note is cleared only when it names this admin, ignoring case, so another admin's
            // address stays. Once it is cleared, the next admin assigned or created here is noted
            // by rememberAdminEmailIfEmpty.
            if (!noted.isEmpty() &&
                noted.compare(storedEmail(data, admin), Qt::CaseInsensitive) == 0) {
                transaction.update(restaurant,
                                   {{QStringLiteral("adminEmail"), FieldValue::deleteField()},
                                    {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
            }
        }
        // The result carries no information, as there is no path that returns false; failure is
        // reported by exception.
        co_return true;
    };
    QCoro::Task<bool> committed =
        docstore::Firestore(user.store()).runTransaction<bool>(body, kTransactionAttempts);
    co_await std::move(committed);
}

} // namespace velmora
