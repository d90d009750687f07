#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace velmora {

// Runs a task to completion on a nested event loop of the current thread and returns its
// value; an exception thrown inside the task reaches the caller. For command-line tools, tests
// and the application's start-up steps before its first screen: screens never block on a task.
// (QCoro::waitFor alone keeps the exception inside its helper coroutine and never leaves its event
// loop.)
template <typename T> T waitForTask(QCoro::Task<T>&& task) {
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

inline void waitForTask(QCoro::Task<void>&& task) {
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

} // namespace velmora
