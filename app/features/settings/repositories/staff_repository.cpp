#include "app/features/settings/repositories/staff_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_session.h"
#include "platform/common/app_error.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/service_registry.h"

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

bool storedInactive(const docstore::Map& data) {
    const docstore::Value active = data.value(QStringLiteral("active"));
    return active.isBool() && !active.toBool();
}

} // namespace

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
    const auto restaurantId = restaurantInScope();
    if (!restaurantId) {
        throw AppError(QString::fromLatin1(kNoRestaurant));
    }
    const auto ref = FirestorePaths::user(uid);
    const auto snapshot = co_await ref.get();
    if (!snapshot.exists()) {
        throw AppError(QStringLiteral("User account not found."));
    }
    const docstore::Map data = snapshot.data();
    if (data.value(QStringLiteral("restaurantId")).toString() != *restaurantId) {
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
    const auto merge = docstore::SetOptions::merge();
    auto write = ref.set(change, merge);
    co_await std::move(write);
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        const auto& profile = session->profile.value();
        if (profile && profile->uid == uid) {
            session->profile.set(profile->copyWith(value));
        }
    }
}

ui::Subscription
StaffRepository::watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                                      std::function<void(const QString&)> onError) {
    const auto restaurantId = restaurantInScope();
    if (!restaurantId) {
        onData({});
        return {};
    }
    const auto query = FirestorePaths::users().where(QStringLiteral("restaurantId"),
                                                     docstore::Op::equal, *restaurantId);
    auto registration = std::make_shared<docstore::ListenerRegistration>(query.snapshots(
        [onData](const docstore::QuerySnapshot& snapshot) {
            QList<StaffMember> members;
            for (const auto& doc : snapshot.docs()) {
                const docstore::Map data = doc.data();
                const QString role = data.value(QStringLiteral("role")).toString();
                if (storedInactive(data) ||
                    (role != QLatin1String("Admin") && role != QLatin1String("Staff"))) {
                    continue;
                }
                members.append(StaffMember::fromFirestore(data, doc.id()));
            }
            std::stable_sort(members.begin(), members.end(),
                             [](const StaffMember& a, const StaffMember& b) {
                                 if (a.role != b.role) {
                                     return a.role == QLatin1String("Admin");
                                 }
                                 return a.name.toLower() < b.name.toLower();
                             });
            onData(members);
        },
        [onError](const docstore::StoreError& error) {
            if (onError) {
                onError(errorMessage(error, ExceptionPrefix::firstOccurrence));
            }
        }));
    return ui::Subscription([registration] { registration->remove(); });
}

} // namespace velmora
