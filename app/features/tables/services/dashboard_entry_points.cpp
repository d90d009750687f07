/*
 * Holds one process-wide slot for each action the dashboard hands to another feature. Every
 * accessor returns a reference to its own static function object, so assigning through it
 * registers the action for all later callers. A slot starts empty, and calling an empty
 * std::function throws std::bad_function_call, so registration must come first.
 */
#include "app/features/tables/services/dashboard_entry_points.h"

namespace velmora {

// The static is built on first use, so it exists even when registration runs early in start-up.
std::function<QCoro::Task<void>(QString, QString)>& DashboardEntryPoints::recordCompletedBy() {
    static std::function<QCoro::Task<void>(QString, QString)> record;
    return record;
}

std::function<void(OrderingScreenRequest)>& DashboardEntryPoints::openOrderingScreen() {
    static std::function<void(OrderingScreenRequest)> open;
    return open;
}

std::function<QCoro::Task<void>(DashboardBillingRequest)>& DashboardEntryPoints::runBillingFlow() {
    static std::function<QCoro::Task<void>(DashboardBillingRequest)> run;
    return run;
}

DashboardEntryPoints::ServeZomatoOrder& DashboardEntryPoints::serveZomatoOrder() {
    static ServeZomatoOrder serve;
    return serve;
}

std::function<void(QString, QString)>& DashboardEntryPoints::reverseBilling() {
    static std::function<void(QString, QString)> reverse;
    return reverse;
}

std::function<void()>& DashboardEntryPoints::openAddZomatoOrder() {
    static std::function<void()> open;
    return open;
}

DashboardEntryPoints::ImportPastedScreenshot& DashboardEntryPoints::importPastedScreenshot() {
    static ImportPastedScreenshot import;
    return import;
}

} // namespace velmora
