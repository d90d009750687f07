/*
 * Decides when a channel's observable may change. Outside a build, setStatus applies the state at
 * once; while a BuildPhaseScope is open it queues the state, and scheduleFlush books a single
 * callback for after the frame. The queue holds at most one entry per channel.
 */
#include "app/core/services/firestore_sync_status_service.h"

#include "platform/ui/app_lifecycle.h"

namespace velmora {

namespace {
// A count and not a flag, so scopes can nest: with two open, closing the inner one leaves 1, which
// is still a build.
int g_buildDepth = 0;
}

FirestoreSyncStatusService::FirestoreSyncStatusService() = default;

bool FirestoreSyncStatusService::isInBuildPhase() {
    return g_buildDepth > 0;
}

FirestoreSyncStatusService::BuildPhaseScope::BuildPhaseScope() {
    ++g_buildDepth;
}
FirestoreSyncStatusService::BuildPhaseScope::~BuildPhaseScope() {
    --g_buildDepth;
}

ui::Observable<FirestoreSyncState>&
FirestoreSyncStatusService::stateOf(FirestoreSyncChannel channel) {
    return channel == FirestoreSyncChannel::kitchen ? kitchenState : dashboardState;
}

void FirestoreSyncStatusService::setStatus(FirestoreSyncChannel channel, FirestoreSyncState state) {
    if (isInBuildPhase()) {
        bool replaced = false;
        for (auto& entry : m_pending) {
            if (entry.first == channel) {
                entry.second = state;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            m_pending.append({channel, state});
        }
        scheduleFlush();
        return;
    }
    // Without this, a flush already booked would overwrite the new state with an older one.
    m_pending.removeIf([channel](const auto& entry) { return entry.first == channel; });
    apply(channel, state);
}

void FirestoreSyncStatusService::apply(FirestoreSyncChannel channel, FirestoreSyncState state) {
    stateOf(channel).set(state); // notifies only on a real change
}

void FirestoreSyncStatusService::scheduleFlush() {
    if (m_flushScheduled) {
        return;
    }
    m_flushScheduled = true;
    ui::runAfterFrame([this, alive = m_lifetime.watch()] {
        if (!alive) {
            return;
        }
        m_flushScheduled = false;
        if (m_pending.isEmpty()) {
            return;
        }
        // Emptied before applying, so a listener that calls setStatus cannot change the list being
        // walked.
        const auto pending = std::exchange(m_pending, {});
        for (const auto& [channel, state] : pending) {
            apply(channel, state);
        }
    });
}

} // namespace velmora
