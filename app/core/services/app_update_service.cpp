/*
 * Completes each update check at once, without asking any service.
 */
#include "app/core/services/app_update_service.h"

namespace velmora {

QCoro::Task<std::optional<QString>> AppUpdateService::checkForUpdate() {
    co_return std::nullopt;
}

} // namespace velmora
