/*
 * Keeps a local copy of one restaurant's menu and uses a remote revision number to decide when to
 * fetch it again. Reads fall back from memory to the settings store and then to Firestore; a
 * fetched list goes to memory, then the store, and then raises menuVersion. The restaurant key is
 * taken before the network waits and compared afterwards, so a late result cannot replace another
 * restaurant's list. Snapshots of the revision document pass through a debounce timer into the
 * same sync that start, resume and rebind use. A lifetime watch and a pause counter tell a resumed
 * coroutine whether it may go on.
 */
#include "app/core/services/menu_cache_service.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/restaurant_session.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/common/thread_contract.h"
#include "platform/settings/settings_store.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace velmora {

using docstore::DocumentSnapshot;
using docstore::Source;

namespace {

constexpr auto kTag = "MenuCacheService";

settings::SettingsStore& store() {
    return settings::SettingsStore::instance();
}

} // namespace

// The legacy flag is checked before the session's id, so a selected restaurant does not affect the
// key while the legacy layout is in use.
QString menuCacheKeyForCurrentRestaurant() {
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session) {
        return QString::fromLatin1(RestaurantSession::kDefaultRestaurantId);
    }
    if (session->useLegacyPaths) {
        return QString::fromLatin1(MenuCacheService::kLegacyCacheKey);
    }
    return session->scopedRestaurantId();
}

MenuCacheService::MenuCacheService() {
    assertGuiThread();
}

MenuCacheService::~MenuCacheService() = default;

// m_autoSyncEnabled stays as it was; what ends here are the timer and the listener, the two
// sources that start work without a caller.
void MenuCacheService::onClose() {
    pauseAutoSync();
}

QString MenuCacheService::cacheSettingsKey(const QString& cacheKey) {
    return QLatin1String(kCacheKeyPrefix) + cacheKey;
}

QString MenuCacheService::revisionSettingsKey(const QString& cacheKey) {
    return QLatin1String(kRevisionKeyPrefix) + cacheKey;
}

// A loaded revision is returned without looking at the key, so callers must first make sure that
// memory belongs to that key. With nothing loaded and nothing stored the result is 0.
qint64 MenuCacheService::localRevisionFor(const QString& key) const {
    if (m_loadedRevision) {
        return *m_loadedRevision;
    }
    return store().getInt(revisionSettingsKey(key), 0);
}

void MenuCacheService::ensureRestaurantLoaded() {
    const QString key = menuCacheKeyForCurrentRestaurant();
    // An empty list does not count as loaded: the store is read again on each call until it yields
    // items.
    if (m_loadedKey == key && !m_cachedItems.isEmpty()) {
        return;
    }
    QList<MenuCacheItem> items = decodeMenuCacheItems(store().getString(cacheSettingsKey(key)));
    const qint64 revision = store().getInt(revisionSettingsKey(key), 0);
    // Reading the store is synchronous, so the key cannot have changed in between; the check
    // keeps the rule that a menu only lands under the key it was read for.
    if (menuCacheKeyForCurrentRestaurant() != key) {
        return;
    }
    // Key, list and revision are replaced together, even by an empty result, so the previous
    // restaurant's revision is not left behind for the next comparison.
    m_loadedKey = key;
    m_cachedItems = std::move(items);
    m_loadedRevision = revision;
}

QCoro::Task<QList<MenuCacheItem>> MenuCacheService::loadFromCacheOnly() {
    ensureRestaurantLoaded();
    // A copy: QCoro moves from an lvalue handed to co_return.
    QList<MenuCacheItem> copy = m_cachedItems;
    co_return copy;
}

QCoro::Task<QList<MenuCacheItem>> MenuCacheService::ensureLoaded() {
    // The watch lives in the coroutine's frame, so it can still be asked after the service was
    // destroyed during a wait. Members may be touched after a wait only if it still reports alive.
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    QList<MenuCacheItem> items = co_await loadFromCacheOnly();
    if (!items.isEmpty() || !alive) {
        co_return items;
    }
    co_return co_await refreshFromNetwork();
}

