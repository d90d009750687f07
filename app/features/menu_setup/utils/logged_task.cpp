/*
 * Wraps one task in a coroutine that turns any std::exception thrown by it into a log line;
 * exceptions of other types still propagate.
 */
#include "app/features/menu_setup/utils/logged_task.h"

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <exception>

namespace velmora {

QCoro::Task<void> runLogged(QCoro::Task<void> task, QString tag, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        debugLog(tag,
                 QStringLiteral("%1 failed: %2").arg(QLatin1String(what), errorMessage(error)));
    }
}

} // namespace velmora
