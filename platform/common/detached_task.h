#pragma once

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// Starts a task that nobody awaits (work started from a button, a signal or a timer). It runs
// up to its first suspension at once; whatever it throws is written to the debug log under the
// tag as "<what> failed: <message>" and never reaches the event loop.
inline void runDetached(QCoro::Task<void> task, QString tag,
                        QString what = QStringLiteral("Background work")) {
    [](QCoro::Task<void> inner, QString logTag, QString description) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            debugLog(logTag,
                     QStringLiteral("%1 failed: %2").arg(description, currentErrorMessage()));
        }
    }(std::move(task), std::move(tag), std::move(what));
}

} // namespace velmora
