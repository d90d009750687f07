/*
 * Holds a list of owners with their callbacks and at most one listener on the tables query.
 * Snapshots enter through fanOut, which caches each one before passing it on, and subscribe
 * replays that cache to a newcomer. Pausing, resuming, closing and the last unsubscribe drop the
 * listener and the cache together, so a snapshot of an ended query is not replayed. The fan-out
 * depth tells dropListener whether it is running inside the listener's own callback.
 */
#include "app/features/orders/services/shared_tables_snapshot_service.h"

#include "platform/common/thread_contract.h"

#include <QScopeGuard>
#include <QTimer>

namespace velmora {

SharedTablesSnapshotService::SharedTablesSnapshotService(TablesRepository repository)
    : m_repository(std::move(repository)) {
    assertGuiThread();
}

SharedTablesSnapshotService::~SharedTablesSnapshotService() {
    dropListener();
}

void SharedTablesSnapshotService::subscribe(Owner owner, SnapshotCallback onSnapshot) {
    auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                           [owner](const auto& entry) { return entry.first == owner; });
    // Subscribing again replaces the callback and keeps the owner's place in the fan-out order.
    if (it != m_subscribers.end()) {
        it->second = onSnapshot;
    } else {
        m_subscribers.append({owner, onSnapshot});
    }
    ensureListener();
    if (m_lastSnapshot && onSnapshot) {
        // Copied because the callback may unsubscribe the last owner, which resets m_lastSnapshot
        // while the callback still reads its argument.
        const docstore::QuerySnapshot snapshot = *m_lastSnapshot;
        onSnapshot(snapshot);
    }
}

void SharedTablesSnapshotService::unsubscribe(Owner owner) {
    m_subscribers.removeIf([owner](const auto& entry) { return entry.first == owner; });
    if (m_subscribers.isEmpty()) {
        dropListener();
        m_lastSnapshot.reset();
    }
}

void SharedTablesSnapshotService::restart() {
    if (m_listener) {
        m_listener->restart();
    }
}

void SharedTablesSnapshotService::pauseForRestaurantSwitch() {
    dropListener();
    m_lastSnapshot.reset();
}

void SharedTablesSnapshotService::resumeForCurrentRestaurant() {
    // ensureListener keeps a listener that exists, and a subscriber arriving during the pause
    // would have opened one, so it is dropped first to force a new query.
    dropListener();
    m_lastSnapshot.reset();
    if (!m_subscribers.isEmpty()) {
        ensureListener();
    }
}

void SharedTablesSnapshotService::onClose() {
    dropListener();
    m_subscribers.clear();
    m_lastSnapshot.reset();
}

void SharedTablesSnapshotService::ensureListener() {
    if (m_listener) {
        return;
    }
    // The stream factory captures this copy instead of the service, because a listener whose
    // deletion is deferred can outlive the service.
    const TablesRepository repository = m_repository;
    m_listener = std::make_unique<ResilientFirestoreListener<docstore::QuerySnapshot>>(
        querySnapshotStream([repository] { return repository.watchTables(); }),
        [this](const docstore::QuerySnapshot& snapshot) { fanOut(snapshot); },
        [](FirestoreSyncState state) { onSyncStatus(state); });
    m_listener->start();
}

void SharedTablesSnapshotService::dropListener() {
    if (!m_listener) {
        return;
    }
    m_listener->stop();
    if (m_fanOutDepth > 0) {
        // A subscriber stopped the query from inside the listener's own callback: the listener
        // is deleted once that callback has returned.
        auto* listener = m_listener.release();
        // m_listener is already empty here, so a subscribe later in the same callback can open a
        // new listener while the old one awaits deletion.
        QTimer::singleShot(0, [listener] { delete listener; });
    } else {
        m_listener.reset();
    }
}

void SharedTablesSnapshotService::fanOut(const docstore::QuerySnapshot& snapshot) {
    m_lastSnapshot = snapshot;
    ++m_fanOutDepth;
    // The guard lowers the depth even when a callback throws; otherwise later drops would keep
    // being deferred.
    const auto leave = qScopeGuard([this] { --m_fanOutDepth; });
    // Callbacks may change m_subscribers and invalidate its iterators, so the loop walks a copy of
    // the owners and looks each one up again. That lookup also picks up a callback replaced during
    // the fan-out.
    const QList<Owner> owners = [this] {
        QList<Owner> list;
        for (const auto& entry : m_subscribers) {
            list.append(entry.first);
        }
        return list;
    }();
    for (Owner owner : owners) {
        auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                               [owner](const auto& entry) { return entry.first == owner; });
        if (it == m_subscribers.end() || !it->second) {
            continue;
        }
        const SnapshotCallback callback = it->second; // the callback may unsubscribe itself
        callback(snapshot);
    }
}

void SharedTablesSnapshotService::onSyncStatus(FirestoreSyncState state) {
    if (!ui::Registry::isRegistered<FirestoreSyncStatusService>()) {
        return;
    }
    if (auto* status = ui::Registry::tryFind<FirestoreSyncStatusService>()) {
        status->setStatus(FirestoreSyncChannel::dashboard, state);
        status->setStatus(FirestoreSyncChannel::kitchen, state);
    }
}

} // namespace velmora
