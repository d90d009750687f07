#pragma once

#include "app/core/services/firestore_sync_status_service.h"
#include "platform/common/app_error.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"
#include "platform/ui/timer.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace velmora {

// What a live snapshot stream reports to its subscriber: each snapshot, an error, or its end.
template <typename Snapshot> struct SnapshotStreamCallbacks {
    std::function<void(const Snapshot&)> onData;
    std::function<void(const AppError&)> onError;
    std::function<void()> onDone;
};

// Opens a fresh live stream and returns the handle that cancels it.
template <typename Snapshot>
using SnapshotStreamFactory =
    std::function<ui::Subscription(SnapshotStreamCallbacks<Snapshot> callbacks)>;

// Stream factories over the document store. The store ends a listener with its error, so an
// error is also the end of that stream.
SnapshotStreamFactory<docstore::QuerySnapshot>
querySnapshotStream(std::function<docstore::Query()> makeQuery);
SnapshotStreamFactory<docstore::DocumentSnapshot>
documentSnapshotStream(std::function<docstore::DocumentReference()> makeDocument);

// Keeps one live query alive: opens a fresh stream from the factory, hands every snapshot on,
// and after an error or the end of the stream reconnects after 1, 2, 4, 8 and then every 16
// seconds. Reports connecting / live / reconnecting through onStatus. Stream errors never
// reach the user; they only cause reconnects, without limit.
//
// The retry delays run on ui::Timer, so tests drive them with a ManualTimerBackend.
// Threading: GUI thread only.
template <typename Snapshot> class ResilientFirestoreListener {
public:
    using DataCallback = std::function<void(const Snapshot&)>;
    using StatusCallback = std::function<void(FirestoreSyncState)>;

    ResilientFirestoreListener(SnapshotStreamFactory<Snapshot> streamFactory, DataCallback onData,
                               StatusCallback onStatus)
        : m_streamFactory(std::move(streamFactory))
        , m_onData(std::move(onData))
        , m_onStatus(std::move(onStatus)) {}

    ResilientFirestoreListener(const ResilientFirestoreListener&) = delete;
    ResilientFirestoreListener& operator=(const ResilientFirestoreListener&) = delete;
    ~ResilientFirestoreListener() { stop(); }

    void start() {
        m_stopped = false;
        m_attempt = 0;
        connect_();
    }

    void stop() {
        m_stopped = true;
        ++m_generation;
        m_retryTimer.cancel();
        m_subscription.cancel();
    }

    void restart() {
        if (m_stopped) {
            return;
        }
        m_attempt = 0;
        m_retryTimer.cancel();
        m_subscription.cancel();
        connect_();
    }

    bool isStopped() const { return m_stopped; }
    int attempt() const { return m_attempt; }

    // The delay before the reconnect that follows the given number of earlier attempts.
    static int reconnectDelaySeconds(int attempt) {
        const int exponent = std::clamp(attempt, 0, 4);
        return std::clamp(1 << exponent, 1, 30);
    }

private:
    void report(FirestoreSyncState state) {
        if (m_onStatus) {
            m_onStatus(state);
        }
    }

    void connect_() {
        if (m_stopped) {
            return;
        }
        report(m_attempt > 0 ? FirestoreSyncState::reconnecting : FirestoreSyncState::connecting);
        m_subscription.cancel();
        // Callbacks of an older stream (or of a stopped listener) are recognised by their
        // generation and dropped.
        const quint64 generation = ++m_generation;
        const LifetimeGuard::Watch alive = m_lifetime.watch();
        SnapshotStreamCallbacks<Snapshot> callbacks;
        callbacks.onData = [this, alive, generation](const Snapshot& snapshot) {
            if (!alive || generation != m_generation || m_stopped) {
                return;
            }
            m_attempt = 0;
            report(FirestoreSyncState::live);
            if (m_onData) {
                m_onData(snapshot);
            }
        };
        callbacks.onError = [this, alive, generation](const AppError&) {
            if (!alive || generation != m_generation) {
                return;
            }
            scheduleReconnect();
        };
        callbacks.onDone = [this, alive, generation] {
            if (!alive || generation != m_generation) {
                return;
            }
            scheduleReconnect();
        };
        try {
            m_subscription = m_streamFactory(std::move(callbacks));
        } catch (const std::exception&) {
            // A stream that cannot even be opened (e.g. its path cannot be built yet) is
            // retried like one that failed.
            if (generation == m_generation) {
                scheduleReconnect();
            }
        }
    }

    void scheduleReconnect() {
        if (m_stopped) {
            return;
        }
        report(FirestoreSyncState::reconnecting);
        m_retryTimer.cancel();
        const int delaySeconds = reconnectDelaySeconds(m_attempt);
        ++m_attempt;
        const LifetimeGuard::Watch alive = m_lifetime.watch();
        m_retryTimer = ui::Timer::singleShot(delaySeconds * 1000, [this, alive] {
            if (alive) {
                connect_();
            }
        });
    }

    SnapshotStreamFactory<Snapshot> m_streamFactory;
    DataCallback m_onData;
    StatusCallback m_onStatus;
    ui::Subscription m_subscription;
    ui::TimerHandle m_retryTimer;
    bool m_stopped = true;
    int m_attempt = 0;
    quint64 m_generation = 0;
    LifetimeGuard m_lifetime; // last: ends before the members its work uses
};

// A live query kept by a screen: every snapshot goes to show; a failed stream shows an empty
// snapshot and is opened again after the listener's delays (so a lost server or a listener error
// never leaves the screen stale); a query that cannot even start is logged under the tag, shows
// an empty snapshot at once and is retried the same way. Releasing the last copy ends it, safely
// also from inside its own callback.
using LiveQueryWatch = std::shared_ptr<ResilientFirestoreListener<docstore::QuerySnapshot>>;
LiveQueryWatch watchLiveQuery(std::function<docstore::Query()> makeQuery,
                              std::function<void(const docstore::QuerySnapshot&)> show,
                              QString logTag);

} // namespace velmora
