#pragma once

#include "app/core/firestore/resilient_firestore_listener.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// One active device per account; the newest sign-in wins. A sign-in claims a new session id,
// keeps it on the device and writes it into `users/<uid>.activeSessionId`. While a user is
// signed in the device watches that document; when another device has written a different id,
// this one signs the user out and leaves a one-time message for the sign-in screen. A normal
// sign-out releases the remote id when it is still this device's.
//
// The watch runs through a ResilientFirestoreListener: when the live stream fails it is opened
// again, so an error never quietly ends the one-device rule.
//
// Registered eagerly and permanently. Threading: GUI thread only.
class DeviceSessionService : public ui::Service {
public:
    DeviceSessionService();
    ~DeviceSessionService() override;

    // A new session id, saved locally, then merged into `users/<uid>`. Failures reach the
    // caller.
    [[nodiscard]] QCoro::Task<void> claimNewSession(QString uid);
    [[nodiscard]] QCoro::Task<void> startWatching(QString uid);
    [[nodiscard]] QCoro::Task<void> stopWatching();
    // Releases the remote id at a normal sign-out when it is still this device's; errors of
    // the release are ignored; the local id is removed in any case.
    [[nodiscard]] QCoro::Task<void> clearOwnedSession(QString uid);

    bool isForcingLogout() const { return m_forcingLogout; }
    bool isReclaiming() const { return m_reclaiming; }
    bool isWatching() const { return m_listener != nullptr; }
    const std::optional<QString>& watchedUid() const { return m_watchedUid; }

    // "<microseconds since the epoch>_<32 lower-case hex digits>" from a secure random source.
    static QString generateSessionId();

    void onClose() override;

    // Opens the watch's live stream of users/<uid> (for tests that need a failing stream).
    using WatchStreamFactory =
        std::function<SnapshotStreamFactory<docstore::DocumentSnapshot>(const QString& uid)>;
    void setWatchStreamFactoryForTesting(WatchStreamFactory factory) {
        m_watchStreamFactory = std::move(factory);
    }

private:
    void onUserSnapshot(const docstore::DocumentSnapshot& snapshot);
    void followDeactivation(const docstore::DocumentSnapshot& snapshot);
    void watchRestaurant();
    void onRestaurantSnapshot(const docstore::DocumentSnapshot& snapshot);
    [[nodiscard]] QCoro::Task<void> reclaim(QString uid, QString localId);
    [[nodiscard]] QCoro::Task<void> forceLogoutDueToOtherDevice();
    std::optional<QString> localSessionId() const;
    void dropListener();

    std::unique_ptr<ResilientFirestoreListener<docstore::DocumentSnapshot>> m_listener;
    std::unique_ptr<ResilientFirestoreListener<docstore::DocumentSnapshot>> m_restaurantListener;
    ui::Subscription m_scopeWatch; // re-targets the restaurant watch after a switch
    QString m_watchedRestaurantId;
    std::optional<QString> m_watchedUid;
    // The id this process claimed or took over at the start of its watch. Another process of
    // the same OS user shares the settings file, so the file alone cannot tell them apart.
    QString m_ownSessionId;
    WatchStreamFactory m_watchStreamFactory;
    bool m_forcingLogout = false;
    bool m_reclaiming = false;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
