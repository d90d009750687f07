/*
 * Manages the accounts of a restaurant's users: creates staff, deactivates them, sends reset mail,
 * sets one right and keeps live lists. The restaurant comes from the session in the service
 * registry, and operations on an existing account compare its stored document with that restaurant
 * before they act. Deactivation only marks the document, so the lists filter such accounts out
 * with each snapshot. Refusals are thrown as AppError, while the watches report failures of the
 * query through onError.
 */
#include "app/features/settings/repositories/staff_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/services/secondary_auth_service.h"
#include "app/records/user_record.h"
#include "platform/auth/auth_error.h"
#include "platform/auth/auth_service.h"
#include "platform/common/app_error.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/service_registry.h"

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

// Only a stored boolean false counts as inactive. A document without the field, or with a value of
// another type, is treated as active.
bool storedInactive(const docstore::Map& data) {
    const docstore::Value active = data.value(QStringLiteral("active"));
    return active.isBool() && !active.toBool();
}

// Empty when no session is registered or the session has no profile; deleteStaff then leaves
// deactivatedBy out.
std::optional<QString> signedInUid() {
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session) {
        return std::nullopt;
    }
    const auto& profile = session->profile.value();
    if (!profile) {
        return std::nullopt;
    }
    return profile->uid;
}

// The older single-restaurant layout with no restaurant assigned: its accounts carry no
// restaurant either, so they are the layout's users.
bool singleRestaurantLayout() {
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    // The legacy flag alone does not decide: once a restaurant is selected or the profile has one,
    // the ordinary restaurant checks apply.
    return session && session->useLegacyPaths && !StaffRepository::restaurantInScope();
}

// Looks at the whole list of assigned restaurants, so a single assignment puts an account outside
// the single-restaurant layout.
bool withoutRestaurant(const docstore::Map& data) {
    return records::UserRecord::decode(QString(), data).assignedRestaurantIds().isEmpty();
}

// Callers run this before their first store access, so nothing has been read or written when it
// throws.
QString requireRestaurant() {
    const auto restaurantId = StaffRepository::restaurantInScope();
    if (!restaurantId) {
        throw AppError(QString::fromLatin1(StaffRepository::kNoRestaurant));
    }
    return *restaurantId;
}

// The staff document of `uid` when it belongs to the restaurant; else the reason.
QCoro::Task<docstore::Map> readStaffOf(QString uid, QString restaurantId, QString notOurs) {
    const auto ref = FirestorePaths::user(uid);
    const auto snapshot = co_await ref.get();
    if (!snapshot.exists()) {
        throw AppError(QStringLiteral("Staff account not found."));
    }
    docstore::Map data = snapshot.data();
    // Both tests are needed: the role alone would accept staff of other restaurants, and the
    // restaurant alone would accept its admins. The caller supplies the wording for its own
    // operation.
    if (data.value(QStringLiteral("role")).toString() != QLatin1String("Staff") ||
        data.value(QStringLiteral("restaurantId")).toString() != restaurantId) {
        throw AppError(notOurs);
    }
    co_return data;
}

using MemberFilter = std::function<bool(const docstore::Map& data)>;
using MemberOrder = std::function<bool(const StaffMember&, const StaffMember&)>;

// Serves both lists. Each snapshot rebuilds the list from nothing: documents are filtered on their
// raw data, the rest are decoded and sorted, and the result replaces what the caller had. An
// account that is deactivated therefore drops out with the next snapshot.
ui::Subscription watchMembers(const docstore::Query& query, MemberFilter accept, MemberOrder order,
                              std::function<void(const QList<StaffMember>&)> onData,
                              std::function<void(const QString&)> onError) {
    auto registration = std::make_shared<docstore::ListenerRegistration>(query.snapshots(
        [onData, accept, order](const docstore::QuerySnapshot& snapshot) {
            QList<StaffMember> members;
            for (const auto& doc : snapshot.docs()) {
                const docstore::Map data = doc.data();
                // A condition on active in the query would also drop documents that lack the
                // field, and those count as active here.
                if (storedInactive(data) || !accept(data)) {
                    continue;
                }
                members.append(StaffMember::fromFirestore(data, doc.id()));
            }
            // Being stable, the sort leaves members that compare equal, such as "Ravi" and "ravi",
            // in the order of the snapshot.
            std::stable_sort(members.begin(), members.end(), order);
            onData(members);
        },
        [onError](const docstore::StoreError& error) {
            if (onError) {
                onError(errorMessage(error, ExceptionPrefix::firstOccurrence));
            }
        }));
    return ui::Subscription([registration] { registration->remove(); });
}

