#pragma once

#include "app/features/kitchen/controllers/kitchen_alerts.h"
#include "app/features/kitchen/models/kitchen_board.h"
#include "app/features/kitchen/services/kitchen_display_filters.h"
#include "app/features/orders/controllers/open_orders_refresh.h"
#include "app/features/orders/controllers/table_item_selection_controller.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/observable.h"
#include "platform/ui/timer.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The tabs above the board while the served screen is on ("All Orders", "Served Orders").
enum class KitchenTab { allOrders, served };

// The board's copy of the kitchen's filter state (KitchenSettings), read by the display filters.
using KitchenFilterState = KitchenDisplayFilterState;

// The kitchen board's state and flows, without widgets: the rounds of the open orders from the
// shared open-order query, the change detection and its alerts (bells, blinks, line highlights,
// delayed rounds, completion notices), the minute tick and the reveal of scheduled orders, the
// manual refresh, the resets on a restaurant switch, a new menu revision and changed settings, the
// line selection and the priority tag.
//
// The display pipeline (all rounds -> displayed rounds) and the bells' category gate are
// replaceable: the filters install theirs; until then the board shows every round by its schedule
// and served state, and every bell passes.
//
// Threading: GUI thread only.
class KitchenOrdersController : public QObject {
    Q_OBJECT

public:
    static constexpr int kBlinkMs = KitchenAlerts::kBlinkMs;
    static constexpr int kHighlightMs = KitchenAlerts::kHighlightMs;
    static constexpr int kDelayedBlinkTickMs = KitchenAlerts::kDelayedBlinkTickMs;
    static constexpr int kDelayedBlinkTicks = KitchenAlerts::kDelayedBlinkTicks;
    static constexpr int kMinuteTickMs = 60000;
    static constexpr qint64 kDeleteBellSpacingMs = KitchenAlerts::kDeleteBellSpacingMs;
    static constexpr double kDeleteFallbackRate = KitchenAlerts::kDeleteFallbackRate;
    static inline const QColor kNewOrderBlink = KitchenAlerts::kNewOrderBlink;
    static inline const QColor kUpdateBlink = KitchenAlerts::kUpdateBlink;
    static inline const QColor kServeBlink = KitchenAlerts::kServeBlink;

    explicit KitchenOrdersController(TablesRepository repository = {}, QObject* parent = nullptr);
    ~KitchenOrdersController() override;

    // Page opening and closing: lifecycle, scope, settings and menu listeners, the players, the
    // shared query and the minute tick.
    void start();
    void stop();
    // The Kitchen tab is the visible tab.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // The display pipeline and its context.
    struct DisplayContext {
        const KitchenFilterState& filters;
        bool showServeOrderScreen;
        bool servedTab;
        bool preparationView;
    };
    using DisplayFilter =
        std::function<QList<TableGroup>(const QList<TableGroup>& all, const DisplayContext&)>;
    void setDisplayFilter(DisplayFilter filter);
    // The bells' category gate: whether a round (nothing: a round that is gone) may ring.
    using SoundGate = std::function<bool(const TableGroup* round)>;
    void setSoundGate(SoundGate gate);
    // The preparation view's own alerts, run after the change detection of every snapshot with
    // orders: the displayed rounds, the previous snapshot's tracking and the empty-board flag.
    using PreparationAlerts = std::function<void(const QList<TableGroup>& displayed,
                                                 const KitchenTracking& previous, bool emptyBoard)>;
    void setPreparationAlerts(PreparationAlerts alerts);
    // Rings one of the three bells when bells may ring now.
    void ringBell(KitchenBellSound sound);
    // A category filter is active (a whole-order serve is refused).
    void setCategoryFilterActive(std::function<bool()> active);
    bool categoryFilterActive() const;
    KitchenFilterState& filters() { return m_filters; }
    const KitchenFilterState& filters() const { return m_filters; }

    // One snapshot of the open-order query (also a refresh's read).
    void handleSnapshot(const docstore::QuerySnapshot& snapshot);
    void handleOrders(const QList<TableOrder>& orders);
    void handleRead(KitchenSnapshotRead read);
    // Runs the display pipeline again over the remembered rounds (filters, settings, clock).
    void rebuildDisplayFromCache();
    // The display filters changed: the display is rebuilt and the screen redrawn.
    void filtersChanged();
    // The minute tick (public for tests; a periodic timer runs it every minute).
    void onMinuteTick();
    [[nodiscard]] QCoro::Task<void> refresh();

    // Board state.
    bool isLoaded() const { return m_loaded; }
    bool isRefreshing() const { return m_refresh.isRefreshing(); }
    const QList<TableGroup>& allRounds() const { return m_allRounds; }
    const QList<TableGroup>& displayedRounds() const { return m_displayed; }
    const QList<KitchenTableCard>& tableCards() const { return m_cards; }
    const KitchenTracking& tracking() const { return m_tracking; }
    ui::Observable<int>& minuteCounter() { return m_minuteCounter; }
    bool emptyBoardFlag() const { return m_emptyBoard; }

