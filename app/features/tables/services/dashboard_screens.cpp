/*
 * Fills each slot with the function the running app uses, so callers get a complete set and can
 * replace single entries afterwards.
 */
#include "app/features/tables/services/dashboard_screens.h"

#include "app/features/zomato/bindings/zomato_screens.h"

namespace velmora {

DashboardScreens DashboardScreens::standard() {
    DashboardScreens screens;
    screens.openOrdering = openOrderingScreen;
    screens.runBilling = runDashboardBilling;
    screens.reverseBilling = openReverseBilling;
    // The namespace is needed because the member of the same name hides the free function here.
    screens.serveBilledOrder = velmora::serveBilledOrder;
    screens.serveZomatoOrder = zomato_screens::serveOrder;
    screens.openAddZomatoOrder = zomato_screens::openAddOrder;
    screens.importPastedScreenshot = zomato_screens::importPastedScreenshot;
    return screens;
}

} // namespace velmora
