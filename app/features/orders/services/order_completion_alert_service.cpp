/*
 * Sends a completion notice either to the caller's dialog or to a bell, depending on the last
 * lifecycle state received. onInit seeds that state and subscribes to its changes, handleNotify
 * reads it, and the background path passes a repeat check before it reaches the player. onClose
 * ends both the subscription and the player.
 */
#include "app/features/orders/services/order_completion_alert_service.h"

#include "app/features/orders/services/bell_sounds.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"

namespace velmora {

OrderCompletionAlertService::OrderCompletionAlertService(std::unique_ptr<audio::BellPlayer> player,
                                                         ui::AppLifecycleState lifecycleState)
    : m_player(std::move(player))
    , m_lifecycleState(lifecycleState) {}

OrderCompletionAlertService::~OrderCompletionAlertService() = default;

void OrderCompletionAlertService::onInit() {
    auto& lifecycle = ui::AppLifecycle::instance();
    // When no state is known yet, the one given to the constructor stays in force.
    if (const auto state = lifecycle.state()) {
        m_lifecycleState = *state;
    }
    // The observer captures this, so the subscription has to end before the service does; onClose
    // cancels it.
    m_lifecycleSubscription =
        lifecycle.addObserver([this](ui::AppLifecycleState state) { m_lifecycleState = state; });
}

void OrderCompletionAlertService::onClose() {
    m_lifecycleSubscription.cancel();
    if (m_player) {
        // A failing stop is swallowed so that the player is still released. Later bells then do
        // nothing, because playFallbackCompleteBell checks for a null player.
        try {
            m_player->stop();
        } catch (const std::exception&) {
        }
        m_player.reset();
    }
}

bool OrderCompletionAlertService::handleNotify(bool showDialogIfForeground, const QString& alertKey,
                                               const QString&, const QString&) {
    using ui::AppLifecycleState;
    if (m_lifecycleState != AppLifecycleState::paused &&
        m_lifecycleState != AppLifecycleState::inactive &&
        m_lifecycleState != AppLifecycleState::hidden) {
        return showDialogIfForeground;
    }
    playBackgroundAlertOnce(alertKey);
    return false;
}

void OrderCompletionAlertService::playBackgroundAlertOnce(const QString& alertKey) {
    const qint64 now = Clock::instance().nowMs();
    // Only the latest key is remembered. After a bell at 10000 ms the same key is silent at 11999
    // and rings at 12000, while keys A, B, A in quick succession ring three times. A silent repeat
    // does not extend the window.
    if (m_lastAlertKey == alertKey && m_lastAlertAtMs && now - *m_lastAlertAtMs < kRepeatWindowMs) {
        return;
    }
    // Noted before playing, so a bell that fails also counts as rung.
    m_lastAlertKey = alertKey;
    m_lastAlertAtMs = now;
    playFallbackCompleteBell();
}

void OrderCompletionAlertService::playFallbackCompleteBell() {
    if (!m_player) {
        return;
    }
    try {
        audio::AudioContext context;
        context.mixWithOthers = true;
        context.duckOthers = true;
        context.alarmUsage = true;
        context.sonificationContent = true;
        context.gainAudioFocus = true;
        context.stayAwake = true;
        context.speakerphoneOn = false;
        m_player->setAudioContext(context);
        m_player->stop();
        m_player->setReleaseMode(audio::ReleaseMode::stop);
        m_player->setPlaybackRate(1.0);
        m_player->play(BellSounds::kCompleteBell);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("OrderCompletionAlertService"),
                 QStringLiteral("Completion bell failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace velmora
