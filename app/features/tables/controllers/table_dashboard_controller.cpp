/*
 * Holds the dashboard's state and runs its actions on open orders. Snapshots of the shared query
 * pass through handleBoard, which compares the new board with the old one for alerts before
 * replacing it. Actions write through the order writes or the round outbox, then adjust the board
 * at once or leave that to the next snapshot. Actions suspend, so they copy what they need from
 * the board beforehand and check a lifetime watch afterwards. start and stop bracket the
 * subscriptions, and changed tells views to read the state again.
 */
#include "app/features/tables/controllers/table_dashboard_controller.h"

#include "app/core/services/dashboard_settings.h"
#include "app/core/services/dashboard_table_filter_settings.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/services/staff_order_edit_permission.h"
#include "app/core/utils/order_name_utils.h"
#include "app/features/activity_log/services/activity_log_service.h"
#include "app/features/orders/services/order_completion_alert_service.h"
#include "app/features/orders/services/round_outbox.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/shared_tables_snapshot_service.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/zomato/services/zomato_clipboard_paste_service.h"
#include "app/records/bill.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace velmora {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

namespace {

const QString kLog = QStringLiteral("TableDashboard");

// Null when the type is not registered. Otherwise find is used, which creates a lazily registered
// service on its first use.
template <typename T> T* registered() {
    return ui::Registry::isRegistered<T>() ? &ui::Registry::find<T>() : nullptr;
}

RestaurantSession* session() {
    return registered<RestaurantSession>();
}

// Gives all lines without a time the same one, read once, so that the lines of one round agree.
// Lines that already carry a time keep it.
QList<OrderLine> stamped(QList<OrderLine> lines) {
    const Timestamp now = Timestamp::fromDateTime(Clock::instance().now());
    for (OrderLine& line : lines) {
        if (!line.addedAt()) {
            line.setAddedAt(now);
        }
    }
    return lines;
}

// A finished task for callbacks that have to return one after the controller is gone.
QCoro::Task<void> nothing() {
    co_return;
}

// The counterpart for callbacks that report success: the caller sees an action that was not
// carried out.
QCoro::Task<bool> refused() {
    co_return false;
}

void logFailure(const std::exception& error) {
    debugLog(kLog, QStringLiteral("ERROR: Failed to update Firestore: ") +
                       QString::fromUtf8(error.what()));
}

} // namespace

// The outbox is shared and may live longer than this controller, so its store function captures a
// copy of the repository rather than this.
TableDashboardController::TableDashboardController(TablesRepository repository, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_writes(m_repository)
    , m_outbox(std::make_shared<RoundOutbox>(
          nullptr, [repository = m_repository] { return repository.tables().store(); }))
    , m_refresh(
          QStringLiteral("Could not refresh tables: "),
          [this](const docstore::QuerySnapshot& snapshot) { handleSnapshot(snapshot); },
          [this] { emit changed(); }) {
    setOutboxSignals();
    m_blinkTimer.setSingleShot(true);
    // Ends the blink of the names collected since the last time-out. scheduleBlink restarts the
    // timer for each new event, so names from several close events stop together.
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinking.subtract(m_pendingBlink);
        m_pendingBlink.clear();
        emit changed();
    });
}

TableDashboardController::~TableDashboardController() {
    stop();
}

bool TableDashboardController::isAdmin() const {
    return StaffOrderEditPermission::isAdmin();
}

bool TableDashboardController::canMarkAsDelivered() const {
    return MarkAsDeliveredPermission::canMarkAsDelivered();
}

bool TableDashboardController::canModifyLatestRound(const QList<OrderRound>& rounds) const {
    return StaffOrderEditPermission::canModifyLatestGroup(rounds);
}

// Who is recorded as the author of a write. Id and name are trimmed, and a blank name falls back
// to the e-mail. Without an id, or with both names blank, there is no author: a profile with id
// "u1", name "  " and no e-mail gives nothing.
std::optional<TableDashboardController::AddedByUser>
TableDashboardController::currentAddedByUser() const {
    const RestaurantSession* s = session();
    if (!s || !s->profile.value()) {
        return std::nullopt;
    }
    const UserProfile& profile = *s->profile.value();
    QString name = profile.name.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        name = profile.email.trimmed();
    }
    if (profile.uid.trimmed().isEmpty() || name.isEmpty()) {
        return std::nullopt;
    }
    return AddedByUser{profile.uid.trimmed(), name};
}

// Repeated calls do nothing until stop. The filter, the dashboard settings, the outbox and the
// lifecycle observer are set up even when nobody is signed in; the order query and the menu need a
// profile. If someone signs in later, the scope change handler subscribes.
void TableDashboardController::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    // Registered before the profile is read, so that a restaurant change from here on is noticed.
    if (RestaurantSession* s = session()) {
        m_subscriptions += s->scopeRevision.onChanged([this] { onScopeChanged(); });
    }
    runDetached(loadFilter(), kLog, QStringLiteral("Loading the table filter"));
    const bool signedIn = session() && session()->profile.value().has_value();
    if (signedIn) {
        // Set before subscribing, because the first snapshot is what clears it in handleBoard.
        m_loading = true;
        subscribe();
        runDetached(loadMenu(), kLog, QStringLiteral("Loading the menu"));
        if (auto* menu = registered<MenuCacheService>()) {
            m_subscriptions += menu->menuVersion.onChanged([this] {
                runDetached(reloadMenuFromCache(), kLog, QStringLiteral("Reloading the menu"));
            });
        }
    }
    runDetached(DashboardSettings::load(), kLog, QStringLiteral("Loading the dashboard settings"));
    startStaffRefreshTimer();
    resumeOutbox();
    // A connection may have gone stale while the app was in the background, so the shared query is
    // opened again on resume. The callback captures nothing and finds the service when it runs.
    m_subscriptions += ui::AppLifecycle::instance().addObserver([](ui::AppLifecycleState state) {
        if (state == ui::AppLifecycleState::resumed) {
            if (auto* shared = registered<SharedTablesSnapshotService>()) {
                shared->restart();
            }
        }
    });
    emit changed();
}

// Also called by the destructor, and harmless when never started. The shared query knows this
// object by its address, so it must be unsubscribed before the object dies. The outbox is left
// alone: rounds that wait there do not depend on the screen.
void TableDashboardController::stop() {
    if (!m_started) {
        return;
    }
    m_started = false;
    m_subscriptions.clear();
    m_blinkTimer.stop();
    m_staffRefresh.cancel();
    if (auto* shared = registered<SharedTablesSnapshotService>()) {
        shared->unsubscribe(this);
    }
}

void TableDashboardController::subscribe() {
    if (auto* shared = registered<SharedTablesSnapshotService>()) {
        shared->subscribe(
            this, [this](const docstore::QuerySnapshot& snapshot) { handleSnapshot(snapshot); });
    }
}

