/*
 * Hooks the kitchen page to its display filters, alerts and preparation view through callbacks and
 * signals of the board controller. The central step is display(): besides returning the filtered
 * rounds, it leaves the pending index, the item groups and the footer rounds in members that the
 * badges, the pending sheet, the alerts and buildPreparation() read afterwards. A filter choice is
 * written into the controller's filters, followed by filtersChanged(), and is then stored by a
 * detached task. Preparation alerts compare line tokens per item with a remembered baseline, so
 * whatever changes the display without being news has to renew or drop that baseline.
 */
#include "app/features/kitchen/views/kitchen_display_controls.h"

#include "app/core/services/kitchen_settings.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/kitchen/models/kitchen_board.h"
#include "app/features/kitchen/services/kitchen_order_tts_service.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"
#include "app/features/kitchen/widgets/kitchen_new_order_dialog.h"
#include "app/features/kitchen/widgets/kitchen_order_card.h"
#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/utils/table_serve_change_utils.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

const QString kTag = QStringLiteral("KitchenDisplayControls");

// Handed as a plain function to the pending sheet and the preparation list. The clock is read on
// each call, so a repaint later on gives the text for that moment.
QString relativeTime(const QDateTime& moment) {
    return kitchen_board::formatRelativeTime(moment, Clock::instance().now());
}

} // namespace

KitchenDisplayControls* KitchenDisplayControls::attach(KitchenOrdersView* view) {
    return new KitchenDisplayControls(view);
}

KitchenDisplayControls::KitchenDisplayControls(KitchenOrdersView* view)
    : QObject(view)
    , m_view(view) {
    KitchenOrdersController& board = controller();
    // The callbacks set here capture this directly, so they count on the controller not calling
    // them once this object is destroyed.
    board.setDisplayFilter(
        [this](const QList<TableGroup>& all, const KitchenOrdersController::DisplayContext& c) {
            return display(all, c);
        });
    board.setSoundGate([this](const TableGroup* round) { return passesSoundGate(round); });
    board.setPreparationAlerts(
        [this](const QList<TableGroup>& displayed, const KitchenTracking& previous,
               bool emptyBoard) { handlePreparationAlerts(displayed, previous, emptyBoard); });
    // Both conditions are needed: with "show all" off but no category chosen, the category filter
    // counts as inactive.
    board.setCategoryFilterActive([this] {
        const KitchenFilterState& f = controller().filters();
        return !f.showAllCategories && !f.selectedCategories.isEmpty();
    });

    m_orderTypeBar = new KitchenOrderTypeBar(view);
    // The bar speaks in positions and the filters in types: orderTypeAt() translates here, and
    // indexOf() translates back in refreshControls() and when the choice is stored.
    connect(m_orderTypeBar, &KitchenOrderTypeBar::indexChosen, this,
            [this](int index) { chooseOrderType(KitchenDisplayFilterState::orderTypeAt(index)); });
    view->setOrderTypeBar(m_orderTypeBar);
    m_banner = new KitchenFilterHintBanner(view);
    connect(m_banner, &KitchenFilterHintBanner::showAllClicked, this, [this] { showAll(); });
    view->setFilterBanner(m_banner);
    view->setFilterAction(
        [this] { runDetached(openCategoryFilter(), kTag, QStringLiteral("Category filter")); });

    // The lambdas read m_pendingIndex when they are called. display() replaces the index on every
    // pass, so a copy taken here would go stale.
    view->setPendingCounts(
        [this](const QString& itemName) { return m_pendingIndex.pendingOrderCount(itemName); },
        [this](const QString& itemName) { openPendingSheet(itemName); });

    // The read-out is set up once announcements are on, after the next frame, so that the first
    // announcement speaks at once; setting the speech engine up can hold the GUI thread for most
    // of a second (without a running speech daemon), too long for opening the page. A speak
    // button sets it up on its first press otherwise.
    const auto prepareReadOut = [this] {
        // This also runs on every changed signal, so it has to return early once the set-up has
        // started.
        if (!controller().voiceAnnouncementEnabled() ||
            KitchenOrderTtsService::instance().initializationStarted()) {
            return;
        }
        ui::runAfterFrame(this, [] {
            runDetached(KitchenOrderTtsService::instance().ensureInitialized(),
                        QLatin1String(KitchenOrderTtsService::kTag),
                        QStringLiteral("Read-out set-up"));
        });
    };
    prepareReadOut();
    // Covers announcements being switched on while the page is already open; the direct call above
    // covers those that were on from the start.
    connect(&board, &KitchenOrdersController::changed, this, prepareReadOut);
    view->setSpeakAction([](const QList<OrderLine>& lines) {
        runDetached(KitchenOrderTtsService::instance().speakOrder(lines),
                    QLatin1String(KitchenOrderTtsService::kTag), QStringLiteral("Read-out"));
    });

    connect(&board, &KitchenOrdersController::newOrderPopupRequested, this,
            [](const TableGroup& round) {
                // The alert is filled here and moved into the dialog's task, since the round is
                // only a reference lent by the signal. The creation time comes in milliseconds
                // since the epoch and is turned into local time.
                KitchenNewOrderAlert alert;
                alert.isZomato = round.isZomato();
                alert.lines = round.items;
                alert.roundTime = QDateTime::fromMSecsSinceEpoch(round.createdAtMs);
                alert.screenshotUrl = round.screenshotUrl;
                alert.orderName = round.name;
                runDetached(KitchenNewOrderDialog::show(std::move(alert)), kTag,
                            QStringLiteral("New-order pop-up"));
            });

    m_selection = new KitchenPreparationSelection(this);
    m_selectionBar = new KitchenPreparationSelectionBar(m_selection, view);
    view->setBottomBar(m_selectionBar);
    // The factory also receives the widget shown at present, which lets buildPreparation() update
    // its list in place instead of replacing it.
    view->setPreparationViewFactory(
        [this](QWidget* parent, QWidget* current) { return buildPreparation(parent, current); });
    // Only the relative times are redrawn each minute. The list may not exist yet or may be
    // deleted already, in which case the pointer is null.
    board.minuteCounter().bind(this, [this](const int&) {
        if (m_list) {
            m_list->refreshTimes();
        }
    });

    // The preparation view compares each snapshot with what it showed before: a display worked
    // out anew (filter, tab, settings) is the new baseline, a board cleared leaves none.
    connect(&board, &KitchenOrdersController::displayRebuilt, this,
            [this] { rebaselinePreparationTokens(); });
    // Emptying the tokens alone would not do: an empty baseline that counts as taken makes every
    // item of the next snapshot look new. The flag separates "showed nothing" from "remembers
    // nothing".
    connect(&board, &KitchenOrdersController::boardCleared, this, [this] {
        m_tokens.clear();
        m_tokensTaken = false;
    });
    connect(&board, &KitchenOrdersController::changed, this, [this] { refreshControls(); });
    // Has to follow the creation of m_selection, the bars and the banner, because display() and
    // refreshControls() use them without a null check.
    board.filtersChanged();
    refreshControls();
}

