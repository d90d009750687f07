#include "app/features/settings/controllers/staff_controller.h"

#include "platform/common/app_error.h"

namespace velmora {

StaffController::StaffController(StaffRepository& repository)
    : m_repository(repository) {}

QCoro::Task<std::optional<QString>> StaffController::setAllowMarkAsDelivered(bool value,
                                                                             StaffMember member) {
    try {
        auto change = m_repository.setAllowMarkAsDelivered(value, member.id);
        co_await std::move(change);
    } catch (const std::exception& error) {
        co_return errorMessage(error, ExceptionPrefix::firstOccurrence);
    }
    co_return std::nullopt;
}

ui::Subscription
StaffController::watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                                      std::function<void(const QString&)> onError) {
    return m_repository.watchRestaurantUsers(std::move(onData), std::move(onError));
}

} // namespace velmora
