/*
 * Translates application lifecycle changes into calls on the menu cache and the automatic
 * re-stock. The subscription made in onInit() hands new states to handleLifecycleState(), which
 * launches detached tasks on a return to the foreground and pauses or stops the cache directly
 * otherwise. start() and onRestaurantChanged() are awaited by their caller and share
 * processAutoRestocks() with that path.
 */
#include "app/core/services/menu_sync_coordinator.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"

#include <exception>

namespace velmora {

namespace {

// Failures are handled inside the cache and the re-stock; anything else is logged.
constexpr auto kTag = "MenuSyncCoordinator";

} // namespace

void MenuSyncCoordinator::onInit() {
    m_lifecycleSubscription = ui::AppLifecycle::instance().addObserver(
        [this](ui::AppLifecycleState state) { handleLifecycleState(state); });
}

void MenuSyncCoordinator::onClose() {
    // The observer holds a raw this, so it is cut off before anything else is torn down.
    m_lifecycleSubscription.cancel();
    if (ui::Registry::isCreated<MenuCacheService>()) {
        if (auto* cache = ui::Registry::tryFind<MenuCacheService>()) {
            cache->stopAutoSync();
        }
    }
}

QCoro::Task<void> MenuSyncCoordinator::processAutoRestocks() {
    if (auto* restock = ui::Registry::tryFind<AutoStockRestockService>()) {
        co_await restock->processDueAutoRestocks();
    }
}

QCoro::Task<void> MenuSyncCoordinator::start() {
    // Awaited first, so a revision raised by the re-stock is already committed when auto-sync
    // begins.
    co_await processAutoRestocks();
    if (auto* cache = ui::Registry::tryFind<MenuCacheService>()) {
        co_await cache->startAutoSync();
    }
}

QCoro::Task<void> MenuSyncCoordinator::onRestaurantChanged() {
    co_await processAutoRestocks();
}

void MenuSyncCoordinator::handleLifecycleState(ui::AppLifecycleState state) {
    // Without a cache the whole reaction is skipped, the re-stock on resumed included.
    if (!ui::Registry::isRegistered<MenuCacheService>()) {
        return;
    }
    auto* cache = ui::Registry::tryFind<MenuCacheService>();
    if (!cache) {
        return;
    }
    switch (state) {
    case ui::AppLifecycleState::resumed:
        // Neither detached task waits for the other: unlike in start(), the sync may resume before
        // the re-stock has committed.
        runDetached(processAutoRestocks(), QLatin1String(kTag));
        runDetached(cache->resumeAutoSync(), QLatin1String(kTag));
        break;
    case ui::AppLifecycleState::inactive:
    case ui::AppLifecycleState::hidden:
    case ui::AppLifecycleState::paused:
        cache->pauseAutoSync();
        break;
    case ui::AppLifecycleState::detached:
        cache->stopAutoSync();
        break;
    }
}

} // namespace velmora
