#pragma once

#include "app/core/services/menu_cache_item.h"
#include "app/features/orders/controllers/open_orders_refresh.h"
#include "app/features/orders/controllers/table_item_selection_controller.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/orders/services/open_order_writes.h"
#include "app/features/orders/services/round_outbox.h"
#include "app/features/tables/models/dashboard_board.h"
#include "app/features/tables/services/dashboard_screens.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/observable.h"
#include "platform/ui/timer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

// The dashboard's state and flows, without widgets: the board of open orders from the shared
// open-order query, the loading and refresh flags, the tab, the stored filter and layout, the
// serve blink and bell, the admin's completion notices, the menu handed to the ordering screen,
// the line selection, and the writes that answer the ordering screen and the cards.
//
// Every write goes through OpenOrderWrites. A round sent to the kitchen is an append that waits in
// the device's queue (RoundOutbox) until the store acknowledges it; every other write of an
// order's lines goes through updateOrderLines: under the revision last seen, refused (and said
// so) when another device wrote the order in between.
//
// Threading: GUI thread only.
class TableDashboardController : public QObject {
    Q_OBJECT

public:
    explicit TableDashboardController(TablesRepository repository = {}, QObject* parent = nullptr);
    ~TableDashboardController() override;

    static constexpr int kServeBlinkMs = 3000;
    // Staff whose edits are time-limited: the cards re-check the limit this often.
    static constexpr int kStaffRefreshMs = 30000;
    static inline const QString kChangedElsewhere = QStringLiteral(
        "This table changed on another screen, so the old items were not saved again.");

    // Screen start: watch the restaurant scope, load the filter and layout, and, for a signed-in
    // user, listen to the open orders and load the menu. stop() undoes it.
    void start();
    void stop();
    // The dashboard is the visible tab (rings the serve bell, shows completion dialogs).
    void setActive(bool active);
    bool isActive() const { return m_active; }

