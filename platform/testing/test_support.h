#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "platform/common/wait_for_task.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace velmora::testing {

// Runs a task to completion on the current (GUI) thread's event loop and returns its value.
// Exceptions thrown inside the task reach the caller.
template <typename T> T runTask(QCoro::Task<T>&& task) {
    return waitForTask(std::move(task));
}

inline void runTask(QCoro::Task<void>&& task) {
    waitForTask(std::move(task));
}

// Processes events until the predicate holds or the time limit passes. Returns the predicate.
inline bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes events for the given time.
inline void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace velmora::testing