QCoro::Task<QList<MenuCacheItem>> MenuCacheService::refreshFromNetwork() {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // Taken before the first wait: fetchSaveAndNotify() compares it with the key in force when the
    // fetch ends.
    const QString key = menuCacheKeyForCurrentRestaurant();
    // The revision is read before the fetch, so a change during the fetch leaves a newer remote
    // revision for the next check.
    const qint64 revision = co_await MenuRevision::readRemoteRevision();
    if (!alive) {
        co_return {};
    }
    co_await fetchSaveAndNotify(key, revision);
    if (!alive) {
        co_return {};
    }
    // A fetch dropped because the restaurant changed leaves memory alone, so this returns whatever
    // list is held at that point, possibly an empty one.
    QList<MenuCacheItem> copy = m_cachedItems;
    co_return copy;
}

QCoro::Task<QList<MenuCacheItem>> MenuCacheService::fetchFromFirestore() {
    const auto menus = FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus));
    // Read from the server, because an outdated local copy saved under the new revision would pass
    // as current until the revision moved again.
    const auto categoriesSnapshot = co_await menus.get(Source::server);
    const QList<DocumentSnapshot> categories = sortedCategoryDocs(categoriesSnapshot);

    QList<MenuCacheItem> items;
    for (const auto& category : categories) {
        const QString name = menuValueText(category.get(MenuCacheKeys::name));
        // Skipped before its items are requested, so items of a nameless category cost no read and
        // do not enter the cache.
        if (name.isEmpty()) {
            continue;
        }
        // The cache is one flat list, so the category's sort order is copied onto each of its
        // items; getCategoryNamesSorted() reads it back from there.
        const qint64 sortOrder = menuSortOrderOf(category.get(QStringLiteral("sortOrder")))
                                     .value_or(kMenuCacheMissingSortOrder);
        // Built from the category's own reference, so the items come from the same restaurant
        // as the category even when the scope changes during the fetch.
        const auto itemsSnapshot =
            co_await category.reference().collection(QStringLiteral("items")).get(Source::server);
        for (const auto& item : sortMenuDocs(itemsSnapshot.docs())) {
            items.append(menuCacheItemFrom(name, category.id(), sortOrder, item.id(), item.data()));
        }
    }
    co_return items;
}

// The key is passed by value so that the coroutine's frame owns it across the wait.
QCoro::Task<void> MenuCacheService::fetchSaveAndNotify(QString key, qint64 revision) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    QList<MenuCacheItem> items = co_await fetchFromFirestore();
    if (!alive || menuCacheKeyForCurrentRestaurant() != key) {
        co_return;
    }
    // Nothing is waited for from here to the end, so no other coroutine on this thread can see the
    // new list with the old key or revision.
    m_cachedItems = std::move(items);
    m_loadedKey = key;
    m_loadedRevision = revision;
    if (!store().setString(cacheSettingsKey(key),
                           QString::fromUtf8(encodeMenuCacheItems(m_cachedItems)))) {
        debugLog(QString::fromLatin1(kTag),
                 QStringLiteral("Could not store the menu of %1.").arg(key));
    }
    store().setInt(revisionSettingsKey(key), revision);
    // Raised last, so a reader that reacts at once already finds the new list in memory.
    if (menuCacheKeyForCurrentRestaurant() == key) {
        menuVersion.set(menuVersion.value() + 1);
    }
}

