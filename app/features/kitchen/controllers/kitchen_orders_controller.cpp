/*
 * Feeds a kitchen screen: table documents become rounds of dishes, and differences between
 * successive boards decide which bells, blinks and notices go out. Snapshots from the shared
 * tables service pass through handleSnapshot(), which decodes them, and handleRead(), which
 * compares them with the last tracked board, alerts, and then filters rounds into the displayed
 * list and its table cards. Filter, settings, menu and minute-timer changes rerun that last stage
 * over the cached rounds without a new snapshot. The first board shown after opening or a
 * restaurant switch is the baseline for scheduled orders. Snapshots count only between start() and
 * stop().
 */
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/orders/services/open_order_writes.h"
#include "app/features/zomato/bindings/zomato_screens.h"

#include "app/core/services/kitchen_settings.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/utils/future_order_utils.h"
#include "app/features/orders/services/bell_sounds.h"
#include "app/features/orders/services/order_completion_alert_service.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/shared_tables_snapshot_service.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <algorithm>

namespace velmora {

using docstore::FieldValue;
using docstore::Map;
using docstore::Value;
using ui::AppLifecycleState;

namespace {

const QString kLog = QStringLiteral("KitchenOrdersListView");

// Gives null for a service that is not registered, so callers test the result and skip that
// feature instead of requiring each service to exist.
template <typename T> T* registered() {
    return ui::Registry::isRegistered<T>() ? &ui::Registry::find<T>() : nullptr;
}

// Null both without a session and with a session that has no profile yet. The pointer borrows from
// the session, so read it at once and do not keep it across a co_await.
const UserProfile* profile() {
    const RestaurantSession* session = registered<RestaurantSession>();
    return session && session->profile.value() ? &*session->profile.value() : nullptr;
}

// Detached is deliberately absent: canRingBell() treats it as silent even when background ringing
// is on.
bool isBackground(AppLifecycleState state) {
    return state == AppLifecycleState::paused || state == AppLifecycleState::inactive ||
           state == AppLifecycleState::hidden;
}

QSet<QString> keySet(const QList<TableGroup>& rounds) {
    QSet<QString> keys;
    for (const TableGroup& round : rounds) {
        keys.insert(round.groupKey);
    }
    return keys;
}

} // namespace

// The callbacks given to the alerts read this controller's fields each time they are called, so a
// changed filter, lifecycle state or setting counts without being pushed to the alerts. Signals of
// the alerts are passed on unchanged, so a page needs to connect only to this controller.
KitchenOrdersController::KitchenOrdersController(TablesRepository repository, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_refresh(
          QStringLiteral("Could not refresh kitchen orders: "),
          [this](const docstore::QuerySnapshot& snapshot) { handleSnapshot(snapshot); },
          [this] { emit changed(); })
    , m_alerts(new KitchenAlerts(
          {[this] { return canRingBell(); }, [this] { return isKitchenForeground(); },
           [this] { return preparationViewInEffect(); }, [this] { return categoryFilterActive(); },
           [this](const TableGroup* round) { return passesSoundGate(round); },
           [this] {
               // Before start() the lifecycle is unknown and is taken as resumed, which makes this
               // false whatever the setting says.
               return KitchenSettings::backgroundOrderRingtoneEnabled().value() &&
                      isBackground(m_lifecycle.value_or(AppLifecycleState::resumed));
           }},
          this)) {
    connect(m_alerts, &KitchenAlerts::decorationsChanged, this,
            &KitchenOrdersController::decorationsChanged);
    connect(m_alerts, &KitchenAlerts::bellRung, this, &KitchenOrdersController::bellRung);
    connect(m_alerts, &KitchenAlerts::newOrderPopupRequested, this,
            &KitchenOrdersController::newOrderPopupRequested);
}

// Does nothing further if the page was already stopped, since stop() returns early then.
KitchenOrdersController::~KitchenOrdersController() {
    stop();
}

// An installed filter replaces the built-in schedule and served filter entirely; see
// applyDisplay(). Setting it does not rebuild the display, so call filtersChanged() when rounds
// are already shown.
void KitchenOrdersController::setDisplayFilter(DisplayFilter filter) {
    m_displayFilter = std::move(filter);
}

void KitchenOrdersController::setSoundGate(SoundGate gate) {
    m_soundGate = std::move(gate);
}

void KitchenOrdersController::setCategoryFilterActive(std::function<bool()> active) {
    m_categoryFilterActive = std::move(active);
}

void KitchenOrdersController::setPreparationAlerts(PreparationAlerts alerts) {
    m_preparationAlerts = std::move(alerts);
}

void KitchenOrdersController::ringBell(KitchenBellSound sound) {
    m_alerts->ringBell(sound);
}

// With no callback installed, the answer is that no category filter is active.
bool KitchenOrdersController::categoryFilterActive() const {
    return m_categoryFilterActive && m_categoryFilterActive();
}

// With no gate installed every round may sound. The round is handed on as a pointer, and the gate
// must cope with whatever the alerts pass.
bool KitchenOrdersController::passesSoundGate(const TableGroup* round) const {
    return !m_soundGate || m_soundGate(round);
}

bool KitchenOrdersController::isAdmin() const {
    const UserProfile* p = profile();
    return p && p->isAdmin();
}

bool KitchenOrdersController::canMarkAsDelivered() const {
    const UserProfile* p = profile();
    return p && p->allowMarkAsDelivered;
}

// Falls back from the profile name to the email, both trimmed: a name of three spaces counts as
// empty and the email is used. The result is empty without a profile or when both are blank, so a
// caller never receives a blank name.
std::optional<QString> KitchenOrdersController::currentCompletedByName() const {
    const UserProfile* p = profile();
    if (!p) {
        return std::nullopt;
    }
    QString name = p->name.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        name = p->email.trimmed();
    }
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// --- Lifecycle of the page ---------------------------------------------------------------------

void KitchenOrdersController::start() {
    // A second start would add each observer again and run every handler twice.
    if (m_started) {
        return;
    }
    // Set before subscribe(), because handleSnapshot() drops whatever arrives while this is false.
    m_started = true;
    m_lifecycle = ui::AppLifecycle::instance().state();
    m_subscriptions += ui::AppLifecycle::instance().addObserver(
        [this](AppLifecycleState state) { setLifecycleState(state); });
    if (RestaurantSession* session = registered<RestaurantSession>()) {
        m_subscriptions += session->scopeRevision.onChanged([this] { onScopeChanged(); });
    }
    // Players are set up now with the setting's present value, so a bell can ring before the
    // stored settings are read, and again below once they are loaded.
    m_alerts->initPlayers(KitchenSettings::backgroundOrderRingtoneEnabled().value());
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda object, which is gone by the
    // time the coroutine resumes after its first wait.
    runDetached(
        [](KitchenOrdersController* self, LifetimeGuard::Watch watch) -> QCoro::Task<void> {
            co_await KitchenSettings::load();
            // The controller can be destroyed while the settings load, so the watch is asked
            // before self is touched.
            if (!watch.alive()) {
                co_return;
            }
            self->m_alerts->initPlayers(KitchenSettings::backgroundOrderRingtoneEnabled().value());
            // The copies and filters must be in place before the rebuild below, which reads them.
            // Rounds that arrived during the load are filtered again there with the stored
            // choices.
            self->loadSettingsCopies();
            self->m_filters.showAllCategories = KitchenSettings::showAllCategories;
            self->m_filters.selectedCategories = KitchenSettings::selectedCategories;
            self->m_filters.selectedMenuItems = KitchenSettings::selectedMenuItems;
            self->m_filters.orderType =
                KitchenDisplayFilterState::orderTypeAt(KitchenSettings::orderTypeFilterIndex);
            self->m_filters.showZomatoOrdersInAll = KitchenSettings::showZomatoOrdersInAll;
            self->rebuildDisplayFromCache();
            emit self->changed();
        }(this, alive),
        kLog, QStringLiteral("Loading the kitchen settings"));
    for (KitchenSettings::Switch* setting :
         {&KitchenSettings::showTableAllOrders(), &KitchenSettings::showServeOrderScreen(),
          &KitchenSettings::preparationViewEnabled(), &KitchenSettings::voiceAnnouncementEnabled(),
          &KitchenSettings::mobileOrdersGridLayout()}) {
        // Five switches share one handler, which rereads them all, so it need not know which one
        // changed.
        m_subscriptions += setting->observable().onChanged([this] { onSettingsChanged(); });
    }
    m_subscriptions += KitchenSettings::backgroundOrderRingtoneEnabled().observable().onChanged(
        [this] { onBackgroundSettingChanged(); });
    subscribe();
    m_minuteTimer = ui::Timer::periodic(kMinuteTickMs, [this] { onMinuteTick(); });
    if (auto* menu = registered<MenuCacheService>()) {
        // A new menu version reruns the display filter over the rounds already held, without
        // waiting for the next snapshot.
        m_subscriptions += menu->menuVersion.onChanged([this] {
            rebuildDisplayFromCache();
            emit changed();
        });
    }
}

// Ends listening, timers and sound but keeps the rounds and the tracking. The flag drops first, so
// a snapshot delivered during the teardown is ignored.
void KitchenOrdersController::stop() {
    if (!m_started) {
        return;
    }
    m_started = false;
    m_subscriptions.clear();
    if (auto* shared = registered<SharedTablesSnapshotService>()) {
        shared->unsubscribe(this);
    }
    m_minuteTimer.cancel();
    m_alerts->cancelTimers();
    m_alerts->releasePlayers();
}

// This controller's address is the subscription key, and stop() unsubscribes with the same key.
// Without the shared service no snapshots come from here.
void KitchenOrdersController::subscribe() {
    if (auto* shared = registered<SharedTablesSnapshotService>()) {
        shared->subscribe(
            this, [this](const docstore::QuerySnapshot& snapshot) { handleSnapshot(snapshot); });
    }
}

// Keeps the values in effect as members, so that onSettingsChanged() can compare the old layout
// with the new one.
void KitchenOrdersController::loadSettingsCopies() {
    m_showTableAllOrders = KitchenSettings::showTableAllOrders().value();
    m_showServeOrderScreen = KitchenSettings::showServeOrderScreen().value();
    m_preparationView = KitchenSettings::preparationViewEnabled().value();
    m_voice = KitchenSettings::voiceAnnouncementEnabled().value();
    m_grid = KitchenSettings::mobileOrdersGridLayout().value();
}

void KitchenOrdersController::setActive(bool active) {
    m_active = active;
    // Read after m_active is stored, since leaving the page may be exactly what takes away the
    // right to ring.
    if (!canRingBell()) {
        m_alerts->stopAllSounds();
    }
    emit changed();
}

void KitchenOrdersController::setLifecycleState(AppLifecycleState state) {
    m_lifecycle = state;
    // On return to the front the shared listener is restarted, so the board does not depend on a
    // connection that was held while the application was away.
    if (state == AppLifecycleState::resumed) {
        if (auto* shared = registered<SharedTablesSnapshotService>()) {
            shared->restart();
        }
    }
    // Players are configured again on the way into the background only if they are meant to ring
    // there.
    if (isBackground(state) && KitchenSettings::backgroundOrderRingtoneEnabled().value()) {
        m_alerts->configurePlayers(KitchenSettings::backgroundOrderRingtoneEnabled().value());
    }
    if (!canRingBell()) {
        m_alerts->stopAllSounds();
    }
}

bool KitchenOrdersController::isKitchenForeground() const {
    return m_lifecycle.value_or(AppLifecycleState::resumed) == AppLifecycleState::resumed &&
           m_active;
}

// Ringing needs either the kitchen page in front or background ringing switched on while the
// application is in the background. Resumed with another page active gives false even with the
// setting on, because resumed is not a background state; paused with the setting on gives true,
// whichever page is active.
bool KitchenOrdersController::canRingBell() const {
    const AppLifecycleState state = m_lifecycle.value_or(AppLifecycleState::resumed);
    if (state == AppLifecycleState::detached) {
        return false;
    }
    if (isKitchenForeground()) {
        return true;
    }
    return KitchenSettings::backgroundOrderRingtoneEnabled().value() && isBackground(state);
}

// Forgets everything learnt from the previous restaurant before subscribing again. Clearing
// m_loaded makes the next board a new baseline for scheduled orders, and clearing m_knownDocIds
// keeps completion marks already stored in the new restaurant from being reported as fresh. A
// leftover tracking would be compared with unrelated tables.
void KitchenOrdersController::onScopeChanged() {
    m_selection.cancel();
    m_decoded.clear();
    m_allRounds.clear();
    m_displayed.clear();
    m_cards.clear();
    m_loaded = false;
    m_tracking = {};
    m_emptyBoard = false;
    m_knownDocIds.clear();
    m_noticeTimes.clear();
    emit boardCleared();
    emit changed();
    subscribe();
}

void KitchenOrdersController::onSettingsChanged() {
    // Must come before loadSettingsCopies(), which overwrites m_grid and would make this
    // comparison always false.
    const bool gridChanged = KitchenSettings::mobileOrdersGridLayout().value() != m_grid;
    loadSettingsCopies();
    // Without the serve screen there is no separate served list to stand on, so the tab returns to
    // all orders and a selection in progress is dropped.
    if (!m_showServeOrderScreen) {
        m_tab = KitchenTab::allOrders;
        m_selection.cancel();
    }
    if (m_preparationView) {
        m_selection.cancel();
    }
    // A layout change arranges the same rounds differently, so the filtering is skipped and
    // changed() alone suffices.
    if (!gridChanged) {
        rebuildDisplayFromCache();
    }
    emit changed();
}

void KitchenOrdersController::onBackgroundSettingChanged() {
    m_alerts->configurePlayers(KitchenSettings::backgroundOrderRingtoneEnabled().value());
    runDetached(KitchenBackgroundAlertService::syncMonitoringEnabled(
                    KitchenSettings::backgroundOrderRingtoneEnabled().value()),
                kLog);
    if (!canRingBell()) {
        m_alerts->stopAllSounds();
    }
}

void KitchenOrdersController::setOrderTab(KitchenTab tab) {
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    m_selection.cancel();
    rebuildDisplayFromCache();
    emit changed();
}

void KitchenOrdersController::setGridLayout(bool grid) {
    if (grid == m_grid) {
        return;
    }
    // The new layout shows at once; saving runs detached and is not waited for.
    m_grid = grid;
    emit changed();
    runDetached(KitchenSettings::setMobileOrdersGridLayout(grid), kLog,
                QStringLiteral("Saving the kitchen layout"));
}

// The Zomato order type turns the preparation view off in effect while leaving the stored setting
// alone, so choosing another type brings it back. Ask this, not m_preparationView, when behaviour
// depends on the view.
bool KitchenOrdersController::preparationViewInEffect() const {
    return m_preparationView && m_filters.orderType != KitchenOrderType::zomato;
}

// --- The board ---------------------------------------------------------------------------------

QList<TableGroup> KitchenOrdersController::applyDisplay(const QList<TableGroup>& rounds) const {
    if (m_displayFilter) {
        const DisplayContext context{m_filters, m_showServeOrderScreen, isServedTab(),
                                     preparationViewInEffect()};
        return m_displayFilter(rounds, context);
    }
    return kitchen_board::scheduleAndServedFilter(rounds, m_showServeOrderScreen, isServedTab());
}

void KitchenOrdersController::setDisplayed(QList<TableGroup> displayed) {
    // The cards are built before the move below, which leaves the argument unusable. Both lists
    // must always come from the same rounds, so set them together.
    m_cards = kitchen_board::mergeGroupsByTable(displayed);
    m_displayed = std::move(displayed);
}

// True for a scheduled round whose time to appear in the kitchen has not come. Its bell is left to
// checkFutureOrderReveals(), which announces it once it is displayed.
bool KitchenOrdersController::shouldSuppressNewOrderAlert(const TableGroup& round) const {
    return round.isFutureOrder &&
           !FutureOrderUtils::isKitchenVisible(round.isFutureOrder, round.scheduledAt);
}

void KitchenOrdersController::handleSnapshot(const docstore::QuerySnapshot& snapshot) {
    if (!m_started) {
        return;
    }
    // A document whose data is unchanged (the live query hands unchanged documents on as they
    // were, so equal maps share their data and compare at once) keeps its decoded order and its
    // rounds, unless a round's time is the moment of handling (lines without a time).
    const qint64 now = Clock::instance().nowMs();
    // Built afresh and swapped in at the end, so documents missing from this snapshot also leave
    // the cache.
    QHash<QString, DecodedOrder> decoded;
    decoded.reserve(snapshot.size());
    KitchenSnapshotRead read;
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        const QString id = doc.id();
        const docstore::Map data = doc.data();
        const auto known = m_decoded.constFind(id);
        DecodedOrder entry;
        if (known != m_decoded.cend() && !known->timedNow && known->data == data) {
            entry = *known;
        } else {
            entry.data = data;
            entry.order = TableOrder::decode(id, data);
            entry.rounds = kitchen_board::reconstructGroups(entry.order, now);
            const QList<OrderLine> lines = entry.order.lines();
            // A line without a time was given the moment of handling as its time. If one of two
            // lines has no time, the document is decoded again at every snapshot, even when its
            // data is equal, or that moment would stay frozen. The same holds for an order with
            // neither lines nor a creation time.
            entry.timedNow =
                std::any_of(lines.cbegin(), lines.cend(),
                            [](const OrderLine& line) { return !line.addedAt().has_value(); }) ||
                (lines.isEmpty() && !entry.order.createdAt);
        }
        read.docIds.append(id);
        if (entry.order.completionNotifiedAtMs) {
            read.completionMarks.append({id, entry.order.name, *entry.order.completionNotifiedAtMs,
                                         entry.order.completionNotifiedBy});
        }
        read.rounds.append(entry.rounds);
        decoded.insert(id, std::move(entry));
    }
    // Rounds were appended document by document, so they are in board order only after this sort
    // across all tables.
    kitchen_board::sortRounds(read.rounds);
    m_decoded = std::move(decoded);
    handleRead(std::move(read));
}

// Takes orders that are already decoded and joins the snapshot path at handleRead(). The document
// cache is emptied because it no longer describes the board, so the next snapshot decodes every
// document.
void KitchenOrdersController::handleOrders(const QList<TableOrder>& orders) {
    if (!m_started) {
        return;
    }
    m_decoded.clear();
    handleRead(kitchen_board::readOrders(orders, Clock::instance().nowMs()));
}

// Both entry points end here. The order of the steps matters: notices compare against the old
// document ids, the decision against the old tracking, and reveals against the old loaded flag, so
// each is used before it is replaced.
void KitchenOrdersController::handleRead(KitchenSnapshotRead read) {
    // No documents at all is a full reset: tracking and notice times go, so the next order is
    // compared with nothing. boardCleared() goes out each time, changed() only if something was
    // shown or this is the first load; repeated empty snapshots therefore cause no redraw.
    if (read.docIds.isEmpty()) {
        m_emptyBoard = true;
        m_knownDocIds.clear();
        m_noticeTimes.clear();
        m_tracking = {};
        const bool shown = !m_displayed.isEmpty() || !m_cards.isEmpty() || !m_loaded;
        m_allRounds.clear();
        m_displayed.clear();
        m_cards.clear();
        m_loaded = true;
        emit boardCleared();
        if (shown) {
            emit changed();
        }
        return;
    }
    // Has to run before the next line, because a mark counts as news only for a document that was
    // known before this snapshot.
    handleCompletionNotices(read.completionMarks);
    m_knownDocIds = QSet<QString>(read.docIds.cbegin(), read.docIds.cend());
    m_allRounds = std::move(read.rounds);

    QList<TableGroup> displayed = applyDisplay(m_allRounds);
    // A board whose rounds are all filtered out counts as empty too, although documents exist.
    if (displayed.isEmpty()) {
        m_emptyBoard = true;
    }
    KitchenTracking next = KitchenTracking::of(m_allRounds);
    // A copy, since m_tracking may be replaced below while the alerts still need the board as it
    // was.
    const KitchenTracking previous = m_tracking;
    const KitchenDecision decision =
        kitchen_board::decide(previous, next, m_emptyBoard, [this](const TableGroup& round) {
            return shouldSuppressNewOrderAlert(round);
        });
    // The empty-board flag is used up by the first rounds after an empty tracking. It is lowered
    // only after decide() has read it, as it is part of that decision.
    if (previous.signatures.isEmpty() && !next.keys.isEmpty() && m_emptyBoard) {
        m_emptyBoard = false;
    }
    // On keep the old tracking stays, so the next snapshot is still compared with the board of the
    // last decision that was acted on.
    if (decision.kind != KitchenDecision::Kind::keep) {
        m_tracking = std::move(next);
    }
    // Needs m_tracking already updated: the new round's key is looked up there, and the alerts
    // receive it as the current board beside the previous one.
    runDecision(decision, previous);
    if (m_preparationAlerts) {
        m_preparationAlerts(displayed, previous, m_emptyBoard);
    }

    QList<KitchenTableCard> cards = kitchen_board::mergeGroupsByTable(displayed);
    // Compares what is on screen: whole table cards in the table view, single rounds otherwise.
    // When equal, the old lists stay and changed() is not sent, so an irrelevant document change
    // causes no redraw.
    const bool same = m_showTableAllOrders ? kitchen_board::sameTableCards(m_cards, cards)
                                           : kitchen_board::sameGroupList(m_displayed, displayed);
    if (!same || !m_loaded) {
        // Must precede setting m_loaded. On the first board the flag is still false, which makes
        // the call record a baseline; afterwards it would ring for scheduled orders that were
        // already due.
        checkFutureOrderReveals(displayed);
        m_displayed = std::move(displayed);
        m_cards = std::move(cards);
        m_loaded = true;
        emit changed();
        triggerDelayedBlinkIfNeeded();
    }
    if (!m_displayed.isEmpty()) {
        m_emptyBoard = false;
    }
}

void KitchenOrdersController::runDecision(const KitchenDecision& decision,
                                          const KitchenTracking& previous) {
    if (decision.kind == KitchenDecision::Kind::newOrder) {
        // A scheduled order announced on arrival is not announced again when it shows.
        const auto round = m_tracking.rounds.constFind(decision.key);
        if (round != m_tracking.rounds.cend() && round->isFutureOrder) {
            m_revealedFutureKeys.insert(decision.key);
        }
    }
    m_alerts->apply(decision, previous, m_tracking);
}

// Refilters the cached rounds and sends displayRebuilt() but not changed(), which callers send
// once their own state is complete. Blinking waits until after the frame, so it starts on the
// rebuilt rounds.
void KitchenOrdersController::rebuildDisplayFromCache() {
    QList<TableGroup> displayed = applyDisplay(m_allRounds);
    checkFutureOrderReveals(displayed);
    setDisplayed(std::move(displayed));
    emit displayRebuilt();
    afterFrame([this] { triggerDelayedBlinkIfNeeded(); });
}

void KitchenOrdersController::filtersChanged() {
    rebuildDisplayFromCache();
    emit changed();
}

// Scheduled rounds become due by the clock alone, with no document change, so the filter is rerun
// each tick. With keys {a, b} before and {a, b, c} after, changed() is sent; if the keys are
// equal, only the minute counter moves.
void KitchenOrdersController::onMinuteTick() {
    const QSet<QString> before = keySet(m_displayed);
    QList<TableGroup> displayed = applyDisplay(m_allRounds);
    checkFutureOrderReveals(displayed);
    setDisplayed(std::move(displayed));
    const QSet<QString> after = keySet(m_displayed);
    m_minuteCounter.set(m_minuteCounter.value() + 1);
    triggerDelayedBlinkIfNeeded();
    if (before != after) {
        emit changed();
    }
}

void KitchenOrdersController::checkFutureOrderReveals(const QList<TableGroup>& displayed) {
    // Until the first snapshot is shown (after opening the page or a restaurant switch) what is
    // displayed is the baseline: a scheduled order already due then is no news.
    const QSet<QString> keys = keySet(displayed);
    if (!m_loaded) {
        m_revealBaseline = keys;
        return;
    }
    // With baseline {a} and displayed {a, b}, a scheduled b is announced and the baseline becomes
    // {a, b}. If b is filtered away and later returns, it is missing from the baseline again, but
    // m_revealedFutureKeys keeps it silent. Ordinary rounds are skipped, as decide() handles their
    // arrival.
    for (const TableGroup& round : displayed) {
        if (m_revealBaseline.contains(round.groupKey) || !round.isFutureOrder) {
            continue;
        }
        // In the preparation view a round is passed over without being marked as revealed, but it
        // still enters the baseline below. Leaving that view while the round stays displayed
        // therefore does not ring for it.
        if (m_revealedFutureKeys.contains(round.groupKey) || preparationViewInEffect()) {
            continue;
        }
        // The announcement works from the tracking, so it is brought up to the cached rounds
        // first; a minute tick or filter change has not passed through handleRead().
        m_tracking = KitchenTracking::of(m_allRounds);
        m_revealedFutureKeys.insert(round.groupKey);
        m_alerts->announceNewRound(round.groupKey, m_tracking);
    }
    m_revealBaseline = keys;
}

// Reports at most one completion per snapshot, the latest one. With t1 known at time 100, a mark
// of 100 is old and one of 200 is news; a known table with no earlier mark is news as well. A
// table seen for the first time is skipped, so opening the page does not replay stored marks.
void KitchenOrdersController::handleCompletionNotices(const QList<KitchenCompletionMark>& marks) {
    QHash<QString, qint64> times;
    for (const KitchenCompletionMark& mark : marks) {
        times.insert(mark.docId, mark.atMs);
    }
    const QSet<QString> known = m_knownDocIds;
    const QHash<QString, qint64> previous = m_noticeTimes;
    // Stored even for users who are not admins, so marks seen before someone becomes admin are not
    // reported later as new.
    m_noticeTimes = times;
    if (!isAdmin()) {
        return;
    }
    const KitchenCompletionMark* taken = nullptr;
    for (const KitchenCompletionMark& mark : marks) {
        if (!known.contains(mark.docId)) {
            continue;
        }
        const auto old = previous.constFind(mark.docId);
        if (old != previous.cend() && *old == mark.atMs) {
            continue;
        }
        // On equal times the later entry in the list wins.
        if (!taken || mark.atMs >= taken->atMs) {
            taken = &mark;
        }
    }
    if (!taken) {
        return;
    }
    // Copied out because the work below runs after the frame, when the list that taken points into
    // may be gone.
    const QString name = taken->name;
    const QString by = taken->notifiedBy.trimmed().isEmpty() ? QStringLiteral("Staff")
                                                             : taken->notifiedBy.trimmed();
    // Table name and time together identify one completion, so a second completion of the same
    // table has a different key.
    const QString alertKey = name + u'|' + QString::number(taken->atMs);
    // The foreground state is taken at arrival for the alert service and asked again after the
    // frame, so the notice is not shown if the user has left in between.
    const bool wasInFront = isKitchenForeground();
    afterFrame([this, name, by, alertKey, wasInFront] {
        auto* alerts = registered<OrderCompletionAlertService>();
        if (!alerts) {
            return;
        }
        const bool show = alerts->handleNotify(wasInFront, alertKey, by, name);
        if (show && isKitchenForeground()) {
            emit completionNoticeReady(name, by);
        }
    });
}

// The fetched snapshot goes to handleSnapshot() through the callback given in the constructor, so
// it meets the same comparison and alert rules as a live one.
QCoro::Task<void> KitchenOrdersController::refresh() {
    return m_refresh.run(m_repository);
}

// --- Actions -----------------------------------------------------------------------------------

QCoro::Task<void> KitchenOrdersController::setKitchenPriority(QString docId, bool on) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    try {
        co_await OpenOrderWrites(m_repository).setKitchenPriority(docId, on);
    } catch (const std::exception& error) {
        if (alive.alive()) {
            ui::MessageBar::showText(QStringLiteral("Could not update priority: ") +
                                     QString::fromUtf8(error.what()));
        }
    }
}

