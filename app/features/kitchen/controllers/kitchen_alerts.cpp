/*
 * Turns board decisions into bells, timed blinks and highlights, and a pop-up request. apply picks
 * the effects by decision kind: bells ring at once, while blinks, highlights and the pop-up wait
 * for afterFrame and then report through signals. Both trackings are read only during the call, so
 * deferred work carries its own copies. ringBell needs the players that initPlayers makes; without
 * them no sound plays. Each timed effect ends through its own timer, which clears the state and
 * emits decorationsChanged again.
 */
#include "app/features/kitchen/controllers/kitchen_alerts.h"

#include "app/features/orders/services/bell_sounds.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "platform/common/clock.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

// Runs the call at once and drops any std::exception, so an audio failure cannot keep the bell's
// signal or the blink from following; other exception types pass through.
void quietly(const std::function<void()>& audioCall) {
    try {
        audioCall();
    } catch (const std::exception&) {
    }
}

} // namespace

// canRingBell, kitchenInFront and preparationViewInEffect are called without a check and must be
// set; the other three callbacks may be empty.
KitchenAlerts::KitchenAlerts(Board board, QObject* parent)
    : QObject(parent)
    , m_board(std::move(board)) {}

KitchenAlerts::~KitchenAlerts() {
    cancelTimers();
    releasePlayers();
}

void KitchenAlerts::initPlayers(bool backgroundRingtone) {
    for (auto* slot : {&m_newOrderPlayer, &m_updatePlayer, &m_deletePlayer}) {
        // Existing players are kept, so a second call only applies the settings again.
        if (!*slot) {
            *slot = audio::BellPlayer::create();
        }
        audio::BellPlayer* player = slot->get();
        quietly([player] {
            player->setPlayerMode(audio::PlayerMode::mediaPlayer);
            player->setReleaseMode(audio::ReleaseMode::stop);
        });
    }
    configurePlayers(backgroundRingtone);
}

void KitchenAlerts::configurePlayers(bool backgroundRingtone) {
    // Kept because ringBell applies the context again with the last choice.
    m_backgroundRingtone = backgroundRingtone;
    audio::AudioContext context;
    context.stayAwake = backgroundRingtone;
    context.alarmUsage = backgroundRingtone;
    for (auto* slot : {&m_newOrderPlayer, &m_updatePlayer, &m_deletePlayer}) {
        if (audio::BellPlayer* player = slot->get()) {
            quietly([player, context] { player->setAudioContext(context); });
        }
    }
}

void KitchenAlerts::stopAllSounds() {
    for (auto* slot : {&m_newOrderPlayer, &m_updatePlayer, &m_deletePlayer}) {
        if (audio::BellPlayer* player = slot->get()) {
            quietly([player] { player->stop(); });
        }
    }
}

void KitchenAlerts::releasePlayers() {
    stopAllSounds();
    m_newOrderPlayer.reset();
    m_updatePlayer.reset();
    m_deletePlayer.reset();
}

void KitchenAlerts::cancelTimers() {
    m_delayedTimer.cancel();
    m_highlightTimer.cancel();
    m_blinkTimer.cancel();
}

bool KitchenAlerts::passesGate(const TableGroup* round) const {
    return !m_board.soundGate || m_board.soundGate(round);
}

