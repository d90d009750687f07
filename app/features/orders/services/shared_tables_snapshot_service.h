#pragma once

#include "app/core/firestore/resilient_firestore_listener.h"
#include "app/core/services/firestore_sync_status_service.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/service_registry.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

// The one live query of the restaurant's open orders, shared by the dashboard and the kitchen.
// Opened when the first subscriber arrives, closed when the last one leaves; every snapshot goes
// to every subscriber, and a late subscriber gets the last snapshot at once. The resilient
// listener keeps it alive and reports the connection state to both pages' sync-status channels.
// The restaurant session pauses it before a restaurant switch and resumes it on the new path.
//
// Subscribers may subscribe or unsubscribe owners from inside their callback: an owner removed
// during a fan-out gets nothing more from it, an owner added during one already got the snapshot
// from subscribe() and is not called again by that fan-out.
//
// Long-lived. Threading: GUI thread only.
class SharedTablesSnapshotService : public ui::Service {
public:
    using Owner = const void*;
    using SnapshotCallback = std::function<void(const docstore::QuerySnapshot&)>;

    explicit SharedTablesSnapshotService(TablesRepository repository);
    ~SharedTablesSnapshotService() override;

    void subscribe(Owner owner, SnapshotCallback onSnapshot);
    void unsubscribe(Owner owner);
    void restart();
    void pauseForRestaurantSwitch();
    void resumeForCurrentRestaurant();
    void onClose() override;

    bool isListening() const { return m_listener != nullptr; }
    const std::optional<docstore::QuerySnapshot>& lastSnapshot() const { return m_lastSnapshot; }
    qsizetype subscriberCount() const { return m_subscribers.size(); }

private:
    void ensureListener();
    void dropListener();
    void fanOut(const docstore::QuerySnapshot& snapshot);
    static void onSyncStatus(FirestoreSyncState state);

    TablesRepository m_repository;
    QList<std::pair<Owner, SnapshotCallback>> m_subscribers;
    std::unique_ptr<ResilientFirestoreListener<docstore::QuerySnapshot>> m_listener;
    std::optional<docstore::QuerySnapshot> m_lastSnapshot;
    int m_fanOutDepth = 0;
};

} // namespace velmora
