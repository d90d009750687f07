/*
 * Decides whether a serve event should sound and drives the bell player when it should. An alert
 * has to pass a caller flag, the local suppressions and the repeat window, in that order, and only
 * one that passes them all updates the remembered key and time. Suppressions carry their own
 * expiry time and are swept when one is added or looked up. After onClose there is no player, and
 * ringing does nothing.
 */
#include "app/features/orders/services/serve_notification_service.h"

#include "app/features/orders/services/bell_sounds.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"

namespace velmora {

ServeNotificationService::ServeNotificationService(std::unique_ptr<audio::BellPlayer> player)
    : m_player(std::move(player)) {}

ServeNotificationService::~ServeNotificationService() = default;

void ServeNotificationService::onClose() {
    if (m_player) {
        // A failing stop is swallowed so that the player is still released below.
        try {
            m_player->stop();
        } catch (const std::exception&) {
        }
        m_player.reset();
    }
}

void ServeNotificationService::tryPlayServeAlert(bool fromDashboard, const QString& serveEventKey,
                                                 bool fromKitchen,
                                                 const QSet<QString>& itemKeyIds) {
    if (!fromDashboard && !fromKitchen) {
        return;
    }
    if (shouldSkipServeSound(itemKeyIds)) {
        return;
    }
    const qint64 now = Clock::instance().nowMs();
    // Only the last key is remembered, so events A, B, A in quick succession ring three times. A
    // silenced repeat does not move the time: after a ring at 0, one at 1500 is silent and one at
    // 2000 rings.
    if (m_lastServeEventKey == serveEventKey && m_lastServeAlertAtMs &&
        now - *m_lastServeAlertAtMs < kRepeatWindowMs) {
        return;
    }
    // Recorded before ringing, so an alert whose playback fails still starts the window.
    m_lastServeEventKey = serveEventKey;
    m_lastServeAlertAtMs = now;
    ring();
}

void ServeNotificationService::ring() {
    if (!m_player) {
        return;
    }
    try {
        m_player->stop();
        m_player->setReleaseMode(audio::ReleaseMode::stop);
        if (m_player->canLoadAsset(BellSounds::kServeBell)) {
            m_player->setPlaybackRate(1.0);
            m_player->play(BellSounds::kServeBell);
        } else {
            m_player->setPlaybackRate(kFallbackRate);
            m_player->play(BellSounds::kPhoneBell);
            m_player->setPlaybackRate(1.0);
        }
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("ServeNotificationService"),
                 QStringLiteral("Serve bell failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

void ServeNotificationService::suppressLocalServe(const QList<TableItemKey>& keys) {
    QSet<QString> ids;
    for (const TableItemKey& key : keys) {
        const QString id = key.id();
        if (!id.isEmpty()) {
            ids.insert(id);
        }
    }
    if (ids.isEmpty()) {
        return;
    }
    dropExpiredSuppressions();
    m_suppressions.append({ids, Clock::instance().nowMs() + kSuppressionMs});
}

bool ServeNotificationService::shouldSkipServeSound(const QSet<QString>& itemKeyIds) {
    if (itemKeyIds.isEmpty()) {
        return false;
    }
    dropExpiredSuppressions();
    for (const LocalServeSuppression& suppression : m_suppressions) {
        // One shared id silences the whole alert, even if its other items were served elsewhere.
        if (suppression.itemKeyIds.intersects(itemKeyIds)) {
            return true;
        }
    }
    return false;
}

void ServeNotificationService::dropExpiredSuppressions() {
    const qint64 now = Clock::instance().nowMs();
    m_suppressions.removeIf(
        [now](const LocalServeSuppression& s) { return !(s.expiresAtMs > now); });
}

} // namespace velmora