// Ignores case, so "anita" comes before "Bala"; a plain comparison would put the capital first.
bool byLowerName(const StaffMember& a, const StaffMember& b) {
    return a.name.toLower() < b.name.toLower();
}

bool adminOrStaff(const docstore::Map& data) {
    const QString role = data.value(QStringLiteral("role")).toString();
    return role == QLatin1String("Admin") || role == QLatin1String("Staff");
}

} // namespace

// The selected restaurant wins over the profile's, and an empty string counts as none in either
// place. With B selected and A in the profile the result is B; with "" selected it is A.
std::optional<QString> StaffRepository::restaurantInScope() {
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session) {
        return std::nullopt;
    }
    if (session->selectedRestaurantId && !session->selectedRestaurantId->isEmpty()) {
        return session->selectedRestaurantId;
    }
    const auto& profile = session->profile.value();
    if (profile && profile->restaurantId && !profile->restaurantId->isEmpty()) {
        return profile->restaurantId;
    }
    return std::nullopt;
}

QCoro::Task<void> StaffRepository::setAllowMarkAsDelivered(bool value, QString uid) {
    // Layout and restaurant are settled before the first await, so a switch of restaurant during
    // the read does not change what the account is compared with.
    const bool singleLayout = singleRestaurantLayout();
    const QString restaurantId = singleLayout ? QString() : requireRestaurant();
    const auto ref = FirestorePaths::user(uid);
    const auto snapshot = co_await ref.get();
    if (!snapshot.exists()) {
        throw AppError(QStringLiteral("User account not found."));
    }
    const docstore::Map data = snapshot.data();
    // The two layouts test membership in opposite ways. With restaurant A in scope the stored id
    // must be "A"; in the single-restaurant layout an account assigned to A is refused because it
    // must have no assignment.
    if (singleLayout ? !withoutRestaurant(data)
                     : data.value(QStringLiteral("restaurantId")).toString() != restaurantId) {
        throw AppError(QStringLiteral("You can only manage users in your restaurant."));
    }
    const QString role = data.value(QStringLiteral("role")).toString();
    if (role != QLatin1String("Admin") && role != QLatin1String("Staff")) {
        throw AppError(QStringLiteral("Only Admin and Staff permissions can be changed."));
    }
    if (storedInactive(data)) {
        throw AppError(QStringLiteral("This account is deactivated."));
    }
    const docstore::Map change{
        {QStringLiteral("allowMarkAsDelivered"), value},
        {QStringLiteral("updatedAt"), docstore::FieldValue::serverTimestamp()}};
    // Without the merge, set would replace the whole document with these two fields.
    const auto merge = docstore::SetOptions::merge();
    auto write = ref.set(change, merge);
    co_await std::move(write);
    // Reached only after the write has succeeded, so the local profile does not run ahead of a
    // refused change. The session is looked up anew because time has passed in the awaits.
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        const auto& profile = session->profile.value();
        if (profile && profile->uid == uid) {
            session->profile.set(profile->copyWith(value));
        }
    }
}

QCoro::Task<void> StaffRepository::createStaff(QString email, QString name, QString password) {
    const QString restaurantId = requireRestaurant();
    // Written with a plain set, so this map is the entire users document.
    const docstore::Map data{
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("email"), email.trimmed()},
        {QStringLiteral("role"), QStringLiteral("Staff")},
        {QStringLiteral("restaurantId"), restaurantId},
        {QStringLiteral("active"), true},
        {QStringLiteral("allowMarkAsDelivered"), false},
        {QStringLiteral("createdAt"), docstore::FieldValue::serverTimestamp()}};
    // The login and its users document come together: a document that cannot be written takes
    // the new login away again, so the e-mail can be used on the next attempt.
    QCoro::Task<QString> created = SecondaryAuthService::createUserWithProfile(
        email, password, [data](QString uid) -> QCoro::Task<void> {
            // The document is filed under the uid of the new login, so it can only be written from
            // this callback, once that login exists.
            auto write = FirestorePaths::user(uid).set(data);
            co_await std::move(write);
        });
    co_await std::move(created);
}

