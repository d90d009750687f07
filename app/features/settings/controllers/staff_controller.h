#pragma once

#include "app/core/models/staff_member.h"
#include "app/features/settings/repositories/staff_repository.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// The staff operations as the screens call them: failures come back as the message to show
// (the first "Exception: " removed). Registered lazily and re-created after release.
// Threading: GUI thread only.
class StaffController : public ui::Service {
public:
    explicit StaffController(StaffRepository& repository);

    ui::Observable<bool> isBusy{false};

    // None once stored, else the message.
    [[nodiscard]] QCoro::Task<std::optional<QString>> setAllowMarkAsDelivered(bool value,
                                                                              StaffMember member);

    [[nodiscard]] ui::Subscription
    watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                         std::function<void(const QString&)> onError);

private:
    StaffRepository& m_repository;
};

} // namespace velmora
