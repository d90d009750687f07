#pragma once

#include "platform/common/lifetime_guard.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QList>
#include <QPair>

namespace velmora {

enum class FirestoreSyncState { connecting, live, reconnecting };

// The page a connection state belongs to.
enum class FirestoreSyncChannel { dashboard, kitchen };

// The live-connection state per page, shown by FirestoreSyncStatusChip. Long-lived: keeps its
// last states across sign-out.
class FirestoreSyncStatusService : public ui::Service {
public:
    FirestoreSyncStatusService();

    ui::Observable<FirestoreSyncState> dashboardState{FirestoreSyncState::connecting};
    ui::Observable<FirestoreSyncState> kitchenState{FirestoreSyncState::connecting};

    ui::Observable<FirestoreSyncState>& stateOf(FirestoreSyncChannel channel);

    // Records a channel's state. A change made while a frame is being built is held back and
    // applied after that frame (a later state of the same channel replaces the earlier);
    // outside a build it is applied at once and drops any held-back state of the channel.
    void setStatus(FirestoreSyncChannel channel, FirestoreSyncState state);

    // Whether the UI is in its build phase. Screens that set states while they build (and
    // tests) mark it with a BuildPhaseScope.
    static bool isInBuildPhase();
    class BuildPhaseScope {
    public:
        BuildPhaseScope();
        ~BuildPhaseScope();
        BuildPhaseScope(const BuildPhaseScope&) = delete;
        BuildPhaseScope& operator=(const BuildPhaseScope&) = delete;
    };

private:
    void apply(FirestoreSyncChannel channel, FirestoreSyncState state);
    void scheduleFlush();

    QList<QPair<FirestoreSyncChannel, FirestoreSyncState>> m_pending;
    bool m_flushScheduled = false;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