QCoro::Task<bool> MenuCacheService::syncIfChanged(bool force) {
    // The flag is tested and set without a wait in between, so two calls on the GUI thread cannot
    // both get past it. Even a forced call gives way to a running sync.
    if (m_isSyncing) {
        co_return false;
    }
    m_isSyncing = true;
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    bool fetched = false;
    try {
        const QString key = menuCacheKeyForCurrentRestaurant();
        ensureRestaurantLoaded();
        const qint64 localRevision = localRevisionFor(key);
        const qint64 remoteRevision = co_await MenuRevision::readRemoteRevision();
        if (!alive) {
            co_return false;
        }
        // The empty check is needed besides the revisions: a menu that was never bumped has remote
        // revision 0, which equals the local default of 0, and would otherwise not be fetched the
        // first time.
        if (force || m_cachedItems.isEmpty() || remoteRevision != localRevision) {
            co_await fetchSaveAndNotify(key, remoteRevision);
            fetched = true;
        }
    } catch (...) {
        // A failed check or fetch leaves memory, store and menuVersion as they were; the next
        // trigger tries again.
        fetched = false;
    }
    if (!alive) {
        co_return false;
    }
    // Placed after the try block so that success and failure both release the flag; leaving it set
    // would block later syncs.
    m_isSyncing = false;
    co_return fetched;
}

void MenuCacheService::startMetaListener() {
    if (!m_autoSyncEnabled || m_revisionListener) {
        return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // Errors and lost connections open the subscription again after a delay, so the revision
    // is followed again once the server is back.
    m_revisionListener = std::make_unique<ResilientFirestoreListener<DocumentSnapshot>>(
        documentSnapshotStream([] { return MenuRevision::metaRef(); }),
        [this, alive](const DocumentSnapshot& snapshot) {
            if (alive) {
                scheduleRevisionReaction(MenuRevision::revisionFromSnapshot(snapshot));
            }
        },
        [](FirestoreSyncState) {});
    m_revisionListener->start();
}

void MenuCacheService::stopMetaListener() {
    if (!m_revisionListener) {
        return;
    }
    m_revisionListener->stop();
    // A pause may come from inside the listener's own callback: it is destroyed on the next
    // event-loop pass, not from under that callback.
    std::shared_ptr<ResilientFirestoreListener<DocumentSnapshot>> retired(
        m_revisionListener.release());
    // The member is already null, so a new listener can be started right away. The lambda's copy
    // keeps the old one alive until the timer fires; without an application it is destroyed on
    // return.
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [retired] {});
    }
}

// Each call replaces the pending timer. Revisions arriving at 0 ms and 100 ms lead to one reaction
// at 450 ms, carrying the second revision.
void MenuCacheService::scheduleRevisionReaction(qint64 revision) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    m_revisionDebounce = ui::Timer::singleShot(kRevisionDebounceMs, [this, alive, revision] {
        if (!alive) {
            return;
        }
        runDetached(handleRemoteRevision(revision), QString::fromLatin1(kTag),
                    QStringLiteral("Menu revision check"));
    });
}

QCoro::Task<void> MenuCacheService::handleRemoteRevision(qint64 remoteRevision) {
    if (!m_autoSyncEnabled || m_isSyncing) {
        co_return;
    }
    const QString key = menuCacheKeyForCurrentRestaurant();
    // localRevisionFor() ignores its key once a revision is loaded, so a switched restaurant must
    // be loaded before the comparison below.
    if (m_loadedKey && *m_loadedKey != key) {
        ensureRestaurantLoaded();
    }
    if (remoteRevision == localRevisionFor(key) && !m_cachedItems.isEmpty()) {
        co_return;
    }
    // The sync reads the remote revision again; the number from the snapshot merely decides
    // whether a sync is worth starting.
    co_await syncIfChanged();
}

QCoro::Task<void> MenuCacheService::startAutoSync() {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    if (m_autoSyncEnabled) {
        co_await syncIfChanged();
        co_return;
    }
    m_autoSyncEnabled = true;
    // If this is 4 and a pause during the waits below makes it 5, the listener stays closed.
    const quint64 generation = m_pauseGeneration;
    co_await loadFromCacheOnly();
    co_await syncIfChanged();
    if (alive && generation == m_pauseGeneration) {
        startMetaListener();
    }
}

// A running sync is not cancelled; raising the counter just stops its caller from opening the
// listener afterwards. m_autoSyncEnabled is kept, which is what lets resumeAutoSync() work.
void MenuCacheService::pauseAutoSync() {
    ++m_pauseGeneration;
    m_revisionDebounce.cancel();
    stopMetaListener();
}

