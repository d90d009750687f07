#pragma once

#include "app/core/firestore/resilient_firestore_listener.h"
#include "app/core/services/menu_cache_item.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"
#include "platform/ui/timer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

// The menu cache key of the restaurant in scope: "default_legacy" in the legacy layout,
// otherwise the session's scoped restaurant id ("default" without a session). The stock screen
// writes the same value as `restaurantId` on item documents and the automatic re-stock queries
// by it.
QString menuCacheKeyForCurrentRestaurant();

// Category name with the names of its items, groups in the order of their first appearance.
using MenuItemsByCategory = QList<QPair<QString, QStringList>>;

// The device-local copy of the menu of the restaurant in scope: one flat list of cached items
// (categories in menu order, each category's items in menu order), kept in memory and in the
// local settings store per restaurant ("menu_cache_v1_<key>", "menu_revision_v1_<key>"), with
// the menu revision at which it was fetched. While auto-sync runs it follows the revision
// document live and fetches the menu again when the revision moves (the last change within
// 350 ms is handled). Readers listen to menuVersion and reload with loadFromCacheOnly().
//
// Every operation works on the restaurant in scope when it runs; a fetch that finishes after
// the restaurant changed is dropped.
//
// Threading: GUI thread only. syncIfChanged() is single-flight.
class MenuCacheService : public ui::Service {
public:
    static constexpr auto kCacheKeyPrefix = "menu_cache_v1_";
    static constexpr auto kRevisionKeyPrefix = "menu_revision_v1_";
    static constexpr auto kLegacyCacheKey = "default_legacy";
    static constexpr int kRevisionDebounceMs = 350;

    MenuCacheService();
    ~MenuCacheService() override;
    MenuCacheService(const MenuCacheService&) = delete;
    MenuCacheService& operator=(const MenuCacheService&) = delete;

    void onClose() override;

    // The stored menu of the restaurant in scope (no network); empty when nothing is stored.
    [[nodiscard]] QCoro::Task<QList<MenuCacheItem>> loadFromCacheOnly();
    // As loadFromCacheOnly(); when that is empty, refreshFromNetwork(). Failures reach the caller.
    [[nodiscard]] QCoro::Task<QList<MenuCacheItem>> ensureLoaded();
    // Fetches the whole menu now, stores it and raises menuVersion. Failures reach the caller.
    [[nodiscard]] QCoro::Task<QList<MenuCacheItem>> refreshFromNetwork();

    // A copy of the list in memory; loads nothing.
    QList<MenuCacheItem> menu() const { return m_cachedItems; }
    MenuItemsByCategory getItemsByCategoryMap() const;
    QStringList getCategoryNamesSorted() const;

    // Fetches when forced, when the list in memory is empty or when the remote revision differs
    // from the local one. True when a fetch ran; false when another sync runs, nothing changed
    // or anything failed. Never throws.
    [[nodiscard]] QCoro::Task<bool> syncIfChanged(bool force = false);

    [[nodiscard]] QCoro::Task<void> startAutoSync();
    void pauseAutoSync();
    [[nodiscard]] QCoro::Task<void> resumeAutoSync();
    void stopAutoSync();
    [[nodiscard]] QCoro::Task<void> rebindToCurrentRestaurant();
    void resetForLogout();

    // +1 after every fetched list that was stored; 0 after sign-out.
    ui::Observable<int> menuVersion{0};

    // State, for diagnostics and tests.
    bool isSyncing() const { return m_isSyncing; }
    bool isAutoSyncEnabled() const { return m_autoSyncEnabled; }
    bool isListening() const { return m_revisionListener != nullptr; }
    bool hasPendingRevisionReaction() const { return m_revisionDebounce.isActive(); }
    std::optional<QString> loadedKey() const { return m_loadedKey; }
    std::optional<qint64> loadedRevision() const { return m_loadedRevision; }

    static QString cacheSettingsKey(const QString& cacheKey);
    static QString revisionSettingsKey(const QString& cacheKey);

private:
    void ensureRestaurantLoaded();
    [[nodiscard]] QCoro::Task<QList<MenuCacheItem>> fetchFromFirestore();
    [[nodiscard]] QCoro::Task<void> fetchSaveAndNotify(QString key, qint64 revision);
    void startMetaListener();
    void stopMetaListener();
    void scheduleRevisionReaction(qint64 revision);
    [[nodiscard]] QCoro::Task<void> handleRemoteRevision(qint64 remoteRevision);
    qint64 localRevisionFor(const QString& key) const;

    QList<MenuCacheItem> m_cachedItems;
    std::optional<QString> m_loadedKey;
    std::optional<qint64> m_loadedRevision;
    bool m_isSyncing = false;
    bool m_autoSyncEnabled = false;
    // Follows the revision document through reconnects (a lost server, a listener error).
    std::unique_ptr<ResilientFirestoreListener<docstore::DocumentSnapshot>> m_revisionListener;
    ui::TimerHandle m_revisionDebounce;
    // Raised by every pause: a start, resume or rebind that was paused while it synced does not
    // start the listener afterwards.
    quint64 m_pauseGeneration = 0;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
