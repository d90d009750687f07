#pragma once

#include "app/features/kitchen/models/kitchen_board.h"
#include "platform/audio/bell_player.h"
#include "platform/ui/timer.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The kitchen's three bells.
enum class KitchenBellSound { newOrder, update, removal };

// What the kitchen hears and sees of a board decision: the three bells and the serve bell, the
// 3-second blink of the round that changed, the 3-second highlights of the lines an update added
// or edited, the new-order pop-up, and the repeated blinking of delayed rounds. The board hands
// it each decision with the tracking before and after; when bells may ring, whether the
// preparation view (with alerts of its own) is in effect, and the category gate are the board's.
//
// Threading: GUI thread only.
class KitchenAlerts : public QObject {
    Q_OBJECT

public:
    static constexpr int kBlinkMs = 3000;
    static constexpr int kHighlightMs = 3000;
    static constexpr int kDelayedBlinkTickMs = 450;
    static constexpr int kDelayedBlinkTicks = 14;
    static constexpr qint64 kDeleteBellSpacingMs = 2000;
    static constexpr double kDeleteFallbackRate = 0.52;
    static inline const QColor kNewOrderBlink{0xCC, 0xFF, 0x90};
    static inline const QColor kUpdateBlink{0xFF, 0xF1, 0x76};
    static inline const QColor kServeBlink{0xE1, 0xF5, 0xFE};

    // What the alerts ask the board.
    struct Board {
        std::function<bool()> canRingBell;
        std::function<bool()> kitchenInFront;
        std::function<bool()> preparationViewInEffect;
        std::function<bool()> categoryFilterActive;
        // Whether a round (nothing: a round that is gone) may ring.
        std::function<bool(const TableGroup* round)> soundGate;
        // The background ringtone is on and the application is in the background: the audio
        // context is applied again before a bell.
        std::function<bool()> ringsInBackground;
    };

    explicit KitchenAlerts(Board board, QObject* parent = nullptr);
    ~KitchenAlerts() override;

    // The players: made (or set up again), their audio context, stopped, released.
    void initPlayers(bool backgroundRingtone);
    void configurePlayers(bool backgroundRingtone);
    void stopAllSounds();
    void releasePlayers();
    // Cancels the blink, highlight and delayed-blink timers.
    void cancelTimers();

    // Rings one bell when bells may ring now.
    void ringBell(KitchenBellSound sound);
    // The alerts of a decision: `previous` is the tracking before the snapshot, `current` after.
    void apply(const KitchenDecision& decision, const KitchenTracking& previous,
               const KitchenTracking& current);
    // A scheduled order that became due: announced as a new order.
    void announceNewRound(const QString& key, const KitchenTracking& current);
    // The delayed ones among the visible rounds blink for 14 phases of 450 ms.
    void triggerDelayedBlinkIfNeeded(const QList<TableGroup>& visible, qint64 nowMs);

    const QString& blinkingKey() const { return m_blinkingKey; }
    const QColor& blinkColor() const { return m_blinkColor; }
    const QHash<QString, KitchenLineHighlight>& lineHighlights() const { return m_highlights; }
    const QSet<QString>& delayedBlinkKeys() const { return m_delayedBlinkKeys; }
    bool delayedBlinkPhase() const { return m_delayedPhase; }
    bool isDelayedGroupBlinking(const TableGroup& round) const;

signals:
    // Blinks, line highlights or the delayed blink changed.
    void decorationsChanged();
    // A bell was started (after the ring checks).
    void bellRung(velmora::KitchenBellSound sound);
    // The new-order pop-up for a round (only while the Kitchen tab is in front).
    void newOrderPopupRequested(const velmora::TableGroup& round);

private:
    bool passesGate(const TableGroup* round) const;
    void scheduleBlink(const QString& key, bool isUpdate, const KitchenTracking& current);
    void scheduleServeBlink(const QString& key, const QString& serveEventKey,
                            const QSet<QString>& lineIds, const KitchenTracking& current);
    void scheduleHighlights(QHash<QString, KitchenLineHighlight> highlights);
    void notifyRemoved(const KitchenDecision& decision, const KitchenTracking& previous);
    void startBlink(const QString& key, const QColor& color);
    void afterFrame(std::function<void()> fn);

    Board m_board;
    std::unique_ptr<audio::BellPlayer> m_newOrderPlayer;
    std::unique_ptr<audio::BellPlayer> m_updatePlayer;
    std::unique_ptr<audio::BellPlayer> m_deletePlayer;
    bool m_backgroundRingtone = true;
    std::optional<qint64> m_lastDeleteBellMs;
    QString m_blinkingKey;
    QColor m_blinkColor = kNewOrderBlink;
    QHash<QString, KitchenLineHighlight> m_highlights;
    ui::TimerHandle m_blinkTimer;
    ui::TimerHandle m_highlightTimer;
    QSet<QString> m_delayedBlinkKeys;
    bool m_delayedPhase = false;
    int m_delayedTicks = 0;
    ui::TimerHandle m_delayedTimer;
};

} // namespace velmora
