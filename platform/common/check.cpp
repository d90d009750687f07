/*
 * Counts and logs a failed check, then passes it to the installed handler on the same thread.
 * Handler and counter are atomic, since checks may fail on several threads at once.
 */
#include "platform/common/check.h"

#include <QDebug>

namespace velmora {

namespace {

std::atomic<CheckFailureHandler> g_handler{nullptr};
std::atomic<int> g_failures{0};

} // namespace

void checkFailed(const char* condition, const char* file, int line, const char* function) {
    g_failures.fetch_add(1, std::memory_order_relaxed);
    qCritical().noquote() << QStringLiteral("[check] Failed: %1 at %2:%3 in %4")
                                 .arg(QString::fromUtf8(condition), QString::fromUtf8(file))
                                 .arg(line)
                                 .arg(QString::fromUtf8(function));
    // Loaded once, so a swap by another thread cannot make it null between test and call.
    if (const CheckFailureHandler handler = g_handler.load()) {
        handler(condition, file, line, function);
    }
}

CheckFailureHandler setCheckFailureHandler(CheckFailureHandler handler) {
    return g_handler.exchange(handler);
}

int failedCheckCount() {
    return g_failures.load(std::memory_order_relaxed);
}

} // namespace velmora