// The condition is read when the screen starts: staff whose edits are time-limited.
void TableDashboardController::startStaffRefreshTimer() {
    m_staffRefresh.cancel();
    // A time limit runs out without any data changing, so the views need a periodic signal to ask
    // canModifyLatestRound again. Admins, and a limit of 0 minutes, need no timer.
    if (!StaffOrderEditPermission::isAdmin() && StaffOrderEditPermission::limitMinutes() > 0) {
        m_staffRefresh = ui::Timer::periodic(kStaffRefreshMs, [this] { emit changed(); });
    }
}

// Drops what belonged to the previous restaurant before subscribing again, so that its orders are
// neither shown nor compared with the first snapshot of the new one. The signal goes out first, so
// that views show the empty, loading state. After a sign-out nothing is subscribed and loading
// stays off.
void TableDashboardController::onScopeChanged() {
    m_selection.cancel();
    const bool signedIn = session() && session()->profile.value().has_value();
    m_loading = signedIn;
    m_board = DashboardBoard();
    m_selfNotifiedDocIds.clear();
    m_blinking.clear();
    m_pendingBlink.clear();
    m_menuItems.clear();
    m_lastSent.clear();
    emit changed();
    if (signedIn) {
        subscribe();
    }
}

// Emits nothing: the flag is read when an event comes in, to decide on the bell and on showing a
// completion notice.
void TableDashboardController::setActive(bool active) {
    m_active = active;
}

void TableDashboardController::setSelectedTab(DashboardTab tab) {
    m_tab = tab;
    emit changed();
}

// The tab's names narrowed by the filter, computed on each call, so there is no cached list to
// keep up to date.
QStringList TableDashboardController::shownNames() const {
    return DashboardBoard::filtered(m_board.tabNames(m_tab), m_filter);
}

void TableDashboardController::handleSnapshot(const docstore::QuerySnapshot& snapshot) {
    handleBoard(DashboardBoard::fromSnapshot(snapshot, &m_board));
}

