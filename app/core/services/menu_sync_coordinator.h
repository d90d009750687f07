#pragma once

#include "platform/ui/app_lifecycle.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>

namespace velmora {

// Ties the menu cache to the application's life: starts its auto-sync when the shell opens,
// pauses it whenever the application is not in the foreground (a mere loss of window focus
// included), resumes it on return, stops it when the application is detached, and runs the due
// automatic re-stocks on start, on every return to the foreground and after a restaurant
// switch. Registered permanently; it observes the lifecycle from onInit() to onClose().
//
// Threading: GUI thread only.
class MenuSyncCoordinator : public ui::Service {
public:
    MenuSyncCoordinator() = default;

    void onInit() override;
    void onClose() override;

    // Runs the due re-stocks, then starts the cache's auto-sync. Called when the shell opens.
    [[nodiscard]] QCoro::Task<void> start();
    // Runs the due re-stocks of the restaurant now in scope (after the cache was rebound).
    [[nodiscard]] QCoro::Task<void> onRestaurantChanged();

    // The reaction to a new lifecycle state (called by the lifecycle observer).
    void handleLifecycleState(ui::AppLifecycleState state);

private:
    [[nodiscard]] QCoro::Task<void> processAutoRestocks();

    ui::Subscription m_lifecycleSubscription;
};

} // namespace velmora
