#include "app/features/tables/services/dashboard_entry_points.h"

namespace velmora {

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

} // namespace velmora