// Takes the next state of all orders. Alerts are differences between two boards, so both checks
// must run while m_board is still the old one, and with the filter as it was before vanished names
// are dropped from it.
void TableDashboardController::handleBoard(DashboardBoard next) {
    const QSet<QString> changedNames = m_board.adoptUnchangedRounds(next);
    // A snapshot without any difference keeps the current board and sends no signal, except that
    // the first one, for example of a restaurant without orders, has to end the loading state.
    if (changedNames.isEmpty()) {
        if (m_loading) {
            m_loading = false;
            emit changed();
        }
        return;
    }
    if (const auto serve = m_board.serveEventTo(next, m_filter, changedNames)) {
        // Cards blink even while the page is hidden, but the bell needs an active page and the
        // ringtone setting. The event and item keys go along, so the bell service can tell one
        // event from another.
        scheduleBlink(serve->names);
        if (m_active && DashboardSettings::serveRingtoneEnabled().value()) {
            if (auto* bell = registered<ServeNotificationService>()) {
                bell->tryPlayServeAlert(true, serve->eventKey, false, serve->itemKeyIds);
            }
        }
    }
    if (isAdmin()) {
        if (const auto notice = m_board.completionNoticeTo(next, m_filter, m_selfNotifiedDocIds)) {
            handleNotice(*notice);
        }
    }
    m_loading = false;
    m_board = std::move(next);
    bool dropped = false;
    // Removes filter names that are no longer on the board: with {"Table 1", "Table 2"} and Table
    // 2 gone, {"Table 1"} remains. erase returns the next position, so the iterator advances by
    // hand only for names that stay.
    for (auto it = m_filter.begin(); it != m_filter.end();) {
        if (!m_board.contains(*it)) {
            it = m_filter.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // Must follow the replacement of the board, whose paid orders it goes through.
    readBillTotals();
    emit changed();
    // Saved only when a name was dropped, which spares a settings write on each snapshot.
    if (dropped) {
        runDetached(DashboardTableFilterSettings::saveSelection(m_filter), kLog,
                    QStringLiteral("Saving the table filter"));
    }
}

// Restarting the timer prolongs a running blink: with Table 1 reported first and Table 2 half a
// period later, both stop one full period after the second report. An empty list leaves a running
// timer untouched.
void TableDashboardController::scheduleBlink(const QStringList& names) {
    if (names.isEmpty()) {
        return;
    }
    m_blinkTimer.stop();
    for (const QString& name : names) {
        m_blinking.insert(name);
        m_pendingBlink.insert(name);
    }
    m_blinkTimer.start(kServeBlinkMs);
}

// Runs from the event loop, after handleBoard has put the new board in place, so that whoever
// shows the notice finds the current state. The alert service is told whether the page was active
// when the snapshot came; the notice itself also needs the page to be active at the later moment.
void TableDashboardController::handleNotice(const DashboardCompletionNotice& notice) {
    const bool wasActive = m_active;
    QPointer<TableDashboardController> self(this);
    QTimer::singleShot(0, this, [self, notice, wasActive] {
        if (!self) {
            return;
        }
        auto* alerts = registered<OrderCompletionAlertService>();
        if (!alerts) {
            return;
        }
        const bool show =
            alerts->handleNotify(wasActive, notice.alertKey(), notice.notifiedBy, notice.name);
        if (show && self->m_active) {
            emit self->completionNoticeReady(notice);
        }
    });
}

// Empty for an unpaid order, for one without a bill id, and until readBillTotal has delivered. The
// key is the trimmed bill id, as in readBillTotals.
std::optional<qint64> TableDashboardController::billTotal(const QString& name) const {
    const TableOrder* order = m_board.order(name);
    if (!order || !order->isPaid || order->lastTransactionId.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const auto it = m_billTotals.constFind(order->lastTransactionId.trimmed());
    return it == m_billTotals.cend() ? std::nullopt : std::optional<qint64>(it.value());
}

void TableDashboardController::readBillTotals() {
    for (const QString& name : m_board.names()) {
        const TableOrder& order = *m_board.order(name);
        const QString billDocId = order.lastTransactionId.trimmed();
        if (order.isPaid && !billDocId.isEmpty() && !m_billReads.contains(billDocId)) {
            // Marked before the read starts, so that snapshots arriving while it runs, or after it
            // failed, do not start another. Two orders with the same bill id share one read.
            m_billReads.insert(billDocId);
            runDetached(readBillTotal(billDocId), kLog, QStringLiteral("Reading a bill's total"));
        }
    }
}

QCoro::Task<void> TableDashboardController::readBillTotal(QString billDocId) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // A bill that cannot be read is not asked for again: the card keeps the lines' total.
    const docstore::DocumentSnapshot bill = co_await TransactionsRepository()
                                                .collection(TransactionsRepository::kTransactions)
                                                .doc(billDocId)
                                                .get();
    // Checked before touching the map, since the controller may be gone by now. A missing bill
    // leaves no entry, so billTotal stays empty for it.
    if (!alive.alive() || !bill.exists()) {
        co_return;
    }
    m_billTotals.insert(billDocId, Bill::decode(billDocId, bill.data()).total);
    emit changed();
}

QCoro::Task<void> TableDashboardController::loadFilter() {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // Both settings are read into locals and applied together, so that views redraw once and never
    // see one without the other.
    QSet<QString> selection = co_await DashboardTableFilterSettings::loadSelection();
    const bool grid = co_await DashboardTableFilterSettings::loadMobileGridLayout();
    if (!alive.alive()) {
        co_return;
    }
    m_filter = std::move(selection);
    m_mobileGrid = grid;
    emit changed();
}

// The change is applied and shown before it is saved, so the screen does not wait for the settings
// store. What is saved is a copy taken before the wait, as the member may change or vanish during
// it.
QCoro::Task<void>
TableDashboardController::updateFilter(std::function<void(QSet<QString>&)> change) {
    change(m_filter);
    emit changed();
    const QSet<QString> selection = m_filter;
    co_await DashboardTableFilterSettings::saveSelection(selection);
}

QCoro::Task<void> TableDashboardController::toggleMobileLayout() {
    m_mobileGrid = !m_mobileGrid;
    emit changed();
    const bool grid = m_mobileGrid;
    co_await DashboardTableFilterSettings::saveMobileGridLayout(grid);
}

// The cached menu is preferred; ensureLoaded runs only when the cache holds nothing. Each wait is
// followed by a check that the controller still exists. A failure is logged and leaves the present
// menu as it is.
QCoro::Task<void> TableDashboardController::loadMenu() {
    auto* menu = registered<MenuCacheService>();
    if (!menu) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    try {
        QList<MenuCacheItem> items = co_await menu->loadFromCacheOnly();
        if (!alive.alive()) {
            co_return;
        }
        if (items.isEmpty()) {
            items = co_await menu->ensureLoaded();
            if (!alive.alive()) {
                co_return;
            }
        }
        m_menuItems = std::move(items);
        emit changed();
    } catch (const std::exception& error) {
        debugLog(kLog,
                 QStringLiteral("Error loading cached menu: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> TableDashboardController::reloadMenuFromCache() {
    auto* menu = registered<MenuCacheService>();
    if (!menu) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    try {
        QList<MenuCacheItem> items = co_await menu->loadFromCacheOnly();
        // An empty cache is ignored here, so that a reload cannot blank a menu that is already
        // shown.
        if (alive.alive() && !items.isEmpty()) {
            m_menuItems = std::move(items);
            emit changed();
        }
    } catch (const std::exception& error) {
        debugLog(kLog,
                 QStringLiteral("Error reloading menu cache: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> TableDashboardController::refresh() {
    return m_refresh.run(m_repository);
}

// Writes an order's rounds, paid state, remarks and bill id under the revision this device last
// saw, and returns the new revision. An empty result means that nothing was written because the
// order is another one or changed elsewhere. Errors of the store are logged and passed on, so
// callers must handle both ways of failing.
QCoro::Task<std::optional<qint64>>
TableDashboardController::updateOrderLines(QString name, QList<OrderRound> rounds, bool isPaid,
                                           QString remarks, QString lastTransactionId,
                                           QString docId) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const TableOrder* known = m_board.order(name);
    // Noted now, because the rounds are moved into the write before the messages below are
    // decided.
    const bool hasRounds = !rounds.isEmpty();
    if (!docId.isEmpty() && known && !known->id.isEmpty() && known->id != docId) {
        // The board shows another order of that name now: its rounds and revision are not this
        // order's, so nothing is written over it.
        if (hasRounds && alive.alive()) {
            ui::MessageBar::showText(kChangedElsewhere, 4000);
        }
        co_return std::nullopt;
    }
    // Collects what the board knows before the wait. The id comes from the caller, else from the
    // board; without either, the write goes by name. An order that is not on the board counts as
    // seen at revision 0.
    OpenOrderWrites::RoundsWrite write;
    write.name = name;
    if (!docId.isEmpty()) {
        write.docId = docId;
    } else if (known && !known->id.isEmpty()) {
        write.docId = known->id;
    }
    write.rounds = std::move(rounds);
    write.isPaid = isPaid;
    write.remarks = remarks;
    write.lastTransactionId = lastTransactionId;
    write.seenRevision = known ? known->revision : 0;
    if (known) {
        write.seenAddedBy = known->addedBy;
    }
    if (const auto user = currentAddedByUser()) {
        write.author = OpenOrderWrites::Author{user->id, user->name};
    }
    std::optional<OpenOrderWrites::RoundsWritten> written;
    try {
        written = co_await m_writes.writeRounds(std::move(write));
    } catch (const std::exception& error) {
        logFailure(error);
        throw;
    }
    // The write has happened, so its revision is still returned, but the board and the message bar
    // are left alone.
    if (!alive.alive()) {
        co_return written ? std::optional<qint64>(written->revision) : std::nullopt;
    }
    // A refused write is announced only when it carried rounds; marking an order paid without
    // rounds leaves the telling to the caller.
    if (!written) {
        if (hasRounds) {
            ui::MessageBar::showText(kChangedElsewhere, 4000);
        }
        co_return std::nullopt;
    }
    // Checked again, as a snapshot may have removed the order during the write. Taking over the
    // new revision at once matters: the next write would otherwise be sent with the old one and
    // could be refused as a conflict with this device's own change.
    if (m_board.contains(name)) {
        TableOrder& order = m_board.orderRef(name);
        order.revision = written->revision;
        if (!lastTransactionId.isEmpty()) {
            order.lastTransactionId = lastTransactionId;
        }
        if (written->addedBy) {
            order.addedBy = *written->addedBy;
        }
    }
    co_return written->revision;
}

// Hands new lines to the outbox as one round. True means that the outbox took the round, not that
// the server stored it; a later refusal arrives by the outbox's signal. offerRetry selects how a
// failed search for the order is told: by a message and false when set, by an exception otherwise.
QCoro::Task<bool> TableDashboardController::sendRound(QString name, QList<OrderLine> lines,
                                                      QString remarks, bool offerRetry,
                                                      QString docId) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    if (docId.isEmpty()) {
        if (const TableOrder* known = m_board.order(name)) {
            docId = known->id;
        }
    }
    // Neither the caller nor the board knows the id, so the store is asked by name. The error is
    // kept rather than handled in the catch, because what happens to it depends on the checks that
    // follow.
    if (docId.isEmpty()) {
        std::optional<QString> found;
        std::exception_ptr error;
        QString failure;
        try {
            found = co_await m_writes.findOrderId(name);
        } catch (const std::exception& e) {
            logFailure(e);
            error = std::current_exception();
            failure = errorMessage(e);
        }
        // Comes before the rethrow, so a controller that is gone ends quietly with false.
        if (!alive.alive()) {
            co_return false;
        }
        // Callers that do their own reporting get the original exception. The AppError below is
        // for the other case, where the search worked but found no open order.
        if (error && !offerRetry) {
            std::rethrow_exception(error);
        }
        if (!found) {
            const QString message =
                error ? QStringLiteral("Could not send the new items of %1: %2").arg(name, failure)
                      : QStringLiteral("%1 is no longer open, so the new items were not sent.")
                            .arg(name);
            if (!offerRetry) {
                throw AppError(message);
            }
            ui::MessageBar::showText(message, 8000);
            co_return false;
        }
        docId = *found;
    }
    // Numbered after every round this device knows of the order, its own waiting ones included.
    const QString orderPath = m_repository.tables().doc(docId).path();
    // From here to the hand-over to the outbox nothing is awaited, so no other call can take the
    // same round number in between. The board's rounds count only when its entry is this very
    // order, since another order may bear the name.
    QList<OrderRound> known;
    if (const TableOrder* order = m_board.order(name); order && order->id == docId) {
        known = order->rounds;
    }
    for (const RoundOutbox::Entry& waiting : m_outbox->forOrder(orderPath)) {
        known.append(OrderRound(waiting.round.groupIndex, waiting.round.lines));
    }
    // Covers the gap in which a round has left the outbox but is not in a snapshot yet. With
    // groups 0 and 1 on the board and group 2 just landed, an empty placeholder with index 2 is
    // added; without it the next round would be numbered as if 1 were the latest.
    if (const auto sent = m_lastSent.constFind(orderPath); sent != m_lastSent.cend()) {
        const bool onBoard = std::any_of(known.cbegin(), known.cend(), [&](const OrderRound& r) {
            return r.roundId() == sent->second;
        });
        if (!onBoard) {
            known.append(OrderRound(sent->first, {})); // landed; no snapshot has brought it yet
        }
    }
    OpenOrderWrites::SentRound round =
        OpenOrderWrites::makeRound(orderPath, name, known, stamped(std::move(lines)),
                                   docstore::Timestamp::fromDateTime(Clock::instance().now()));
    // Stored before the round is moved away. One entry per order is enough, as the latest round
    // has the highest number.
    m_lastSent.insert(orderPath, {round.groupIndex, round.id});
    round.remarks = remarks;
    QString userId;
    if (const auto user = currentAddedByUser()) {
        round.author = OpenOrderWrites::Author{user->id, user->name};
        userId = user->id;
    }
    // False means that the round could not be kept on this device. It is still queued in memory,
    // so the user is warned and the call counts as a success.
    if (!m_outbox->add(std::move(round), userId)) {
        ui::MessageBar::showText(
            QStringLiteral("The new items of %1 could not be kept on this device; they are sent "
                           "while Velmora stays open.")
                .arg(name),
            8000);
    }
    if (alive.alive()) {
        emit changed();
    }
    co_return true;
}

// Looks by the order's name and includes refused rounds, which wait for a retry.
bool TableDashboardController::hasUnsentRound(const QString& name) const {
    for (const RoundOutbox::Entry& e : m_outbox->entries()) {
        if (e.round.orderName == name) {
            return true;
        }
    }
    return false;
}

// Restarts the refused rounds of that name and leaves those still on their way alone. False when
// there was nothing to retry.
QCoro::Task<bool> TableDashboardController::retryRound(QString name) {
    bool any = false;
    for (const RoundOutbox::Entry& e : m_outbox->entries()) {
        if (e.round.orderName == name && e.refused) {
            m_outbox->retry(e.round.id);
            any = true;
        }
    }
    co_return any;
}

QList<TableDashboardController::PendingRound>
TableDashboardController::pendingRounds(const QString& name) const {
    QList<PendingRound> result;
    const TableOrder* order = m_board.order(name);
    for (const RoundOutbox::Entry& e : m_outbox->entries()) {
        // With a known id, the order is matched by the end of its path, otherwise by name. The
        // slash is needed: id "1" would match a path ending in "/11" by its last character, while
        // "/1" does not.
        const bool ofOrder = order && !order->id.isEmpty()
                                 ? e.round.orderPath.endsWith(u'/' + order->id)
                                 : e.round.orderName == name;
        if (ofOrder) {
            result.append({e.round.id, e.refused, e.error});
        }
    }
    return result;
}

// The stored order with its waiting rounds added at the end, so that sent items show before the
// server has them. It works on a copy, so the board keeps stored rounds only. For an unknown name
// it returns an order with just the name and any waiting rounds.
TableOrder TableDashboardController::shownOrder(const QString& name) const {
    const TableOrder* stored = m_board.order(name);
    TableOrder order = stored ? *stored : TableOrder();
    if (!stored) {
        order.name = name;
    }
    // A round can be in a snapshot while the outbox still holds it. Comparing ids keeps its items
    // from appearing twice.
    QSet<QString> shown;
    for (const OrderRound& round : order.rounds) {
        shown.insert(round.roundId());
    }
    for (const RoundOutbox::Entry& e : m_outbox->entries()) {
        const bool ofOrder = !order.id.isEmpty() ? e.round.orderPath.endsWith(u'/' + order.id)
                                                 : e.round.orderName == name;
        if (ofOrder && !shown.contains(e.round.id)) {
            order.rounds.append(OrderRound(e.round.groupIndex, e.round.lines));
        }
    }
    return order;
}

// Replaces the outbox; null or the present one is ignored. The old one may live on elsewhere, so
// its signals are cut first. Before start nothing is resumed, because start does that itself.
void TableDashboardController::setOutbox(std::shared_ptr<RoundOutbox> outbox) {
    if (!outbox || outbox == m_outbox) {
        return;
    }
    if (m_outbox) {
        m_outbox->disconnect(this);
    }
    m_outbox = std::move(outbox);
    setOutboxSignals();
    if (m_started) {
        resumeOutbox();
    }
}

// Has to be repeated for each new outbox. With this object as context, the connections end with
// it, even if the shared outbox lives on.
void TableDashboardController::setOutboxSignals() {
    connect(m_outbox.get(), &RoundOutbox::changed, this, [this] { emit changed(); });
    connect(m_outbox.get(), &RoundOutbox::refused, this,
            [this](const QString& roundId) { showRefusedRound(roundId); });
}

// Resumes for the signed-in user, or with an empty id when there is none.
void TableDashboardController::resumeOutbox() {
    if (const auto user = currentAddedByUser()) {
        m_outbox->resume(user->id);
    } else {
        m_outbox->resume(QString());
    }
}

void TableDashboardController::showRefusedRound(const QString& roundId) {
    const std::optional<RoundOutbox::Entry> e = m_outbox->find(roundId);
    // The round may have left the outbox by now, in which case there is nothing to report.
    if (!e) {
        return;
    }
    ui::MessageBarOptions message;
    message.title = QStringLiteral("Order not sent to kitchen");
    message.message = QStringLiteral("The server refused the new items of %1: %2")
                          .arg(e->round.orderName, e->error);
    message.durationMs = kRefusedMessageMs;
    message.actionLabel = QStringLiteral("Retry");
    // The message can stay on screen longer than the controller exists, so Retry holds a weak
    // pointer and the round's id instead of the entry.
    QPointer<TableDashboardController> self(this);
    message.onAction = [self, roundId] {
        if (self) {
            self->m_outbox->retry(roundId);
        }
    };
    ui::MessageBar::show(message);
}

// Equal names end at once. The board follows only when the store reports a rename, so a refused
// one leaves the old name in place; exceptions go to the caller.
QCoro::Task<void> TableDashboardController::renameOrder(QString oldName, QString newName,
                                                        QString docId) {
    if (oldName == newName) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    QString id = docId;
    if (id.isEmpty()) {
        if (const TableOrder* known = m_board.order(oldName)) {
            id = known->id;
        }
    }
    const std::optional<QString> renamed = co_await m_writes.renameOrder(id, oldName, newName);
    if (renamed && alive.alive()) {
        m_board.rename(oldName, newName, *renamed);
        emit changed();
    }
}

// Returns the new document's id, or nothing when the order was not created, for example because
// the name is in use. It leaves the board alone, so callers that need the order there at once must
// add it.
QCoro::Task<std::optional<QString>>
TableDashboardController::createOrder(QString name, QList<OrderRound> rounds, bool isPaid,
                                      QString remarks, bool isFuture,
                                      std::optional<QDateTime> scheduledAt) {
    OpenOrderWrites::NewOrder order;
    order.name = std::move(name);
    order.rounds = std::move(rounds);
    order.isPaid = isPaid;
    order.remarks = std::move(remarks);
    order.isFutureOrder = isFuture;
    order.scheduledAt = std::move(scheduledAt);
    if (const auto user = currentAddedByUser()) {
        order.author = OpenOrderWrites::Author{user->id, user->name};
    }
    co_return co_await m_writes.createOrder(std::move(order));
}

// Proposes a name without reserving it; the order is created at the first confirmation. proposed
// keeps the first suggestion, while name moves on if another device takes it.
std::shared_ptr<TableDashboardController::NewTakeAway> TableDashboardController::beginTakeAway() {
    auto flow = std::make_shared<NewTakeAway>();
    flow->proposed = m_board.nextTakeAwayName();
    flow->name = flow->proposed;
    return flow;
}

// The first confirmation creates the order and remembers its id in the flow; later ones add to
// that document or bill it. Billing without lines has nothing to store and counts as done. False
// means that no order was created, or that the controller went away while a free name was sought.
QCoro::Task<bool> TableDashboardController::confirmNewTakeAway(std::shared_ptr<NewTakeAway> flow,
                                                               DashboardConfirmation c) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const bool billing = c.fromBilling || c.fromFinalBilling;
    if (billing && c.lines.isEmpty()) {
        co_return true;
    }
    const QList<OrderLine> round = stamped(c.lines);
    if (flow->docId) {
        // This flow's own order, by its id and the name it was created under (the ordering
        // screen may still show the name proposed first, which another device took): billed or
        // given the new round.
        const QString id = *flow->docId;
        if (billing) {
            co_await applyBilling(flow->name, round, c.overallRemarks, c.transactionId, id);
            co_return true;
        }
        co_return co_await sendRound(flow->name, round, c.overallRemarks, false, id);
    }
    // The proposed name is taken atomically; when another device took it first, the next free
    // number goes (only for names the dashboard proposed; a typed name already in use is not
    // created, as before).
    const bool proposed = (c.orderName == flow->proposed || c.orderName == flow->name) &&
                          isAutoGeneratedTakeAwayName(c.orderName);
    // The ordering screen may still send the first proposal. If that was "Take Away 4" and the
    // flow has moved to "Take Away 5", the name sent still equals flow->proposed, so "Take Away 5"
    // is tried and not the taken one.
    QString name = proposed ? flow->name : c.orderName;
    std::optional<QString> id;
    // Each name tried is greater than the one before, so this ends once past every taken name.
    while (!id) {
        const QList<OrderRound> rounds{OrderRound(0, round)};
        const bool paid = billing || c.isPaid;
        id = co_await createOrder(name, rounds, paid, c.overallRemarks, c.isFutureOrder,
                                  c.scheduledAt);
        // A typed name gets one attempt; a proposed one goes on until an order is created.
        if (id || !proposed) {
            break;
        }
        if (!alive.alive()) {
            co_return false;
        }
        name = co_await m_writes.nextTakeAwayNameAfter(name);
        if (!alive.alive()) {
            co_return false;
        }
        flow->name = name;
    }
    if (!id) {
        debugLog(kLog, QStringLiteral("Table already exists: ") + name);
        co_return false;
    }
    // Kept before the next wait: if storing the bill id fails and the user confirms again, the
    // flow finds its order instead of creating a second one.
    flow->docId = id;
    flow->name = name;
    if (c.fromBilling && !c.transactionId.isEmpty()) {
        co_await m_writes.setLastTransactionId(*id, c.transactionId);
    }
    if (!alive.alive()) {
        co_return true;
    }
    // A billed order is put on the board at once, so that it shows as paid without delay. Other
    // new orders appear with the next snapshot.
    if (billing) {
        TableOrder& order = m_board.orderRef(name);
        order.id = *id;
        order.rounds = {OrderRound(0, round)};
        order.isPaid = true;
        if (c.fromBilling) {
            order.lastTransactionId = c.transactionId;
        }
    }
    emit changed();
    co_return true;
}

// Replaces the order's rounds with one round 0 that holds the billed lines and marks it paid. No
// lines means no change. Failures are thrown, so that the billing dialog learns that the order was
// not updated.
QCoro::Task<void> TableDashboardController::applyBilling(QString name, QList<OrderLine> lines,
                                                         QString remarks, QString transactionId,
                                                         QString docId) {
    if (lines.isEmpty()) {
        co_return;
    }
    const QList<OrderRound> rounds{OrderRound(0, stamped(std::move(lines)))};
    // The paid state is shown before the write returns, unless the board has another order under
    // this name. A missing id on either side counts as a match.
    const TableOrder* shown = m_board.order(name);
    if (!shown || docId.isEmpty() || shown->id.isEmpty() || shown->id == docId) {
        TableOrder& order = m_board.orderRef(name);
        order.rounds = rounds;
        order.isPaid = true;
        emit changed();
    }
    // The bill is stored: an order left unpaid is said so (the billing dialog then offers to
    // confirm again, which stores no second bill), never reported as billed.
    const QString notUpdated = QStringLiteral("The bill is stored, but %1 was not marked paid: ");
    std::optional<qint64> written;
    try {
        written = co_await updateOrderLines(name, rounds, true, remarks, transactionId, docId);
    } catch (const std::exception& error) {
        throw AppError(notUpdated.arg(name) + errorMessage(error));
    }
    // An empty result is no exception in updateOrderLines, so it is turned into one here;
    // otherwise the dialog would take the order for billed.
    if (!written) {
        throw AppError(notUpdated.arg(name) + QStringLiteral("it changed on another screen."));
    }
}

// Ends an order after its bill. Revision and round count describe the order as it was billed,
// which is how rounds sent later can be told apart and kept. The bill's caller must therefore pass
// the values from when billing opened, not current ones.
QCoro::Task<void> TableDashboardController::finishBilledOrder(QString name, QString docId,
                                                              qint64 billedRevision,
                                                              int billedRoundCount) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const TableOrder* known = m_board.order(name);
    if (docId.isEmpty() && known) {
        docId = known->id;
    }
    // Read before the wait, because a snapshot may take the order off the board meanwhile.
    const bool takeAway = m_board.isTakeAway(name);
    const std::optional<TablesRepository::ClearOutcome> ended =
        co_await m_writes.endBilledOrder(docId, name, billedRevision, billedRoundCount, takeAway);
    if (!ended || !alive.alive()) {
        co_return;
    }
    const TablesRepository::ClearOutcome outcome = *ended;
    showOrderEnded(name, docId, outcome);
}

// Brings the board in line with how the store ended the order: a deleted order is removed, a
// cleared one stays as an empty, unpaid table. With keptLines at 2, for example, the entry is left
// for the next snapshot to correct and the user is told why items remain. A different order under
// the same name is not touched.
void TableDashboardController::showOrderEnded(const QString& name, const QString& docId,
                                              const TablesRepository::ClearOutcome& outcome) {
    // The board's entry of that name, when it is this order (it may show another of the name).
    const TableOrder* shown = m_board.order(name);
    const bool isThisOrder =
        shown && (docId.isEmpty() || shown->id.isEmpty() || shown->id == docId);
    if (outcome.deleted && isThisOrder) {
        m_board.remove(name);
    } else if (outcome.written && outcome.keptLines == 0 && isThisOrder) {
        TableOrder& order = m_board.orderRef(name);
        order.rounds.clear();
        order.isPaid = false;
        order.addedBy = {};
    }
    if (outcome.keptLines > 0) {
        ui::MessageBar::showText(
            QStringLiteral(
                "%1 got new items on another screen after the bill; they stay on the order.")
                .arg(name),
            6000);
    }
    emit changed();
}

// Marks the order served through the injected screen function. Without an id or that function it
// does nothing. On failure the card stays and a message gives the reason.
QCoro::Task<void> TableDashboardController::serveZomatoOrder(QString name, QString docId) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const TableOrder* known = m_board.order(name);
    const auto serve = m_screens.serveZomatoOrder;
    if (docId.isEmpty() && known) {
        docId = known->id;
    }
    if (docId.isEmpty() || !serve) {
        co_return;
    }
    const std::optional<AddedByUser> user = currentAddedByUser();
    const std::optional<QString> completedBy =
        user ? std::optional<QString>(user->name) : std::nullopt;
    try {
        QCoro::Task<void> serving = serve(completedBy, docId);
        co_await std::move(serving);
    } catch (const std::exception& error) {
        ui::MessageBar::showText(QStringLiteral("Could not mark as served: ") +
                                 errorMessage(error));
        co_return;
    }
    if (!alive.alive()) {
        co_return;
    }
    ui::MessageBar::showText(QStringLiteral("Zomato order served."), 4000);
    // Looked up again, because snapshots during the wait may have replaced the entry that the
    // earlier pointer meant.
    const TableOrder* shown = m_board.order(name);
    if (shown && (shown->id.isEmpty() || shown->id == docId)) {
        m_board.remove(name);
    }
    emit changed();
}

// Reads an image from the clipboard and passes it to the import sheet. While a sheet is open
// further pastes are ignored. After an import the Zomato tab is selected; a cancelled sheet leaves
// the tab as it was.
QCoro::Task<void> TableDashboardController::handleZomatoPaste() {
    if (m_pastingZomato) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const std::optional<QByteArray> image = co_await ZomatoClipboardPasteService::readImageBytes();
    if (!alive.alive()) {
        co_return;
    }
    if (!image || image->isEmpty()) {
        ui::MessageBar::showText(QStringLiteral("No image found in clipboard."), 4000);
        co_return;
    }
    const auto import = m_screens.importPastedScreenshot;
    if (!import) {
        co_return;
    }
    m_pastingZomato = true;
    const QString fileName = QStringLiteral("zomato_paste_%1.png").arg(Clock::instance().nowMs());
    bool imported = false;
    try {
        QCoro::Task<bool> sheet = import(fileName, *image);
        imported = co_await std::move(sheet);
    } catch (...) {
        // The flag is cleared on failure too, or pasting would stay blocked. The error still goes
        // to the caller.
        if (alive.alive()) {
            m_pastingZomato = false;
        }
        throw;
    }
    if (!alive.alive()) {
        co_return;
    }
    m_pastingZomato = false;
    if (imported) {
        setSelectedTab(DashboardTab::zomato);
    }
}

// Serves all items of a billed order and ends it in one request. Like finishBilledOrder it passes
// the billed revision and round count, so that later rounds can be kept, and it ends in
// showOrderEnded for the same effect on the board.
QCoro::Task<void> TableDashboardController::serveWholeOrder(QString name, QString docId,
                                                            qint64 billedRevision,
                                                            int billedRoundCount) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const TableOrder* known = m_board.order(name);
    if (docId.isEmpty() && known) {
        docId = known->id;
    }
    const auto serve = m_screens.serveBilledOrder;
    if (docId.isEmpty() || !serve) {
        co_return;
    }
    const auto user = currentAddedByUser();
    WholeOrderServe request;
    request.orderDocId = docId;
    if (user) {
        request.completedBy = user->name;
    }
    // A take-away goes away when it ends, while a dining table remains as an empty one.
    request.deleteWhenEnded = m_board.isTakeAway(name);
    request.seenRevision = billedRevision;
    request.seenRoundCount = billedRoundCount;
    WholeOrderServed served;
    try {
        QCoro::Task<WholeOrderServed> serving = serve(std::move(request));
        served = co_await std::move(serving);
    } catch (const std::exception& error) {
        if (alive.alive()) {
            ui::MessageBar::showText(QStringLiteral("Could not mark as served: ") +
                                     errorMessage(error));
        }
        co_return;
    }
    if (!alive.alive()) {
        co_return;
    }
    // The order was served all the same, so this is only reported and the board is still updated
    // below.
    if (!served.completedByFailure.isEmpty()) {
        ui::MessageBar::showText(QStringLiteral("Could not save completed by: ") +
                                 served.completedByFailure);
    }
    // The order no longer exists in the store, so there is no outcome to show here.
    if (served.gone) {
        co_return;
    }
    // Translated to the outcome type of the normal ending, so that both ways share showOrderEnded.
    TablesRepository::ClearOutcome outcome;
    outcome.written = true;
    outcome.deleted = served.deleted;
    outcome.keptLines = served.keptLines;
    showOrderEnded(name, docId, outcome);
}

// Logs the deletion with the lines the board shows, then ends the order like a billed one. The
// lines must be collected first, since ending the order may clear them. The board's current
// revision and round count stand in for the billed ones; both are 0 for an unknown order.
QCoro::Task<void> TableDashboardController::deleteFromMenu(QString name, QString docId) {
    const TableOrder* known = m_board.order(name);
    QString id = !docId.isEmpty() ? docId : (known ? known->id : QString());
    QList<Map> lines;
    if (known) {
        for (const OrderLine& line : known->lines()) {
            lines.append(line.fields());
        }
    }
    const bool takeAway = m_board.isTakeAway(name);
    ActivityLogService::instance().logDeleteMenuItems(
        takeAway, lines, id.isEmpty() ? std::nullopt : std::optional(id), name);
    const qint64 revision = known ? known->revision : 0;
    const int rounds = known ? static_cast<int>(known->rounds.size()) : 0;
    co_await finishBilledOrder(name, id, revision, rounds);
}

// Moves all items to another open, empty order. Both must be on the board with an id, and a move
// onto itself is refused. The store decides whether the target is really empty, since another
// device may have filled it. True only when the items were moved.
QCoro::Task<bool> TableDashboardController::moveOrder(QString source, QString target) {
    if (source == target) {
        co_return false;
    }
    const TableOrder* from = m_board.order(source);
    const TableOrder* to = m_board.order(target);
    if (!from || !to || from->id.isEmpty() || to->id.isEmpty()) {
        co_return false;
    }
    // Ids and source are copied, because the pointers into the board may not survive a snapshot
    // during the wait.
    const QString fromId = from->id;
    const QString toId = to->id;
    // What is moved, as seen now: the snapshot of the move may arrive before the write returns.
    const TableOrder sourceOrder = *from;
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    TablesRepository::MoveOutcome outcome = TablesRepository::MoveOutcome::missing;
    try {
        outcome = co_await m_writes.moveOrder(fromId, toId);
    } catch (const std::exception& error) {
        if (alive.alive()) {
            ui::MessageBar::showText(QStringLiteral("Could not move the items of %1: %2")
                                         .arg(source, QString::fromUtf8(error.what())));
        }
        co_return false;
    }
    if (!alive.alive()) {
        // The move may have succeeded although nobody is left to show it, so the true result is
        // returned without touching the board.
        co_return outcome == TablesRepository::MoveOutcome::moved;
    }
    if (outcome != TablesRepository::MoveOutcome::moved) {
        ui::MessageBar::showText(outcome == TablesRepository::MoveOutcome::targetHasLines
                                     ? dashboard_rules::shortDisplayName(target) +
                                           QStringLiteral(" already has items. You can only drag "
                                                          "orders to an empty table.")
                                     : QStringLiteral("Could not move the items of %1: the order "
                                                      "is gone.")
                                           .arg(source));
        co_return false;
    }
    // Shows the move before the snapshot does: the target gets the rounds under their old group
    // numbers and the paid state, and the source stays as an empty, unpaid order.
    TableOrder& moved = m_board.orderRef(target);
    QList<OrderRound> rounds;
    for (const OrderRound& round : sourceOrder.rounds) {
        rounds.append(OrderRound(round.groupIndex, round.lines));
    }
    moved.rounds = rounds;
    moved.isPaid = sourceOrder.isPaid;
    TableOrder& emptied = m_board.orderRef(source);
    emptied.rounds.clear();
    emptied.isPaid = false;
    emit changed();
    ui::MessageBar::showText(QStringLiteral("Moved all items from %1 to %2").arg(source, target));
    co_return true;
}

QCoro::Task<void> TableDashboardController::notifyAdmin(QString name) {
    const TableOrder* known = m_board.order(name);
    const QString docId = known ? known->id : QString();
    const auto user = currentAddedByUser();
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // Recorded before the write, as its snapshot can arrive before the write returns and this
    // device should not be alerted to its own request. On failure the mark is taken back, so that
    // a later notice for the order counts again.
    if (!docId.isEmpty()) {
        m_selfNotifiedDocIds.insert(docId);
    }
    try {
        const QString by = user ? user->name : QStringLiteral("Staff");
        const std::optional<QString> byId = user ? std::optional(user->id) : std::nullopt;
        co_await m_writes.notifyAdmin(docId, by, byId);
        if (alive.alive()) {
            ui::MessageBar::showText(QStringLiteral("Admin notified for ") + name);
        }
    } catch (const std::exception& error) {
        if (alive.alive()) {
            m_selfNotifiedDocIds.remove(docId);
            ui::MessageBar::showText(QStringLiteral("Could not notify admin: ") +
                                     QString::fromUtf8(error.what()));
        }
    }
}

// Carries out what was confirmed on the ordering screen of an existing card. A changed name is
// dealt with first, by moving to a new order or renaming, and then one action follows, tested in
// this order: final billing, billing, marking paid, new lines. With none of them, for example
// after a plain rename, it returns true.
QCoro::Task<bool> TableDashboardController::confirmFromCard(QString cardName, QString cardDocId,
                                                            DashboardConfirmation c) {
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const QString name = c.orderName.isEmpty() ? cardName : c.orderName;
    const TableOrder* known = m_board.order(cardName);
    // Taken before the first wait, so that they describe the order the user saw when confirming.
    const qint64 billedRevision = known ? known->revision : 0;
    const int billedRounds = known ? static_cast<int>(known->rounds.size()) : 0;
    // The order this confirmation writes: the card's, by its id (a rename keeps the document).
    QString writeId = !cardDocId.isEmpty() ? cardDocId : (known ? known->id : QString());
    if (name != cardName) {
        if (isDiningTableName(cardName) && m_board.isTakeAway(name) && !isDiningTableName(name)) {
            // A dining table's rounds move to a new take-away order; the table stays, empty.
            const QList<OrderRound> rounds = known ? known->rounds : QList<OrderRound>();
            const QString noRemarks;
            const std::optional<QDateTime> noTime;
            // The new order is stored before the table is emptied, so a failure between the two
            // steps cannot lose the items. If the name is taken, nothing has changed yet.
            std::optional<QString> id =
                co_await createOrder(name, rounds, false, noRemarks, false, noTime);
            if (!alive.alive()) {
                co_return false;
            }
            if (!id) {
                ui::MessageBar::showText(
                    QStringLiteral("%1 is already an open order; the items stay on %2.")
                        .arg(name, cardName));
                co_return false;
            }
            const QString tableId = cardDocId.isEmpty() && known ? known->id : cardDocId;
            // Ends the table's order under the revision whose rounds were copied. The last
            // argument says that it is no take-away, so the table itself remains.
            co_await m_writes.endBilledOrder(tableId, cardName, billedRevision, billedRounds,
                                             false);
            if (!alive.alive()) {
                co_return false;
            }
            TableOrder& table = m_board.orderRef(cardName);
            table.rounds.clear();
            table.isPaid = false;
            // The steps below look the order up by name, so it has to be on the board now, with
            // its id and the starting revision 0.
            TableOrder& created = m_board.orderRef(name);
            created.id = *id;
            created.rounds = rounds;
            created.revision = 0;
            // From here on, billing or new lines belong to the take-away, not to the table they
            // came from.
            writeId = *id;
            emit changed();
        } else {
            co_await renameOrder(cardName, name, cardDocId);
            if (!alive.alive()) {
                co_return false;
            }
        }
    }
    if (c.fromFinalBilling) {
        // Under the revision the order was billed on: a round sent since stays on the order.
        const TableOrder* now = m_board.order(name);
        const bool same = now && (writeId.isEmpty() || now->id == writeId);
        // Without a new name the values from the start apply, say revision 7 and 2 rounds. After a
        // move the order is a new document at revision 0, to which 7 means nothing, so the board's
        // values for the new name are used, provided that it shows the order being written.
        const qint64 revision = same && name != cardName ? now->revision : billedRevision;
        const int rounds =
            same && name != cardName ? static_cast<int>(now->rounds.size()) : billedRounds;
        co_await finishBilledOrder(name, writeId, revision, rounds);
    } else if (c.fromBilling) {
        co_await applyBilling(name, c.lines, c.overallRemarks, c.transactionId, writeId);
    } else if (c.isPaid) {
        const QList<OrderRound> noRounds;
        co_await updateOrderLines(name, noRounds, true, c.overallRemarks, QString(), writeId);
    } else if (!c.lines.isEmpty()) {
        // Without offerRetry, a failed search for the order reaches the ordering screen as an
        // exception.
        co_return co_await sendRound(name, c.lines, c.overallRemarks, false, writeId);
    }
    co_return true;
}

// Opens billing for the order as the board shows it, with equal items merged. Nothing opens for an
// unknown order or one without lines. Revision, round count and id are fixed here, so that rounds
// arriving while the dialog is open do not count as billed.
QCoro::Task<void> TableDashboardController::openBilling(QString name) {
    const TableOrder* known = m_board.order(name);
    const auto run = m_screens.runBilling;
    if (!known || !run) {
        co_return;
    }
    const QList<OrderLine> merged = dashboard_rules::mergeByNameAndCategory(known->lines());
    if (merged.isEmpty()) {
        co_return;
    }
    const qint64 billedRevision = known->revision;
    const int billedRounds = static_cast<int>(known->rounds.size());
    const QString docId = known->id;
    DashboardBillingRequest request;
    request.tableName = name;
    request.lines = merged;
    request.orderDocId = known->id;
    // The same merged lines go along as what was stored at opening, which gives the dialog
    // something to compare with once lines are edited.
    request.storedLinesSeen = merged;
    QStringList names;
    // Blank names are skipped and the others trimmed: " Ann ", "" and "Bob" become "Ann, Bob".
    for (const QString& n : known->addedBy.names) {
        if (!n.trimmed().isEmpty()) {
            names.append(n.trimmed());
        }
    }
    if (!names.isEmpty()) {
        request.addedByUserName = names.join(QStringLiteral(", "));
    }
    QPointer<TableDashboardController> self(this);
    // The lambda is no coroutine itself: it returns the task of a method whose parameters are
    // copies, so the task does not depend on the lambda's captures while suspended. Confirming as
    // paid ends the order; otherwise the lines are written back as billed.
    request.onSubmit = [self, name, docId, billedRevision,
                        billedRounds](bool confirmAndPaid, QList<OrderLine> lines,
                                      QString transactionId) -> QCoro::Task<void> {
        if (!self) {
            return nothing();
        }
        if (confirmAndPaid) {
            return self->finishBilledOrder(name, docId, billedRevision, billedRounds);
        }
        return self->applyBilling(name, std::move(lines), QString(), std::move(transactionId),
                                  docId);
    };
    co_await run(std::move(request));
}

// Builds the ordering screen's request from the board and the outbox. The callbacks hold a weak
// pointer and the order's id, so that a screen left open neither uses a dead controller nor writes
// to a later order of the same name.
void TableDashboardController::openOrderingForCard(const QString& name) {
    const auto open = m_screens.openOrdering;
    const TableOrder* known = m_board.order(name);
    if (!open || !known) {
        return;
    }
    OrderingScreenRequest request;
    request.tableName = name;
    request.menuItems = m_menuItems;
    request.namesInUse = m_board.names();
    // Rounds that wait for the store are shown apart from the stored ones.
    QSet<QString> waitingIds;
    for (const PendingRound& round : pendingRounds(name)) {
        waitingIds.insert(round.roundId);
        // The first refused round supplies the error text; further ones do not overwrite it.
        if (round.refused && request.waitingError.isEmpty()) {
            request.waitingError = round.error;
        }
    }
    QList<OrderLine> stored;
    // shownOrder mixes stored and waiting rounds, and the ids collected above split them again. A
    // round without an id counts as stored.
    for (const OrderRound& round : shownOrder(name).rounds) {
        const bool waiting = !round.roundId().isEmpty() && waitingIds.contains(round.roundId());
        (waiting ? request.waitingItems : stored).append(round.lines);
    }
    request.pastItems = dashboard_rules::mergeByNameAndCategory(stored);
    // Judged by stored lines alone, so an order whose rounds all still wait is billed from the
    // cart.
    request.billFromCart = !known->hasLines();
    request.orderTime = dashboard_rules::latestRoundAddedAt(known->rounds);
    const QString docId = known->id;
    if (!docId.isEmpty()) {
        request.orderDocId = docId;
    }
    QPointer<TableDashboardController> self(this);
    request.onConfirm = [self, name, docId](DashboardConfirmation c) -> QCoro::Task<bool> {
        return self ? self->confirmFromCard(name, docId, std::move(c)) : refused();
    };
    // Deletion uses the id from when the screen opened, even if the name has since passed to
    // another order.
    request.onDeleteTable = [self, name, docId]() -> QCoro::Task<void> {
        return self ? self->deleteFromMenu(name, docId) : nothing();
    };
    request.onMenuReload = [self]() -> QCoro::Task<void> {
        return self ? self->reloadMenuFromCache() : nothing();
    };
    request.onClosed = [self] {
        if (self) {
            runDetached(self->reloadMenuFromCache(), kLog, QStringLiteral("Reloading the menu"));
        }
    };
    open(std::move(request));
}

// Opens the ordering screen for an order that does not exist yet. The flow is shared by the
// callbacks, so the id and name set by the first confirmation are seen by later confirmations and
// by the deletion.
void TableDashboardController::openOrderingForNewTakeAway() {
    const auto open = m_screens.openOrdering;
    if (!open) {
        return;
    }
    auto flow = beginTakeAway();
    OrderingScreenRequest request;
    request.tableName = flow->name;
    request.menuItems = m_menuItems;
    request.namesInUse = m_board.names();
    request.allowDeleteEmptyTakeAway = true;
    request.billFromCart = true;
    QPointer<TableDashboardController> self(this);
    request.onConfirm = [self, flow](DashboardConfirmation c) -> QCoro::Task<bool> {
        return self ? self->confirmNewTakeAway(flow, std::move(c)) : refused();
    };
    request.onDeleteTable = [self, flow]() -> QCoro::Task<void> {
        // Before the first confirmation there is no document, so deleting does nothing in the
        // store.
        return self && flow->docId ? self->deleteFromMenu(flow->name, *flow->docId) : nothing();
    };
    request.onMenuReload = [self]() -> QCoro::Task<void> {
        return self ? self->reloadMenuFromCache() : nothing();
    };
    request.onClosed = [self] {
        if (self) {
            runDetached(self->reloadMenuFromCache(), kLog, QStringLiteral("Reloading the menu"));
        }
    };
    open(std::move(request));
}

} // namespace velmora