// The member is taken by value because its id is used again after the await, when the caller's
// object may be gone.
QCoro::Task<void> StaffRepository::deleteStaff(StaffMember member) {
    const QString restaurantId = requireRestaurant();
    const auto adminUid = signedInUid();
    if (adminUid && *adminUid == member.id) {
        throw AppError(QStringLiteral("You cannot remove your own account here."));
    }
    auto read = readStaffOf(member.id, restaurantId,
                            QStringLiteral("You can only delete staff in your restaurant."));
    // Awaited for its checks alone: a refusal throws here and the update below is not reached.
    co_await std::move(read);
    docstore::Map change{
        {QStringLiteral("active"), false},
        {QStringLiteral("deactivatedAt"), docstore::FieldValue::serverTimestamp()}};
    if (adminUid) {
        change.insert(QStringLiteral("deactivatedBy"), *adminUid);
    }
    // Unlike a merging set, update fails on a missing document, so one removed since the read is
    // not recreated with only these fields.
    auto write = FirestorePaths::user(member.id).update(change);
    co_await std::move(write);
}

QCoro::Task<void> StaffRepository::sendPasswordResetEmail(StaffMember member) {
    const QString restaurantId = requireRestaurant();
    auto read = readStaffOf(member.id, restaurantId,
                            QStringLiteral("You can only manage staff in your restaurant."));
    const docstore::Map data = co_await std::move(read);
    if (storedInactive(data)) {
        throw AppError(QStringLiteral("This staff account is deactivated."));
    }
    // The address comes from the document just read, not from the member passed in, whose copy may
    // be out of date.
    const QString email = data.value(QStringLiteral("email")).toString().trimmed();
    if (email.isEmpty()) {
        throw AppError(QStringLiteral("Staff email is missing."));
    }
    try {
        auto send = auth::Auth::instance().sendPasswordResetEmail(email);
        co_await std::move(send);
    } catch (const auth::AuthError& error) {
        // Gives callers the same error type as the refusals above, and falls back to the code when
        // the accounts service sends no text.
        throw AppError(error.message().isEmpty()
                           ? QStringLiteral("Failed to send reset email (%1).").arg(error.code())
                           : error.message());
    }
}

ui::Subscription StaffRepository::watchStaff(std::function<void(const QList<StaffMember>&)> onData,
                                             std::function<void(const QString&)> onError) {
    const auto restaurantId = restaurantInScope();
    if (!restaurantId) {
        // The empty list is delivered before this call returns, so the callback must be ready by
        // then. No listener is opened.
        onData({});
        return {};
    }
    const auto query =
        FirestorePaths::users()
            .where(QStringLiteral("restaurantId"), docstore::Op::equal, *restaurantId)
            .where(QStringLiteral("role"), docstore::Op::equal, QStringLiteral("Staff"));
    // The query already restricts restaurant and role, so the filter accepts everything and
    // watchMembers only drops inactive accounts.
    return watchMembers(
        query, [](const docstore::Map&) { return true; }, byLowerName, std::move(onData),
        std::move(onError));
}

ui::Subscription
StaffRepository::watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                                      std::function<void(const QString&)> onError) {
    const auto restaurantId = restaurantInScope();
    const bool singleLayout = !restaurantId && singleRestaurantLayout();
    // Past this return, a false singleLayout means that restaurantId has a value, which the query
    // below relies on when it dereferences it.
    if (!restaurantId && !singleLayout) {
        onData({});
        return {};
    }
    // The single-restaurant layout's accounts have no restaurantId to query by: the whole
    // collection is asked for, and the server returns only that layout's accounts.
    const auto query = singleLayout
                           ? docstore::Query(FirestorePaths::users())
                           : FirestorePaths::users().where(QStringLiteral("restaurantId"),
                                                           docstore::Op::equal, *restaurantId);
    return watchMembers(
        query,
        [singleLayout](const docstore::Map& data) {
            // The restaurant query does not restrict the role, so it is tested here. In the
            // single-restaurant layout the query has no conditions, so the missing assignment is
            // tested too.
            return adminOrStaff(data) && (!singleLayout || withoutRestaurant(data));
        },
        [](const StaffMember& a, const StaffMember& b) {
            // Role decides before name, so an Admin "Zara" comes before a Staff "Anita". The
            // filter lets only these two roles through, which makes testing one side for "Admin"
            // enough.
            if (a.role != b.role) {
                return a.role == QLatin1String("Admin");
            }
            return byLowerName(a, b);
        },
        std::move(onData), std::move(onError));
}

} // namespace velmora
