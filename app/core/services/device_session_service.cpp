/*
 * Keeps an account on one device at a time by comparing a locally held session id with the one in
 * the user document. Claiming writes a new id to both places. Watching then listens to the
 * document and forces a sign-out when the ids differ, or writes the local id back when the remote
 * one is gone. A second listener follows the current restaurant and passes on its deactivation.
 * Two flags keep snapshots from starting a sign-out or a reclaim twice.
 */
#include "app/core/services/device_session_service.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/services/device_session_settings.h"
#include "app/core/services/restaurant_session.h"
#include "app/records/record_fields.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/common/thread_contract.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <chrono>

namespace velmora {

using docstore::FieldValue;
using docstore::SetOptions;

namespace {

constexpr auto kTag = "DeviceSessionService";

docstore::Map activeSessionFields(const QString& id) {
    docstore::Map fields;
    fields.insert(QStringLiteral("activeSessionId"), id);
    fields.insert(QStringLiteral("activeSessionUpdatedAt"), FieldValue::serverTimestamp());
    return fields;
}

// The parameters are taken by value because the coroutine may outlive the caller's strings. The
// merge leaves the other fields of the user document alone.
[[nodiscard]] QCoro::Task<void> writeActiveSessionId(QString uid, QString id) {
    const docstore::Map fields = activeSessionFields(id);
    co_await FirestorePaths::user(uid).set(fields, SetOptions::merge());
}

// Runs fn on the next event-loop pass, outside the listener callback that asked for it.
void postToEventLoop(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

DeviceSessionService::DeviceSessionService() {
    assertGuiThread();
}

DeviceSessionService::~DeviceSessionService() {
    dropListener();
}

void DeviceSessionService::onClose() {
    dropListener();
}

QString DeviceSessionService::generateSessionId() {
    // Four 32-bit words give 128 random bits, so an id is the time in microseconds, an underscore
    // and 32 hex digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return QString::number(micros) + QLatin1Char('_') + QString::fromLatin1(bytes.toHex());
}

std::optional<QString> DeviceSessionService::localSessionId() const {
    // The id in memory wins over the stored one, which serves until this object has claimed or
    // adopted an id.
    if (!m_ownSessionId.isEmpty()) {
        return m_ownSessionId;
    }
    return DeviceSessionSettings::loadSessionId();
}

QCoro::Task<void> DeviceSessionService::claimNewSession(QString uid) {
    const QString id = generateSessionId();
    // The local copies are set before the remote write. In the other order a snapshot with the new
    // id could meet the old local one and force a sign-out.
    DeviceSessionSettings::saveSessionId(id);
    m_ownSessionId = id;
    co_await writeActiveSessionId(uid, id);
}

QCoro::Task<void> DeviceSessionService::startWatching(QString uid) {
    if (m_forcingLogout) {
        co_return;
    }
    co_await stopWatching();
    // Must follow stopWatching(), which resets the watched uid.
    m_watchedUid = uid;
    const auto stored = DeviceSessionSettings::loadSessionId();
    if (!stored || stored->isEmpty()) {
        co_await claimNewSession(uid);
    } else if (m_ownSessionId.isEmpty()) {
        // After a restart the stored id is adopted, so the same device keeps its session without a
        // new claim.
        m_ownSessionId = *stored;
    }
    if (m_watchedUid != uid) {
        co_return; // stopped or re-targeted while claiming
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    m_listener = std::make_unique<ResilientFirestoreListener<docstore::DocumentSnapshot>>(
        m_watchStreamFactory ? m_watchStreamFactory(uid)
                             : documentSnapshotStream([uid] { return FirestorePaths::user(uid); }),
        [this, alive](const docstore::DocumentSnapshot& snapshot) {
            if (alive) {
                onUserSnapshot(snapshot);
            }
        },
        [](FirestoreSyncState) {});
    m_listener->start();
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        m_scopeWatch =
            session->currentRestaurant.listen([this](const std::optional<Restaurant>& restaurant) {
                // Only a change of id restarts the listener. Going from r1 to an updated r1, as
                // onRestaurantSnapshot() does, leaves it running, and no restaurant counts as the
                // empty id.
                if ((restaurant ? restaurant->id : QString()) != m_watchedRestaurantId) {
                    watchRestaurant();
                }
            });
    }
    watchRestaurant();
}

void DeviceSessionService::watchRestaurant() {
    if (m_restaurantListener) {
        m_restaurantListener->stop();
        // std::function needs copyable captures, so the listener moves into a shared_ptr. The
        // queued closure then holds the last reference and frees it on the next pass; with no
        // application object it is freed at the end of this block.
        std::shared_ptr<ResilientFirestoreListener<docstore::DocumentSnapshot>> retired(
            m_restaurantListener.release());
        if (QCoreApplication::instance()) {
            postToEventLoop([retired] {});
        }
    }
    m_watchedRestaurantId.clear();
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!m_watchedUid || !session || !session->currentRestaurant.value()) {
        return;
    }
    const QString id = session->currentRestaurant.value()->id;
    m_watchedRestaurantId = id;
    if (id.isEmpty()) {
        return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    m_restaurantListener = std::make_unique<ResilientFirestoreListener<docstore::DocumentSnapshot>>(
        documentSnapshotStream([id] { return FirestorePaths::restaurant(id); }),
        [this, alive](const docstore::DocumentSnapshot& snapshot) {
            if (alive) {
                onRestaurantSnapshot(snapshot);
            }
        },
        [](FirestoreSyncState) {});
    m_restaurantListener->start();
}

void DeviceSessionService::onRestaurantSnapshot(const docstore::DocumentSnapshot& snapshot) {
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session || !snapshot.exists()) {
        return;
    }
    const auto& current = session->currentRestaurant.value();
    // Drops a snapshot of another restaurant and one that arrives when the session already knows
    // of the deactivation. Reactivation is therefore not followed here, and other changed fields
    // are ignored while the restaurant stays active.
    if (!current || current->id != snapshot.id() || current->isDeactivated()) {
        return;
    }
    const Restaurant updated = Restaurant::fromFirestore(snapshot.data(), snapshot.id());
    if (updated.isDeactivated()) {
        debugLog(QLatin1String(kTag), QStringLiteral("The restaurant was deactivated."));
        session->currentRestaurant.set(updated);
    }
}

void DeviceSessionService::dropListener() {
    if (!m_listener) {
        return;
    }
    m_listener->stop();
    // The listener may be the one whose callback is running: it is destroyed on the next
    // event-loop pass, not from under that callback.
    std::shared_ptr<ResilientFirestoreListener<docstore::DocumentSnapshot>> retired(
        m_listener.release());
    if (QCoreApplication::instance()) {
        postToEventLoop([retired] {});
    }
}

QCoro::Task<void> DeviceSessionService::stopWatching() {
    dropListener();
    m_scopeWatch.cancel();
    m_watchedRestaurantId.clear();
    if (m_restaurantListener) {
        m_restaurantListener->stop();
        m_restaurantListener.reset();
    }
    m_watchedUid.reset();
    co_return;
}

void DeviceSessionService::onUserSnapshot(const docstore::DocumentSnapshot& snapshot) {
    if (m_forcingLogout || m_reclaiming || !snapshot.exists()) {
        return;
    }
    if (m_watchedUid && *m_watchedUid != snapshot.id()) {
        return;
    }
    followDeactivation(snapshot);
    const auto remote =
        record_fields::optionalText(snapshot.get(QStringLiteral("activeSessionId")));
    const auto local = localSessionId();
    const bool hasRemote = remote && !remote->isEmpty();
    const bool hasLocal = local && !local->isEmpty();
    // With remote A and local B, or no local id, the account was claimed elsewhere and this device
    // signs out; with A on both sides nothing happens. With no remote id and local A, A is written
    // back, and with neither nothing is done.
    if (hasRemote) {
        if (!hasLocal || *local != *remote) {
            // Leave the listener's callback before the watch is torn down.
            const LifetimeGuard::Watch alive = m_lifetime.watch();
            // Set before posting, so further snapshots in the meantime do not queue a second
            // sign-out and startWatching() does nothing.
            m_forcingLogout = true;
            postToEventLoop([this, alive] {
                if (!alive) {
                    return;
                }
                // forceLogoutDueToOtherDevice() returns at once while this flag is set, so it is
                // cleared here and set again there.
                m_forcingLogout = false;
                runDetached(forceLogoutDueToOtherDevice(), QLatin1String(kTag));
            });
        }
        return;
    }
    if (hasLocal) {
        m_reclaiming = true;
        runDetached(reclaim(snapshot.id(), *local), QLatin1String(kTag));
    }
}

void DeviceSessionService::followDeactivation(const docstore::DocumentSnapshot& snapshot) {
    const docstore::Value active = snapshot.get(QStringLiteral("active"));
    // A missing or non-boolean field counts as active.
    if (!active.isBool() || active.toBool()) {
        return;
    }
    auto* session = ui::Registry::tryFind<RestaurantSession>();
    if (!session) {
        return;
    }
    const auto& profile = session->profile.value();
    if (!profile || profile->uid != snapshot.id() || !profile->active) {
        return;
    }
    // The access gate follows the profile: the account leaves for the blocked screen at once.
    UserProfile deactivated = *profile;
    deactivated.active = false;
    debugLog(QLatin1String(kTag), QStringLiteral("The account was deactivated."));
    session->profile.set(deactivated);
}

QCoro::Task<void> DeviceSessionService::reclaim(QString uid, QString localId) {
    try {
        co_await writeActiveSessionId(uid, localId);
    } catch (...) {
        // Cleared on failure too, or onUserSnapshot() would ignore later snapshots.
        m_reclaiming = false;
        throw;
    }
    m_reclaiming = false;
}

QCoro::Task<void> DeviceSessionService::forceLogoutDueToOtherDevice() {
    if (m_forcingLogout) {
        co_return;
    }
    m_forcingLogout = true;
    try {
        co_await stopWatching();
        // Both local ids go before the sign-out, so a clearOwnedSession() during it finds none and
        // leaves the other device's id in the document.
        DeviceSessionSettings::clearSessionId();
        m_ownSessionId.clear();
        DeviceSessionSettings::setPendingLoginMessage();
        debugLog(QLatin1String(kTag),
                 QStringLiteral("Signed out: the account signed in elsewhere."));
        if (ui::Registry::isRegistered<UserRepository>()) {
            co_await ui::Registry::find<UserRepository>().signOut(
                UserRepository::SignOutReason::otherDeviceLogin);
        }
    } catch (...) {
        m_forcingLogout = false;
        throw;
    }
    m_forcingLogout = false;
}

QCoro::Task<void> DeviceSessionService::clearOwnedSession(QString uid) {
    // Watching must end first: otherwise the emptied remote id would look lost and
    // onUserSnapshot() would write the local one back.
    co_await stopWatching();
    const auto local = localSessionId();
    if (!uid.isEmpty() && local && !local->isEmpty()) {
        try {
            const auto snapshot = co_await FirestorePaths::user(uid).get();
            const auto remote =
                record_fields::optionalText(snapshot.get(QStringLiteral("activeSessionId")));
            // Only an own id is released: with local A and remote B, B stays because another
            // device holds the session.
            if (remote && *remote == *local) {
                // Named before the wait: g++ 12 destroys temporaries of an awaited call
                // expression twice.
                QCoro::Task<void> cleared = writeActiveSessionId(uid, QString());
                co_await std::move(cleared);
            }
        } catch (...) {
            // A failed read or write is only logged, so the local id is still cleared when the
            // server cannot be reached.
            debugLog(QLatin1String(kTag),
                     QStringLiteral("Could not release the session: ") + currentErrorMessage());
        }
    }
    DeviceSessionSettings::clearSessionId();
    m_ownSessionId.clear();
}

} // namespace velmora