// Null until the preparation view is first built, and again once that list has been deleted.
KitchenPreparationOrdersList* KitchenDisplayControls::preparationList() const {
    return m_list.data();
}

// Dereferences the page without a check. Code that may run after the page is gone tests m_view
// first, as refreshControls(), openCategoryFilter() and buildPreparation() do.
KitchenOrdersController& KitchenDisplayControls::controller() const {
    return m_view->controller();
}

void KitchenDisplayControls::invalidateMenuFilterWhenStale() {
    // The menu filter's indexes follow the cached menu and the restaurant in scope.
    std::optional<int> menuVersion;
    // A service that is not registered leaves its value empty, which differs from any number. So a
    // service appearing or disappearing counts as a change, just as a version going from 3 to 4
    // does.
    if (auto* cache = ui::Registry::tryFind<MenuCacheService>()) {
        menuVersion = cache->menuVersion.value();
    }
    std::optional<int> scope;
    if (auto* session = ui::Registry::tryFind<RestaurantSession>()) {
        scope = session->scopeRevision.value();
    }
    if (menuVersion != m_menuVersionSeen || scope != m_scopeRevisionSeen) {
        m_menuFilter.invalidate();
        m_menuVersionSeen = menuVersion;
        m_scopeRevisionSeen = scope;
    }
}