    const DashboardBoard& board() const { return m_board; }
    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refresh.isRefreshing(); }
    DashboardTab selectedTab() const { return m_tab; }
    void setSelectedTab(DashboardTab tab);
    // The names the grid shows: the tab's list narrowed by the filter.
    QStringList shownNames() const;
    const QSet<QString>& filterSelection() const { return m_filter; }
    // Applies a change to the filter and stores it.
    [[nodiscard]] QCoro::Task<void> updateFilter(std::function<void(QSet<QString>&)> change);
    bool useMobileGridLayout() const { return m_mobileGrid; }
    [[nodiscard]] QCoro::Task<void> toggleMobileLayout();
    const QSet<QString>& blinkingNames() const { return m_blinking; }
    TableItemSelectionController& selection() { return m_selection; }
    const QList<MenuCacheItem>& menuItems() const { return m_menuItems; }
    // The screens the dashboard opens (the standard ones unless replaced).
    DashboardScreens& screens() { return m_screens; }
    bool isAdmin() const;
    // What a paid order that is still open was billed: the total of its bill (`lastTransactionId`)
    // once read, which differs from its lines after a manual total, tax or a discount. None while
    // unread, for an unpaid order, or when the bill cannot be read.
    std::optional<qint64> billTotal(const QString& name) const;
    // The signed-in user may serve a paid order as a whole (the profile's right).
    bool canMarkAsDelivered() const;
    // The latest round may still be changed (lines deleted): always for an admin; for staff
    // within the restaurant's edit limit after the round was sent.
    bool canModifyLatestRound(const QList<OrderRound>& rounds) const;
    // The 30-second redraw runs (a staff user with an edit limit above 0 when the screen started).
    bool isStaffRefreshRunning() const { return m_staffRefresh.isActive(); }

    // One snapshot of the open-order query (also a refresh's one-shot read).
    void handleSnapshot(const docstore::QuerySnapshot& snapshot);
    void handleBoard(DashboardBoard next);
    // Reads the orders from the server and restarts the live query.
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> reloadMenuFromCache();

    // The signed-in user as stored with new rounds: id and display name (the profile's name,
    // else its e-mail).
    struct AddedByUser {
        QString id;
        QString name;
    };
    std::optional<AddedByUser> currentAddedByUser() const;

    // The revisioned write of an order's rounds; nothing when refused or not found (a write with
    // rounds says "This table changed on another screen..."). Errors are logged. The order is
    // docId when the caller knows it (the board's order of that name otherwise); refused when the
    // board shows another order under the name.
    [[nodiscard]] QCoro::Task<std::optional<qint64>>
    updateOrderLines(QString name, QList<OrderRound> rounds, bool isPaid, QString remarks = {},
                     QString lastTransactionId = {}, QString docId = {});
    // A new round for the order: kept in the device's queue of unacknowledged rounds and appended
    // to the order as the store holds it when it lands (OpenOrderWrites::appendRound), after the
    // rounds other devices sent meanwhile. True once kept; the card shows it as waiting until
    // the store acknowledges it, and a refusal is shown with the server's reason and a Retry.
    // False (with a message; without offerRetry thrown instead) when the order is not open. The
    // order is docId when the caller knows it (the board's order of that name otherwise).
    [[nodiscard]] QCoro::Task<bool> sendRound(QString name, QList<OrderLine> lines,
                                              QString remarks = {}, bool offerRetry = true,
                                              QString docId = {});
    // A round of the order waits for the store or was refused.
    bool hasUnsentRound(const QString& name) const;
    // Sends the refused rounds of the order again; false when there are none.
    [[nodiscard]] QCoro::Task<bool> retryRound(QString name);
    // The order's rounds that the store has not acknowledged, in send order.
    struct PendingRound {
        QString roundId;
        bool refused = false;
        QString error; // the server's reason, when refused
    };
    QList<PendingRound> pendingRounds(const QString& name) const;
    // The order as the card shows it: as stored, with its rounds still waiting for the store
    // appended where the board does not hold them yet.
    TableOrder shownOrder(const QString& name) const;
    RoundOutbox& outbox() { return *m_outbox; }
    // The queue of unacknowledged rounds (the device's own on the dashboard screen; by default
    // one in memory over the repository's store).
    void setOutbox(std::shared_ptr<RoundOutbox> outbox);
    static constexpr int kRefusedMessageMs = 60000;

    // The ordering screen's answer for an existing order's card (rename or move first, then
    // final billing, billing, or a new round). False when a round could not be stored.
    [[nodiscard]] QCoro::Task<bool> confirmFromCard(QString cardName, QString cardDocId,
                                                    DashboardConfirmation c);
    // A new take-away order from the "Take Away" button. The proposed name is taken atomically;
    // when another device took it first, the next free number (from the store, without a limit)
    // is taken silently. A retry goes on from the last name tried.
    class NewTakeAway;
    std::shared_ptr<NewTakeAway> beginTakeAway();
    [[nodiscard]] QCoro::Task<bool> confirmNewTakeAway(std::shared_ptr<NewTakeAway> flow,
                                                       DashboardConfirmation c);

    // "Save Without Serving" of a bill stored without its order: the order's rounds become one
    // paid round of the billed lines. Throws AppError ("The bill is stored, but ...") when the
    // write was refused or failed.
    [[nodiscard]] QCoro::Task<void> applyBilling(QString name, QList<OrderLine> lines,
                                                 QString remarks, QString transactionId,
                                                 QString docId = {});
    // "Confirm & Paid" of a bill stored without its order, or the ordering screen's delete: the
    // billed rounds of the order docId go (a take-away order is deleted), unless another device
    // added rounds since billedRevision; those stay and the user is told. Without an id, the
    // board's order of that name.
    [[nodiscard]] QCoro::Task<void> finishBilledOrder(QString name, QString docId,
                                                      qint64 billedRevision, int billedRoundCount);
    // Serving a paid delivery-platform order as a whole: "Zomato order served." or "Could not
    // mark as served: " and the error.
    [[nodiscard]] QCoro::Task<void> serveZomatoOrder(QString name, QString docId = {});
    // The paste keys: the clipboard's image goes to the import sheet ("No image found in
    // clipboard." without one); after an import the Zomato tab is selected. Ignored while a
    // paste runs.
    [[nodiscard]] QCoro::Task<void> handleZomatoPaste();
    bool isPastingZomato() const { return m_pastingZomato; }
    // Serving a paid order as a whole (after its confirmation), by its id, in one store operation
    // with its bill: the signed-in user is recorded as "completed by" on the order's last bill
    // and the billed lines leave the order (a take-away order is deleted); a round sent after
    // the bill stays, and the user is told. "Could not mark as served: " and the error when it
    // fails; "Could not save completed by: ..." when the bill id cannot be written.
    [[nodiscard]] QCoro::Task<void> serveWholeOrder(QString name, QString docId,
                                                    qint64 billedRevision, int billedRoundCount);
    // The ordering screen's delete: an audit entry, then the order is deleted (take-away) or
    // cleared.
    [[nodiscard]] QCoro::Task<void> deleteFromMenu(QString name, QString docId);
    // Drag and drop: all lines of source onto the empty target in one write.
    [[nodiscard]] QCoro::Task<bool> moveOrder(QString source, QString target);
    // "Notify Admin" (after its confirmation).
    [[nodiscard]] QCoro::Task<void> notifyAdmin(QString name);
    // The bill icon.
    [[nodiscard]] QCoro::Task<void> openBilling(QString name);
    // Opens the ordering screen for a card, or for a new take-away order.
    void openOrderingForCard(const QString& name);
    void openOrderingForNewTakeAway();