void KitchenAlerts::ringBell(KitchenBellSound sound) {
    if (!m_board.canRingBell()) {
        return;
    }
    if (m_board.ringsInBackground && m_board.ringsInBackground()) {
        configurePlayers(m_backgroundRingtone);
    }
    switch (sound) {
    case KitchenBellSound::newOrder:
        if (audio::BellPlayer* player = m_newOrderPlayer.get()) {
            quietly([player] {
                player->stop();
                player->play(BellSounds::kPhoneBell);
            });
        }
        break;
    case KitchenBellSound::update:
        if (audio::BellPlayer* player = m_updatePlayer.get()) {
            quietly([player] {
                player->stop();
                player->play(BellSounds::kUpdateBell);
            });
        }
        break;
    case KitchenBellSound::removal: {
        const qint64 now = Clock::instance().nowMs();
        // With removals at 0, 1500 and 2500 ms, the second is dropped and does not move the stored
        // time, so the third is measured from 0 and plays. A gap of exactly 2000 ms plays too. The
        // return also skips bellRung.
        if (m_lastDeleteBellMs && now - *m_lastDeleteBellMs < kDeleteBellSpacingMs) {
            return;
        }
        m_lastDeleteBellMs = now;
        if (audio::BellPlayer* player = m_deletePlayer.get()) {
            quietly([player] {
                player->stop();
                player->setReleaseMode(audio::ReleaseMode::stop);
                if (player->canLoadAsset(BellSounds::kDeleteBell)) {
                    player->setPlaybackRate(1.0);
                    player->play(BellSounds::kDeleteBell);
                } else {
                    // The rate is set before play, so the substitute bell starts at 0.52 of its
                    // normal speed.
                    player->setPlaybackRate(kDeleteFallbackRate);
                    player->play(BellSounds::kUpdateBell);
                    player->setPlaybackRate(1.0);
                }
            });
        }
        break;
    }
    }
    emit bellRung(sound);
}

void KitchenAlerts::apply(const KitchenDecision& decision, const KitchenTracking& previous,
                          const KitchenTracking& current) {
    using Kind = KitchenDecision::Kind;
    switch (decision.kind) {
    case Kind::keep:
    case Kind::silent:
        return;
    case Kind::newOrder:
        scheduleBlink(decision.key, false, current);
        return;
    case Kind::update:
        if (!m_board.preparationViewInEffect()) {
            scheduleHighlights(
                kitchen_board::lineHighlights(previous, current, decision.updateKeys));
        }
        scheduleBlink(decision.key, true, current);
        return;
    case Kind::serve:
        scheduleServeBlink(decision.key, decision.serveEventKey, decision.servedLineIds, current);
        return;
    case Kind::removal:
        notifyRemoved(decision, previous);
        return;
    }
}

void KitchenAlerts::announceNewRound(const QString& key, const KitchenTracking& current) {
    scheduleBlink(key, false, current);
}

void KitchenAlerts::afterFrame(std::function<void()> fn) {
    ui::runAfterFrame(this, std::move(fn));
}

void KitchenAlerts::scheduleBlink(const QString& key, bool isUpdate,
                                  const KitchenTracking& current) {
    // The preparation view has alerts of its own.
    if (m_board.preparationViewInEffect()) {
        return;
    }
    const auto found = current.rounds.constFind(key);
    // Copied by value because `current` is a reference that may be gone when the deferred lambda
    // runs. A key not found leaves it empty: the bell then rings without asking the gate, the key
    // still blinks, and no pop-up is requested.
    const std::optional<TableGroup> round =
        found == current.rounds.cend() ? std::nullopt : std::optional<TableGroup>(*found);
    // The gate silences only the bell; blink and pop-up go ahead regardless.
    if (!round || passesGate(&*round)) {
        ringBell(isUpdate ? KitchenBellSound::update : KitchenBellSound::newOrder);
    }
    afterFrame([this, key, isUpdate, round] {
        startBlink(key, isUpdate ? kUpdateBlink : kNewOrderBlink);
        // kitchenInFront is asked when the lambda runs, so a tab change since the decision counts.
        if (!isUpdate && round && m_board.kitchenInFront()) {
            emit newOrderPopupRequested(*round);
        }
    });
}

void KitchenAlerts::scheduleServeBlink(const QString& key, const QString& serveEventKey,
                                       const QSet<QString>& lineIds,
                                       const KitchenTracking& current) {
    if (m_board.preparationViewInEffect()) {
        return;
    }
    const auto found = current.rounds.constFind(key);
    const TableGroup* round = found == current.rounds.cend() ? nullptr : &*found;
    if ((!round || passesGate(round)) && m_board.canRingBell()) {
        // The serve bell belongs to ServeNotificationService, so bellRung is not emitted here;
        // with no service registered the round just blinks.
        if (auto* serve = ui::Registry::tryFind<ServeNotificationService>()) {
            serve->tryPlayServeAlert(false, serveEventKey, true, lineIds);
        }
    }
    afterFrame([this, key] { startBlink(key, kServeBlink); });
}