// Works as the controller's display filter and, as a side effect, refreshes the members derived
// from the same rounds. The stale check comes first because the filtering below uses m_menuFilter.
QList<TableGroup>
KitchenDisplayControls::display(const QList<TableGroup>& all,
                                const KitchenOrdersController::DisplayContext& context) {
    invalidateMenuFilterWhenStale();
    // The tab matters only while the serve screen is on; with it off, each line is taken whichever
    // tab is set.
    const KitchenServedView served =
        !context.showServeOrderScreen
            ? KitchenServedView::everyLine
            : (context.servedTab ? KitchenServedView::servedTab : KitchenServedView::unservedTab);
    QList<TableGroup> displayed =
        kitchen_filters::applyKitchenDisplayFilters(all, context.filters, m_menuFilter, served);
    // Built from all rounds plus the filters, not from the filtered result, so the index does not
    // depend on what was left in displayed.
    m_pendingIndex = kitchen_filters::buildCrossTablePendingIndex(all, context.filters, served);
    // Blocks and footer come from the displayed rounds, so they obey the same filters. With the
    // view off both are emptied, which makes buildPreparation() return null and hands the
    // selection an empty list.
    if (context.preparationView) {
        m_groups = KitchenPreparationViewIndex::fromLines(
            kitchen_filters::preparationSourceLines(displayed));
        m_footerRounds = kitchen_filters::preparationFooterRounds(displayed, context.filters);
    } else {
        m_groups.clear();
        m_footerRounds.clear();
    }
    m_selection->setGroups(m_groups);
    return displayed;
}

// One matching line is enough: with Breads selected, a round of Dal Fry (Mains) and Butter Naan
// (Breads) passes. Without an active category filter, or without a round to judge, the sound is
// let through. A round with no lines fails an active filter, as there is nothing to match.
bool KitchenDisplayControls::passesSoundGate(const TableGroup* round) const {
    const KitchenFilterState& filters = controller().filters();
    if (!filters.hasActiveCategoryFilter() || round == nullptr) {
        return true;
    }
    return std::any_of(round->items.begin(), round->items.end(), [&](const OrderLine& line) {
        return m_menuFilter.matchesOrderItem(line, filters.selectedCategories,
                                             filters.selectedMenuItems, filters.showAllCategories);
    });
}

// Takes the current groups as the baseline without comparing them, so items that a filter, tab or
// setting brings into view neither ring nor blink.
void KitchenDisplayControls::rebaselinePreparationTokens() {
    // A board without orders keeps remembering nothing (its next snapshot is the baseline), and
    // so does a board without the preparation view (turning it on rebuilds the display, which
    // takes the baseline then).
    if (!controller().isLoaded() || controller().allRounds().isEmpty() ||
        !controller().preparationViewInEffect()) {
        m_tokens.clear();
        m_tokensTaken = false;
        return;
    }
    // The groups of the display just worked out.
    m_tokens = KitchenPreparationViewIndex::lineTokens(m_groups);
    m_tokensTaken = true;
}

// Sorts each displayed item into new (no tokens remembered), served (the change only concerns
// serving) or otherwise changed, then reports all affected items in one call, so a snapshot gives
// one alert however many items it touches.
void KitchenDisplayControls::handlePreparationAlerts(const QList<TableGroup>& /*displayed*/,
                                                     const KitchenTracking& previous,
                                                     bool emptyBoard) {
    // The preparation view rings and highlights per item: the tokens of each item's lines are
    // compared with those of the previous snapshot.
    if (!controller().preparationViewInEffect()) {
        m_tokens.clear();
        m_tokensTaken = false;
        return;
    }
    // The display filter has just made the groups of the displayed rounds.
    const QList<KitchenPreparationItemGroup>& groups = m_groups;
    const QHash<QString, QSet<QString>> tokens = KitchenPreparationViewIndex::lineTokens(groups);
    // The old baseline is set aside before m_tokens is overwritten. Storing the new one up front
    // means that the early return further down still leaves it in place for the next snapshot.
    const QHash<QString, QSet<QString>> remembered = m_tokens;
    const bool hadTokens = m_tokensTaken;
    m_tokens = tokens;
    m_tokensTaken = true;
    QStringList affected;
    bool newSeen = false;
    bool serveSeen = false;
    bool otherSeen = false;
    QString serveEventKey;
    for (const KitchenPreparationItemGroup& group : groups) {
        const QString item = KitchenCrossTablePendingIndex::normalizeItemName(group.displayName);
        // Two groups can share one normalized name, and their tokens are kept under that name, so
        // an item already reported is not reported twice.
        if (affected.contains(item)) {
            continue;
        }
        // With no baseline there is nothing to compare. The items count as new only if the
        // controller says so through emptyBoard; otherwise this snapshot silently becomes the
        // baseline.
        if (!hadTokens) {
            if (emptyBoard) {
                affected.append(item);
                newSeen = true;
            }
            continue;
        }
        const auto before = remembered.constFind(item);
        if (before == remembered.cend()) {
            affected.append(item);
            newSeen = true;
            continue;
        }
        // Only additions are news. Going from {A, B} to {B} adds nothing and is skipped, while
        // going to {B, C} leaves {C} and marks the item.
        const QSet<QString> added = tokens.value(item) - *before;
        if (added.isEmpty()) {
            continue;
        }
        affected.append(item);
        if (TableServeChangeUtils::isServeOnlyPrepTokenChange(*before, tokens.value(item))) {
            serveSeen = true;
            QStringList addedTokens(added.cbegin(), added.cend());
            // The iteration order of a QSet is not fixed, so the tokens are sorted to give the
            // same change the same key. If several items were served, the key of the last one is
            // used.
            addedTokens.sort();
            serveEventKey = QStringLiteral("prep:") + item + u':' + addedTokens.join(u';');
        } else {
            otherSeen = true;
        }
    }
    if (affected.isEmpty()) {
        return;
    }
    // New outranks served, and served outranks other changes. New plus served passes false for
    // both flags, which means a new order; served plus other passes serve; other alone passes
    // update.
    notifyPreparationItems(affected, otherSeen && !newSeen && !serveSeen, serveSeen && !newSeen,
                           serveEventKey, previous);
}

