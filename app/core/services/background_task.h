#pragma once

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>

namespace velmora {

// Runs a task without waiting for it. Whatever it throws is written to the debug log with the
// tag and never reaches the event loop.
inline void runInBackground(QCoro::Task<void> task, QString tag) {
    [](QCoro::Task<void> inner, QString logTag) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            debugLog(logTag, QStringLiteral("Background work failed: ") + currentErrorMessage());
        }
    }(std::move(task), std::move(tag));
}

} // namespace velmora