QCoro::Task<void> KitchenOrdersController::markZomatoOrderServed(QString name, QString docId) {
    Q_UNUSED(name);
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // Serving acts on the whole order, so it is refused while a category filter may hide part of
    // it, and for users without the delivery permission. Both refusals are silent and come before
    // the bell.
    if (categoryFilterActive() || !canMarkAsDelivered()) {
        co_return;
    }
    // Rings at once, before the writes, so the sound confirms the tap and not a successful serve.
    m_alerts->ringBell(KitchenBellSound::removal);
    // Everything the serve needs is taken now: it runs to its end even if the page goes.
    const std::optional<QString> completedBy = currentCompletedByName();
    // Priority is cleared before the serve, as a separate write; if the serve then fails, the
    // priority stays cleared.
    try {
        co_await OpenOrderWrites(m_repository).setKitchenPriority(docId, false);
    } catch (const std::exception&) {
        // A missing document or a failed clear does not stop the serve.
    }
    try {
        QCoro::Task<void> serving = zomato_screens::serveOrder(completedBy, docId);
        co_await std::move(serving);
    } catch (const std::exception& error) {
        if (alive.alive()) {
            ui::MessageBar::showText(QStringLiteral("Could not mark as served: ") +
                                     errorMessage(error));
        }
        co_return;
    }
    // The serve may finish after the page has gone, in which case no message is shown.
    if (alive.alive()) {
        ui::MessageBar::showText(QStringLiteral("Zomato order served."), 4000);
    }
}

// --- Alerts ------------------------------------------------------------------------------------

void KitchenOrdersController::afterFrame(std::function<void()> fn) {
    ui::runAfterFrame(this, std::move(fn));
}

void KitchenOrdersController::triggerDelayedBlinkIfNeeded() {
    // The visible rounds: all rounds of the table cards, or the displayed rounds.
    if (!m_showTableAllOrders) {
        m_alerts->triggerDelayedBlinkIfNeeded(m_displayed, Clock::instance().nowMs());
        return;
    }
    // In the table view a card may hold several rounds, so the rounds of all cards are gathered
    // into one list before the alerts look at their age.
    QList<TableGroup> visible;
    for (const KitchenTableCard& card : m_cards) {
        visible.append(card.rounds);
    }
    m_alerts->triggerDelayedBlinkIfNeeded(visible, Clock::instance().nowMs());
}

} // namespace velmora