// Sound and highlight are decided separately: the bell needs an item that passes the category
// filter and a controller that allows ringing, while the blink follows in either case.
void KitchenDisplayControls::notifyPreparationItems(const QStringList& items, bool update,
                                                    bool serve, const QString& serveEventKey,
                                                    const KitchenTracking& previous) {
    KitchenOrdersController& board = controller();
    const KitchenFilterState& filters = board.filters();
    // Items are plain normalized names here, so the lines are looked up again to test them against
    // the filter. A single matching line in any round lets the item pass.
    const auto itemPasses = [&](const QString& item) {
        if (!filters.hasActiveCategoryFilter()) {
            return true;
        }
        for (const TableGroup& round : board.allRounds()) {
            for (const OrderLine& line : round.items) {
                if (KitchenCrossTablePendingIndex::normalizeItemName(line.name()) == item &&
                    m_menuFilter.matchesOrderItem(line, filters.selectedCategories,
                                                  filters.selectedMenuItems,
                                                  filters.showAllCategories)) {
                    return true;
                }
            }
        }
        return false;
    };
    if (std::any_of(items.begin(), items.end(), itemPasses) && board.canRingBell()) {
        if (serve) {
            // Gathers the newly served line ids over all rounds. A round that the previous
            // snapshot did not hold is compared with null.
            QSet<QString> served;
            for (const TableGroup& round : board.allRounds()) {
                const auto before = previous.rounds.constFind(round.groupKey);
                served.unite(kitchen_board::newlyServedLineIds(
                    before == previous.rounds.cend() ? nullptr : &*before, &round));
            }
            // Serve alerts go through the notification service, with the event key and line ids.
            // If that service is not registered there is no sound, but the blink still happens.
            if (auto* notifications = ui::Registry::tryFind<ServeNotificationService>()) {
                notifications->tryPlayServeAlert(false, serveEventKey, true, served);
            }
        } else {
            board.ringBell(update ? KitchenBellSound::update : KitchenBellSound::newOrder);
        }
    }
    // Replaces the highlight of an earlier alert instead of adding to it, since there is only one
    // colour for all blinking items.
    m_blinkItems = QSet<QString>(items.cbegin(), items.cend());
    m_blinkColor = serve    ? KitchenOrdersController::kServeBlink
                   : update ? KitchenOrdersController::kUpdateBlink
                            : KitchenOrdersController::kNewOrderBlink;
    // The blocks are repainted in their new colours; nothing is built for a blink.
    const QPointer<KitchenDisplayControls> self(this);
    // The items and colour are read when the callback runs, so a second alert arriving before the
    // frame is shown with its own values.
    ui::runAfterFrame(this, [self] {
        if (self && self->m_list) {
            self->m_list->setBlinkingItems(self->m_blinkItems, self->m_blinkColor);
        }
    });
    // Both the members and the list are cleared: buildPreparation() copies the members into the
    // list, so leaving them filled would bring the highlight back on the next build.
    m_blinkTimer = ui::Timer::singleShot(KitchenOrdersController::kBlinkMs, [self] {
        if (self) {
            self->m_blinkItems.clear();
            if (self->m_list) {
                self->m_list->setBlinkingItems({}, self->m_blinkColor);
            }
        }
    });
}