QCoro::Task<void> MenuCacheService::resumeAutoSync() {
    if (!m_autoSyncEnabled) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const quint64 generation = m_pauseGeneration;
    // Changes made during the pause had no listener to report them, so one sync catches up before
    // listening starts again.
    co_await syncIfChanged();
    if (alive && generation == m_pauseGeneration) {
        startMetaListener();
    }
}

void MenuCacheService::stopAutoSync() {
    m_autoSyncEnabled = false;
    pauseAutoSync();
}

QCoro::Task<void> MenuCacheService::rebindToCurrentRestaurant() {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    pauseAutoSync();
    m_cachedItems.clear();
    m_loadedKey.reset();
    m_loadedRevision.reset();
    m_autoSyncEnabled = true;
    // Must be read after pauseAutoSync() above, which raises the counter; an earlier value would
    // never match and the listener would stay closed.
    const quint64 generation = m_pauseGeneration;
    co_await loadFromCacheOnly();
    // Returns at once if an older sync is still running. The list is then empty, so the listener's
    // first snapshot triggers the fetch instead.
    co_await syncIfChanged(true);
    if (alive && generation == m_pauseGeneration) {
        startMetaListener();
    }
}

// Clears memory but not the settings store, so the next load for the same restaurant finds its
// menu without a network read.
void MenuCacheService::resetForLogout() {
    stopAutoSync();
    m_cachedItems.clear();
    m_loadedKey.reset();
    m_loadedRevision.reset();
    menuVersion.set(0);
}

MenuItemsByCategory MenuCacheService::getItemsByCategoryMap() const {
    struct Entry {
        qint64 sortOrder;
        QString name;
    };
    // QHash has no defined order, so the order of first appearance is kept separately. Groups are
    // keyed by name: two category documents both called "Mains" become one group.
    QList<QString> order;
    QHash<QString, QList<Entry>> groups;
    for (const auto& item : m_cachedItems) {
        const QString category = menuValueText(item.value(MenuCacheKeys::category));
        const QString name = menuValueText(item.value(MenuCacheKeys::name));
        if (category.isEmpty() || name.isEmpty()) {
            continue;
        }
        auto it = groups.find(category);
        if (it == groups.end()) {
            order.append(category);
            it = groups.insert(category, {});
        }
        it->append({menuSortOrderOf(item.value(MenuCacheKeys::itemSortOrder))
                        .value_or(kMenuCacheMissingSortOrder),
                    name});
    }
    MenuItemsByCategory result;
    result.reserve(order.size());
    for (const auto& category : order) {
        auto entries = groups.value(category);
        // Sorting again is needed because a merged group joins lists that were sorted separately:
        // orders 1, 3 and 2 become 1, 2, 3. Being stable, it leaves equal orders in menu order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.sortOrder < b.sortOrder; });
        QStringList names;
        names.reserve(entries.size());
        for (const auto& entry : entries) {
            names.append(entry.name);
        }
        result.append({category, names});
    }
    return result;
}

QStringList MenuCacheService::getCategoryNamesSorted() const {
    QList<QPair<qint64, QString>> categories;
    QSet<QString> seen;
    for (const auto& item : m_cachedItems) {
        const QString category = menuValueText(item.value(MenuCacheKeys::category));
        if (category.isEmpty() || seen.contains(category)) {
            continue;
        }
        // The first item seen decides the category's sort order: with "Mains" at 5 and again at 7,
        // 5 is used. Items without a name count here, unlike in getItemsByCategoryMap().
        seen.insert(category);
        categories.append({menuSortOrderOf(item.value(MenuCacheKeys::categorySortOrder))
                               .value_or(kMenuCacheMissingSortOrder),
                           category});
    }
    std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return docstore::compareStrings(a.second, b.second) < 0;
    });
    QStringList names;
    names.reserve(categories.size());
    for (const auto& category : categories) {
        names.append(category.second);
    }
    return names;
}

} // namespace velmora