void KitchenAlerts::startBlink(const QString& key, const QColor& color) {
    m_blinkingKey = key;
    m_blinkColor = color;
    emit decorationsChanged();
    m_blinkTimer = ui::Timer::singleShot(kBlinkMs, [this, key] {
        // The one blinking key is shared, so a timer started for another round must not clear it.
        if (m_blinkingKey == key) {
            m_blinkingKey.clear();
            emit decorationsChanged();
        }
    });
}

void KitchenAlerts::scheduleHighlights(QHash<QString, KitchenLineHighlight> highlights) {
    // An empty set leaves highlights already on screen to their own timer.
    if (highlights.isEmpty()) {
        return;
    }
    afterFrame([this, highlights] {
        // A new set replaces the old one whole; the earlier timer is cancelled so it cannot end
        // the new highlights early.
        m_highlightTimer.cancel();
        m_highlights = highlights;
        emit decorationsChanged();
        m_highlightTimer = ui::Timer::singleShot(kHighlightMs, [this] {
            m_highlights.clear();
            emit decorationsChanged();
        });
    });
}

void KitchenAlerts::notifyRemoved(const KitchenDecision& decision,
                                  const KitchenTracking& previous) {
    // With a category filter on, only the removal of a round (or an order) that passes it rings.
    bool ring = true;
    if (m_board.categoryFilterActive && m_board.categoryFilterActive()) {
        ring = false;
        for (const QString& key : decision.removedKeys) {
            // Removed rounds are looked up in the tracking from before the snapshot, where they
            // still exist; one that passes is enough, as a decision rings a single bell.
            const auto round = previous.rounds.constFind(key);
            if (round != previous.rounds.cend() && passesGate(&*round)) {
                ring = true;
                break;
            }
        }
        if (!ring) {
            // No removed key passed, so any earlier round of a removed document that passes the
            // gate is enough to ring.
            const QSet<QString> docs(decision.removedDocIds.cbegin(),
                                     decision.removedDocIds.cend());
            for (const TableGroup& round : previous.rounds) {
                if (docs.contains(round.docId) && passesGate(&round)) {
                    ring = true;
                    break;
                }
            }
        }
    }
    if (ring) {
        ringBell(KitchenBellSound::removal);
    }
}

bool KitchenAlerts::isDelayedGroupBlinking(const TableGroup& round) const {
    // False in the unlit phase even for a delayed round, so the caller sees it alternate.
    return m_delayedPhase && m_delayedBlinkKeys.contains(round.groupKey);
}

void KitchenAlerts::triggerDelayedBlinkIfNeeded(const QList<TableGroup>& visible, qint64 nowMs) {
    QSet<QString> keys;
    for (const TableGroup& round : visible) {
        if (kitchen_board::isDelayed(round.createdAtMs, nowMs)) {
            keys.insert(round.groupKey);
        }
    }
    // Without a delayed round a blink already running finishes.
    if (keys.isEmpty()) {
        return;
    }
    // A call during a running blink starts it over with the new keys, lit phase first.
    m_delayedTimer.cancel();
    m_delayedBlinkKeys = keys;
    m_delayedPhase = true;
    m_delayedTicks = 0;
    emit decorationsChanged();
    m_delayedTimer = ui::Timer::periodic(kDelayedBlinkTickMs, [this] {
        ++m_delayedTicks;
        // The state starts lit and ticks 1 to 13 flip it, so it is unlit after tick 1, lit after
        // tick 2 and unlit after tick 13. Tick 14 clears it, 14 × 450 = 6300 ms after the start.
        if (m_delayedTicks < kDelayedBlinkTicks) {
            m_delayedPhase = !m_delayedPhase;
        } else {
            m_delayedTimer.cancel();
            m_delayedBlinkKeys.clear();
            m_delayedPhase = false;
        }
        emit decorationsChanged();
    });
}

} // namespace velmora