// isHidden() reports the banner's own state. isVisible() would also be false whenever the page
// around the banner is not on screen.
bool KitchenDisplayControls::bannerShown() const {
    return !m_banner->isHidden();
}

// Runs on every changed signal and derives each control from the controller's state, so nothing
// here has to be kept in step by hand.
void KitchenDisplayControls::refreshControls() {
    if (!m_view) {
        return;
    }
    const KitchenOrdersController& board = controller();
    const KitchenFilterState& filters = board.filters();
    m_orderTypeBar->setCurrentIndex(KitchenDisplayFilterState::indexOf(filters.orderType));
    m_view->setFilterBadge(filters.badgeText());
    // The count must match what the page draws: whole tables when a card gathers all orders of a
    // table, single rounds otherwise.
    const qsizetype shown =
        board.showTableAllOrders() ? board.tableCards().size() : board.displayedRounds().size();
    // An active filter alone does not show the banner; orders must be hidden too. Two dine-in or
    // take-away orders under the delivery type leave 0 shown, so it appears.
    m_banner->setVisible(filters.hasActiveDisplayFilter() &&
                         kitchen_filters::ordersHiddenByDisplayFilter(board.allRounds(), shown));
    const QString layout = board.gridLayout() ? QStringLiteral("grid") : QStringLiteral("list");
    // Changes with the tab, order type, layout and column count. Tab value 0, type index 1 and a
    // three-column grid give "kitchen_prep_0_1_grid_3"; a list always ends in 1. Outside the
    // preparation view the identity is empty.
    m_selection->setIdentity(board.preparationViewInEffect()
                                 ? QStringLiteral("kitchen_prep_%1_%2_%3_%4")
                                       .arg(static_cast<int>(board.orderTab()))
                                       .arg(KitchenDisplayFilterState::indexOf(filters.orderType))
                                       .arg(layout)
                                       .arg(board.gridLayout() ? m_view->columnCount() : 1)
                                 : QString());
    m_selectionBar->setServedTab(board.isServedTab());
}

QCoro::Task<void> KitchenDisplayControls::openCategoryFilter() {
    // Taken before the first co_await, because the page can be closed while the menu is loading.
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    auto* cache = ui::Registry::tryFind<MenuCacheService>();
    if (cache != nullptr) {
        auto load = cache->loadFromCacheOnly();
        co_await std::move(load);
    }
    // The order of the tests matters: m_view is a member, so it may be read only after the watch
    // has confirmed that this object still exists.
    if (!alive || !m_view) {
        co_return;
    }
    m_menuFilter.invalidate();
    MenuItemsByCategory menu;
    // Looked up again, as the pointer from before the wait may no longer be the registered
    // service. Without a cache the dialog opens with an empty menu.
    if ((cache = ui::Registry::tryFind<MenuCacheService>()) != nullptr) {
        menu = cache->getItemsByCategoryMap();
    }
    // The dialog may outlast the controls, so its change callback goes through a guarded pointer.
    const QPointer<KitchenDisplayControls> self(this);
    KitchenCategoryFilterDialog::OnChange onChange = [self](const KitchenDisplayFilterState& state,
                                                            KitchenFilterChange change) {
        if (self) {
            self->applyFilterChange(state, change);
        }
    };
    auto dialog = KitchenCategoryFilterDialog::open(std::move(menu), controller().filters(),
                                                    std::move(onChange));
    co_await std::move(dialog);
}

// Copies the four fields that the dialog edits and leaves the order type alone, which belongs to
// chooseOrderType().
void KitchenDisplayControls::applyFilterChange(const KitchenDisplayFilterState& state,
                                               KitchenFilterChange change) {
    KitchenFilterState& filters = controller().filters();
    filters.showAllCategories = state.showAllCategories;
    filters.selectedCategories = state.selectedCategories;
    filters.selectedMenuItems = state.selectedMenuItems;
    filters.showZomatoOrdersInAll = state.showZomatoOrdersInAll;
    controller().filtersChanged();
    // Just the setting that changed is written. The board has been updated by then, so it does not
    // wait for the storage.
    if (change == KitchenFilterChange::zomatoInAll) {
        runDetached(KitchenSettings::saveShowZomatoOrdersInAll(state.showZomatoOrdersInAll), kTag,
                    QStringLiteral("Saving the delivery-order filter"));
    } else {
        runDetached(storeCategoryFilter(state), kTag, QStringLiteral("Saving the category filter"));
    }
}