signals:
    void changed();
    // An admin's completion notice to show as a dialog (already decided by the alert service).
    void completionNoticeReady(DashboardCompletionNotice notice);

private:
    void subscribe();
    void startStaffRefreshTimer();
    void onScopeChanged();
    void scheduleBlink(const QStringList& names);
    void handleNotice(const DashboardCompletionNotice& notice);
    [[nodiscard]] QCoro::Task<void> loadFilter();
    void readBillTotals();
    [[nodiscard]] QCoro::Task<void> readBillTotal(QString billDocId);
    void showOrderEnded(const QString& name, const QString& docId,
                        const TablesRepository::ClearOutcome& outcome);
    [[nodiscard]] QCoro::Task<void> loadMenu();
    [[nodiscard]] QCoro::Task<void> renameOrder(QString oldName, QString newName, QString docId);
    void setOutboxSignals();
    void resumeOutbox();
    void showRefusedRound(const QString& roundId);
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    createOrder(QString name, QList<OrderRound> rounds, bool isPaid, QString remarks, bool isFuture,
                std::optional<QDateTime> scheduledAt);

    TablesRepository m_repository;
    OpenOrderWrites m_writes;
    std::shared_ptr<RoundOutbox> m_outbox;
    DashboardBoard m_board;
    bool m_started = false;
    bool m_active = false;
    bool m_loading = false;
    OpenOrdersRefresh m_refresh;
    DashboardTab m_tab = DashboardTab::all;
    QSet<QString> m_filter;
    bool m_mobileGrid = true;
    QSet<QString> m_blinking;
    QHash<QString, qint64> m_billTotals; // by bill document id
    QSet<QString> m_billReads;           // bill document ids read or being read
    QSet<QString> m_pendingBlink;
    QTimer m_blinkTimer;
    ui::TimerHandle m_staffRefresh;
    QSet<QString> m_selfNotifiedDocIds;
    QList<MenuCacheItem> m_menuItems;
    TableItemSelectionController m_selection;
    DashboardScreens m_screens = DashboardScreens::standard();
    // The groupIndex and id of the last round sent to each order (by its path): the next one goes
    // after it even before a snapshot holds it.
    QHash<QString, std::pair<int, QString>> m_lastSent;
    bool m_pastingZomato = false;
    ui::SubscriptionBag m_subscriptions;
    LifetimeGuard m_lifetime; // last member
};

// The state of one "Take Away" button flow: the name the screen was opened with, the name to try
// next (or, once created, the order's name) and the order's id.
class TableDashboardController::NewTakeAway {
public:
    QString proposed;
    QString name;
    std::optional<QString> docId;
};

} // namespace velmora