    // Settings copies and the page's own state.
    bool showTableAllOrders() const { return m_showTableAllOrders; }
    bool showServeOrderScreen() const { return m_showServeOrderScreen; }
    bool preparationViewEnabled() const { return m_preparationView; }
    bool preparationViewInEffect() const;
    bool voiceAnnouncementEnabled() const { return m_voice; }
    bool gridLayout() const { return m_grid; }
    KitchenTab orderTab() const { return m_tab; }
    bool isServedTab() const { return m_showServeOrderScreen && m_tab == KitchenTab::served; }
    void setOrderTab(KitchenTab tab);
    // The layout toggle: taken at once, then stored.
    void setGridLayout(bool grid);

    // Alert state the cards draw (the alerts keep it).
    const KitchenAlerts& alerts() const { return *m_alerts; }
    const QString& blinkingKey() const { return m_alerts->blinkingKey(); }
    const QColor& blinkColor() const { return m_alerts->blinkColor(); }
    const QHash<QString, KitchenLineHighlight>& lineHighlights() const {
        return m_alerts->lineHighlights();
    }
    const QSet<QString>& delayedBlinkKeys() const { return m_alerts->delayedBlinkKeys(); }
    bool delayedBlinkPhase() const { return m_alerts->delayedBlinkPhase(); }
    bool isDelayedGroupBlinking(const TableGroup& round) const {
        return m_alerts->isDelayedGroupBlinking(round);
    }

    // Ring control.
    std::optional<ui::AppLifecycleState> lifecycleState() const { return m_lifecycle; }
    void setLifecycleState(ui::AppLifecycleState state);
    bool isKitchenForeground() const;
    bool canRingBell() const;

    TableItemSelectionController& selection() { return m_selection; }
    bool isAdmin() const;
    bool canMarkAsDelivered() const;
    // The completed-by name: the profile's name, else its e-mail, trimmed; none without one.
    std::optional<QString> currentCompletedByName() const;

    // Sets the priority tag (or deletes the field) with updatedAt; the revision stays.
    [[nodiscard]] QCoro::Task<void> setKitchenPriority(QString docId, bool on);
    // Serves a paid delivery-platform order as a whole (after its confirmation).
    [[nodiscard]] QCoro::Task<void> markZomatoOrderServed(QString name, QString docId);

signals:
    // The screen changes (rounds, cards, loading, refreshing, tabs, settings).
    void changed();
    // Blinks, line highlights or the delayed blink changed: the cards redraw what they show.
    void decorationsChanged();
    // The displayed rounds were worked out again from the remembered rounds (filters, tab,
    // settings, menu), not from a snapshot: what is shown now is no news.
    void displayRebuilt();
    // The board forgot its rounds (a restaurant switch, an empty board).
    void boardCleared();
    // A bell was started (after the ring checks).
    void bellRung(velmora::KitchenBellSound sound);
    // The new-order pop-up for a round (only while resumed with the Kitchen tab in front).
    void newOrderPopupRequested(const velmora::TableGroup& round);
    // An admin's completion notice to show as a dialog.
    void completionNoticeReady(const QString& name, const QString& notifiedBy);

private:
    void subscribe();
    void loadSettingsCopies();
    void onScopeChanged();
    void onSettingsChanged();
    void onBackgroundSettingChanged();
    QList<TableGroup> applyDisplay(const QList<TableGroup>& rounds) const;
    void setDisplayed(QList<TableGroup> displayed);
    bool shouldSuppressNewOrderAlert(const TableGroup& round) const;
    void checkFutureOrderReveals(const QList<TableGroup>& displayed);
    void runDecision(const KitchenDecision& decision, const KitchenTracking& previous);
    void handleCompletionNotices(const QList<KitchenCompletionMark>& marks);
    bool passesSoundGate(const TableGroup* round) const;

    void triggerDelayedBlinkIfNeeded();
    void afterFrame(std::function<void()> fn);

    TablesRepository m_repository;
    bool m_started = false;
    bool m_active = false;
    DisplayFilter m_displayFilter;
    SoundGate m_soundGate;
    PreparationAlerts m_preparationAlerts;
    std::function<bool()> m_categoryFilterActive;
    KitchenFilterState m_filters;

    bool m_showTableAllOrders = true;
    bool m_showServeOrderScreen = false;
    bool m_preparationView = false;
    bool m_voice = false;
    bool m_grid = false;
    KitchenTab m_tab = KitchenTab::allOrders;

    struct DecodedOrder {
        docstore::Map data;
        TableOrder order;
        QList<TableGroup> rounds;
        bool timedNow = false; // a round's time is the moment it was handled
    };
    QHash<QString, DecodedOrder> m_decoded; // by document id, from the last snapshot
    QList<TableGroup> m_allRounds;
    QList<TableGroup> m_displayed;
    QList<KitchenTableCard> m_cards;
    KitchenTracking m_tracking;
    QSet<QString> m_knownDocIds;
    QHash<QString, qint64> m_noticeTimes; // by document id
    bool m_emptyBoard = false;
    bool m_loaded = false;
    OpenOrdersRefresh m_refresh;
    ui::Observable<int> m_minuteCounter{0};
    QSet<QString> m_revealedFutureKeys;
    QSet<QString> m_revealBaseline;
    std::optional<ui::AppLifecycleState> m_lifecycle;

    KitchenAlerts* m_alerts; // bells, blinks, highlights and their timers
    ui::TimerHandle m_minuteTimer;

    TableItemSelectionController m_selection;
    ui::SubscriptionBag m_subscriptions;
    LifetimeGuard m_lifetime; // last member
};

} // namespace velmora