void KitchenDisplayControls::chooseOrderType(KitchenOrderType type) {
    KitchenFilterState& filters = controller().filters();
    // Choosing the current type again would cancel the selection, redo the board and write the
    // setting for nothing.
    if (type == filters.orderType) {
        return;
    }
    filters.orderType = type;
    // This is the controller's own selection, not m_selection. It is dropped before the board is
    // redone, so it cannot carry over to rounds that the new type hides.
    controller().selection().cancel();
    controller().filtersChanged();
    runDetached(KitchenSettings::saveOrderTypeFilterIndex(KitchenDisplayFilterState::indexOf(type)),
                kTag, QStringLiteral("Saving the order-type filter"));
}

void KitchenDisplayControls::showAll() {
    controller().filters().resetToShowAll();
    controller().filtersChanged();
    runDetached(storeShowAllFilters(), kTag, QStringLiteral("Saving the reset filters"));
}

void KitchenDisplayControls::openPendingSheet(const QString& itemName) {
    // The index may have been rebuilt since the badge was drawn. An item without a summary, such
    // as one pending on a single order, opens nothing.
    const auto summary = m_pendingIndex.summaryForItemName(itemName);
    if (!summary) {
        return;
    }
    runDetached(KitchenCrossTablePendingSheet::show(
                    relativeTime, m_pendingIndex.variantGroupsForItemName(itemName), *summary),
                kTag, QStringLiteral("Pending sheet"));
}

// Returns null when there is neither a block nor a footer card to show. Otherwise it returns a
// list that is brought fully up to date, the existing one where possible.
QWidget* KitchenDisplayControls::buildPreparation(QWidget* parent, QWidget* current) {
    if (!m_view || (m_groups.isEmpty() && m_footerRounds.isEmpty())) {
        return nullptr;
    }
    const KitchenOrdersController& board = controller();
    // The list shown is kept and brought up to date; only what changed in it is built.
    KitchenPreparationOrdersList* list =
        current && current == m_list.data()
            ? m_list.data()
            : new KitchenPreparationOrdersList(relativeTime, m_selection, parent);
    // The remembered cards belong to the previous list, so a new list starts without them and
    // builds its own.
    if (list != m_list.data()) {
        m_footerCards.clear();
    }
    KitchenPreparationOrdersList::Options options;
    options.useGrid = board.gridLayout();
    options.columnCount = board.gridLayout() ? m_view->columnCount() : 1;
    options.isServedTab = board.isServedTab();
    options.voiceAnnouncementEnabled = board.voiceAnnouncementEnabled();
    list->setOptions(options);
    // Makes a list that is built while a blink lasts show the highlight too.
    list->setBlinkingItems(m_blinkItems, m_blinkColor);
    QList<QWidget*> cards;
    const KitchenCardActions actions = m_view->cardActions();
    // A zero-based position among the displayed rounds, or -1 if all are paid. Serials count from
    // 1: with the first round paid and the second not, this is 1 and the card with serial 2 is
    // marked, as 2 - 1 equals 1.
    qsizetype firstUnpaid = -1;
    for (qsizetype i = 0; i < board.displayedRounds().size(); ++i) {
        if (!board.displayedRounds()[i].isPaid) {
            firstUnpaid = i;
            break;
        }
    }
    QHash<QString, QPointer<KitchenOrderCard>> kept;
    for (const auto& [serial, round] : m_footerRounds) {
        KitchenCardState state;
        state.round = round;
        state.serial = serial;
        state.firstUnpaid = serial - 1 == firstUnpaid;
        state.servedTab = board.isServedTab();
        state.admin = board.isAdmin();
        state.canMarkDelivered = board.canMarkAsDelivered();
        state.preparationView = true;
        // Null if the round had no card or its card has been deleted; both cases lead to a new
        // card. An existing card is touched only when its drawing would differ.
        QPointer<KitchenOrderCard> card = m_footerCards.value(round.groupKey);
        if (!card) {
            card = new KitchenOrderCard(std::move(state), actions);
        } else if (!card->state().sameDrawing(state)) {
            card->setState(std::move(state), actions);
        }
        kept.insert(round.groupKey, card);
        cards.append(card.data());
    }
    // Only cards used in this pass are remembered, so rounds that left the footer drop out of the
    // map.
    m_footerCards = std::move(kept);
    list->setContent(m_groups, cards);
    m_list = list;
    return list;
}

} // namespace velmora
