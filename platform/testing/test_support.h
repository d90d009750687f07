#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace velmora::testing {

// Runs a task to completion on the current (GUI) thread's event loop and returns its value.
// Exceptions thrown inside the task reach the caller. (QCoro::waitFor alone would keep the
// exception inside its helper coroutine and never leave its event loop.)
template <typename T>
T runTask(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void runTask(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    if (error) {
        std::rethrow_exception(error);
    }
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
