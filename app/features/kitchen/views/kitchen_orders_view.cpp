/*
 * Builds the kitchen order board: a top bar with refresh, layout and filter buttons, tabs, and a
 * scrolling area that holds order cards, a preparation view in their place, or an empty-state
 * message. The controller supplies the orders and signals changes; a change runs rebuild(), which
 * updates the bar in refreshBar() and the cards in rebuildCards(). The latter turns tables or
 * rounds into card states, finds existing cards by key and redraws those whose state differs. In
 * the other direction, cardActions() gives the cards callbacks that ask for confirmation and then
 * write through the controller.
 */
#include "app/features/kitchen/views/kitchen_orders_view.h"

#include "app/core/utils/order_name_utils.h"
#include "app/core/views/firestore_sync_status_chip.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/widgets/kitchen_order_card.h"
#include "app/features/orders/widgets/order_completion_notification_dialog.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_fonts.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/masonry_layout.h"
#include "platform/ui/pull_to_refresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Passed to runDetached with the tasks started here, so they share one log name.
const QString kLog = QStringLiteral("KitchenOrdersListView");
// Shared by the loading spinner, the progress strip and the underline of the selected tab.
const QColor kTabBlue(0x34, 0x98, 0xDB);

} // namespace

// Creates every permanent widget once; later updates only show, hide or refill them. The
// controller is a child of this widget, so it lives as long as the view does. Signals are
// connected before start(), so nothing emitted during start() is missed.
KitchenOrdersView::KitchenOrdersView(QWidget* parent)
    : QWidget(parent)
    , m_controller(new KitchenOrdersController(TablesRepository(), this)) {
    setObjectName(QStringLiteral("kitchenOrdersView"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#kitchenOrdersView { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());
    m_tabs = buildTabs();
    layout->addWidget(m_tabs);

    // Until the first snapshot: a spinner in the middle of the page.
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("kitchenLoading"));
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new ui::Spinner(m_loading, kTabBlue, 40), 0, Qt::AlignCenter);
    layout->addWidget(m_loading, 1);

    // Holds everything that makes sense only with data. refreshBar() shows either this or
    // m_loading, depending on whether the controller has loaded.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("kitchenBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_progress = makeBusyStrip(QColor(0xD6, 0xEA, 0xF8), kTabBlue,
                               QStringLiteral("kitchenProgress"), m_body);
    body->addWidget(m_progress);
    // An empty layout that marks a place: the type bar, the filter banner and the bottom bar
    // arrive later through setters, and each slot keeps its position in the column until then.
    m_typeBarSlot = new QVBoxLayout;
    m_typeBarSlot->setContentsMargins(0, 0, 0, 0);
    body->addLayout(m_typeBarSlot);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    body->addLayout(m_bannerSlot);

    m_scroll = makeBoardScrollArea(QStringLiteral("kitchenScroll"), m_body);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("kitchenContent"));
    content->setStyleSheet(QStringLiteral("QWidget#kitchenContent { background: %1; }")
                               .arg(AppColors::background.name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order in this column matters: the empty state is item 0 and the cards are item 1.
    // rebuildCards() inserts the preparation view at index 1, which puts it between the two.
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("kitchenEmptyState"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setAlignment(Qt::AlignCenter);
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("kitchenEmptyMessage"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    MyFont::semiBold(QColor(0x75, 0x75, 0x75), 17).applyTo(m_emptyText);
    empty->addWidget(m_emptyText);
    m_emptyDetail = new QLabel(m_empty);
    m_emptyDetail->setObjectName(QStringLiteral("kitchenEmptyDetail"));
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    m_emptyDetail->setWordWrap(true);
    MyFont::regular(13, QColor(0x9E, 0x9E, 0x9E)).applyTo(m_emptyDetail);
    empty->addWidget(m_emptyDetail);
    column->addWidget(m_empty);
    m_cardsHolder = new KitchenCardShadowPanel(content);
    m_cardsHolder->setObjectName(QStringLiteral("kitchenCards"));
    column->addWidget(m_cardsHolder);
    // Takes up the spare height, so a board with few cards stays at the top of the scroll area.
    column->addStretch(1);
    m_scroll->setWidget(content);
    new ui::PullToRefresh(m_scroll, [this] { runDetached(m_controller->refresh(), kLog); });
    body->addWidget(m_scroll, 1);
    m_bottomBarSlot = new QVBoxLayout;
    m_bottomBarSlot->setContentsMargins(0, 0, 0, 0);
    body->addLayout(m_bottomBarSlot);
    layout->addWidget(m_body, 1);

    // A data change may affect the bar as well as the cards, so both are brought up to date.
    connect(m_controller, &KitchenOrdersController::changed, this, [this] { rebuild(); });
    // Blinks and highlights redraw the cards; the preparation view does not show them.
    connect(m_controller, &KitchenOrdersController::decorationsChanged, this,
            [this] { rebuildCards(false); });
    // Captures nothing from the view, because the notice needs only the two names it receives.
    connect(m_controller, &KitchenOrdersController::completionNoticeReady, this,
            [](const QString& name, const QString& by) {
                runDetached(OrderCompletionNotificationDialog::show(name, by), kLog);
            });
    // Only the times on the cards depend on the minute, so the tick skips the full rebuild.
    m_controller->minuteCounter().bind(this, [this](const int&) { redrawTimes(); });
    m_controller->start();
    // Draws the current state at once, so the spinner or the body is chosen without waiting for a
    // signal.
    rebuild();
}

// The controller is a child of this widget and is deleted by the base class destructor, which runs
// after this body, so it still exists here and can be stopped.
KitchenOrdersView::~KitchenOrdersView() {
    m_controller->stop();
}

void KitchenOrdersView::setActive(bool active) {
    m_controller->setActive(active);
}

// Adding the bar to the slot also makes it a child of the page body, so it is hidden along with
// the body until orders are loaded. The slot appends: a second call puts another widget below the
// first.
void KitchenOrdersView::setOrderTypeBar(QWidget* bar) {
    m_typeBarSlot->addWidget(bar);
}

void KitchenOrdersView::setFilterBanner(QWidget* banner) {
    m_bannerSlot->addWidget(banner);
}

// Bundles what a card needs to report taps. The result carries copies of m_speak and m_pendingTap
// as they are now, which is why changing either one must be followed by a redraw of all cards.
// rebuildCards() asks for a fresh bundle on each run.
KitchenCardActions KitchenOrdersView::cardActions() {
    KitchenCardActions actions;
    // A pointer to the controller's own selection rather than a copy, so it must not be used once
    // the controller is gone.
    actions.selection = &m_controller->selection();
    // The callbacks can be held longer than the view exists; the guarded pointer turns a late tap
    // into a no-op.
    QPointer<KitchenOrdersView> self(this);
    actions.onPriority = [self](const QString& docId, bool priority, const QString& name) {
        if (self) {
            self->showPriorityDialog(docId, priority, name);
        }
    };
    actions.onServeOrder = [self](const QString& name, const QString& docId) {
        if (self) {
            self->serveOrder(name, docId);
        }
    };
    actions.onSpeak = m_speak;
    actions.onPendingTap = m_pendingTap;
    return actions;
}

void KitchenOrdersView::setBottomBar(QWidget* bar) {
    m_bottomBarSlot->addWidget(bar);
}

// Rebuilds at once, since the controller may already want the preparation view while the cards
// stood in for lack of a factory.
void KitchenOrdersView::setPreparationViewFactory(PreparationViewFactory factory) {
    m_preparationFactory = std::move(factory);
    rebuild();
}

void KitchenOrdersView::setFilterAction(std::function<void()> open) {
    m_openFilter = std::move(open);
}

// An empty text hides the badge instead of leaving an empty red dot.
void KitchenOrdersView::setFilterBadge(const QString& text) {
    m_filterBadge->setText(text);
    m_filterBadge->setVisible(!text.isEmpty());
}

// Installs the source of pending counts and the tap handler for them. A card whose drawing is
// unchanged would be skipped by rebuildCards() and keep its earlier handler, so m_redrawAll must
// be set before the call.
void KitchenOrdersView::setPendingCounts(std::function<int(const QString&)> count,
                                         std::function<void(const QString&)> onTap) {
    m_pendingCount = std::move(count);
    m_pendingTap = std::move(onTap);
    m_redrawAll = true;
    rebuildCards();
}

void KitchenOrdersView::setSpeakAction(std::function<void(const QList<OrderLine>&)> speak) {
    m_speak = std::move(speak);
    // Forces every card through setState(), so that each receives the new speak callback and not
    // just those whose drawing changed.
    m_redrawAll = true;
    rebuildCards();
}

QWidget* KitchenOrdersView::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("kitchenAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("QFrame#kitchenAppBar { background: %1; }").arg(AppColors::navy.name()));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Kitchen"), bar);
    title->setObjectName(QStringLiteral("kitchenTitle"));
    MyFont::bold(Qt::white, 19).applyTo(title);
    row->addWidget(title, 1);
    row->addWidget(new FirestoreSyncStatusChip(FirestoreSyncChannel::kitchen, bar));
    m_refresh = makeBarIconButton(AppIcon::refresh, QStringLiteral("Refresh orders"),
                                  QStringLiteral("kitchenRefreshButton"), bar);
    // Uses the same controller call as pulling the list down, so both gestures lead to the same
    // refresh.
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { runDetached(m_controller->refresh(), kLog); });
    // While a refresh runs the button turns into a small spinner.
    m_refreshSpinner = new ui::Spinner(m_refresh, Qt::white, 20);
    m_refreshSpinner->setObjectName(QStringLiteral("kitchenRefreshSpinner"));
    // The spinner lies on top of the button; without this it would take the mouse events meant for
    // the button below.
    m_refreshSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinnerPlace = new QHBoxLayout(m_refresh);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(m_refreshSpinner, 0, Qt::AlignCenter);
    m_refreshSpinner->hide();
    row->addWidget(m_refresh);
    m_layoutToggle = makeBarIconButton(AppIcon::dashboard, QString(),
                                       QStringLiteral("kitchenLayoutToggle"), bar);
    connect(m_layoutToggle, &QToolButton::clicked, this,
            [this] { m_controller->setGridLayout(!m_controller->gridLayout()); });
    row->addWidget(m_layoutToggle);
    // A fixed holder without a layout lets the badge overlap the button. The 36 px button starts
    // at 2,2 and ends at 38; the 16 px badge starts at x = 24 and ends at 40, so it covers the
    // upper right corner and reaches slightly beyond it.
    auto* filterHolder = new QWidget(bar);
    filterHolder->setFixedSize(40, 40);
    m_filter = makeBarIconButton(AppIcon::category, QStringLiteral("Filter by Category"),
                                 QStringLiteral("kitchenFilterButton"), filterHolder);
    m_filter->setGeometry(2, 2, 36, 36);
    connect(m_filter, &QToolButton::clicked, this, [this] {
        // Read at the time of the click, so the action may be set after the button is built; until
        // then a click does nothing.
        if (m_openFilter) {
            m_openFilter();
        }
    });
    m_filterBadge = new QLabel(filterHolder);
    m_filterBadge->setObjectName(QStringLiteral("kitchenFilterBadge"));
    m_filterBadge->setAlignment(Qt::AlignCenter);
    m_filterBadge->setGeometry(24, 0, 16, 16);
    MyFont::bold(Qt::white, 9).applyTo(m_filterBadge);
    // Appended to the sheet already on the label, so earlier styling is not replaced. The 8 px
    // radius is half of the 16 px side, which makes the badge a circle.
    m_filterBadge->setStyleSheet(m_filterBadge->styleSheet() +
                                 QStringLiteral("QLabel { background: #E53935; border-radius: "
                                                "8px; }"));
    m_filterBadge->hide();
    row->addWidget(filterHolder);
    return bar;
}

// Makes the two tab buttons. Their position in m_tabButtons must match the numeric value of the
// tab, because refreshBar() compares the index with the controller's tab to find the selected one.
QWidget* KitchenOrdersView::buildTabs() {
    auto* tabs = new QFrame(this);
    tabs->setObjectName(QStringLiteral("kitchenTabs"));
    tabs->setAttribute(Qt::WA_StyledBackground, true);
    tabs->setStyleSheet(
        QStringLiteral("QFrame#kitchenTabs { background: %1; }").arg(AppColors::navy.name()));
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QStringList labels{QStringLiteral("All Orders"), QStringLiteral("Served Orders")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], tabs);
        button->setObjectName(i == 0 ? QStringLiteral("kitchenTabAll")
                                     : QStringLiteral("kitchenTabServed"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(42);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Switching tabs can shorten the list, so the earlier offset is put back only as far
            // as the new range allows: an offset of 500 with a maximum of 300 ends at 300.
            const int offset = m_scroll->verticalScrollBar()->value();
            m_controller->setOrderTab(i == 0 ? KitchenTab::allOrders : KitchenTab::served);
            m_scroll->verticalScrollBar()->setValue(
                std::min(offset, m_scroll->verticalScrollBar()->maximum()));
        });
        row->addWidget(button, 1);
        m_tabButtons.append(button);
    }
    return tabs;
}

// Brings the bar, the tabs and the choice between spinner and body in line with the controller. It
// runs on each rebuild and each resize, so it returns early when nothing it shows has changed.
void KitchenOrdersView::refreshBar() {
    const KitchenOrdersController& c = *m_controller;
    const bool narrow = kitchen_board::isNarrow(width());
    // The layout button is offered when the preparation view is enabled for the current order
    // type, or on a narrow view regardless of that.
    const bool toggle =
        (c.preparationViewEnabled() && c.filters().orderType != KitchenOrderType::zomato) || narrow;
    // Tests the shorter side, so rotating the window does not change the answer: 1024 x 600 counts
    // as tall, 1024 x 599 does not. It affects only the tooltip.
    const bool tall = std::min(width(), height()) >= 600;
    // Icons and styles are set only when what they show changed.
    const QString state = QStringLiteral("%1%2%3%4%5%6%7")
                              .arg(c.isRefreshing())
                              .arg(toggle)
                              .arg(c.gridLayout())
                              .arg(tall)
                              .arg(c.showServeOrderScreen())
                              .arg(static_cast<int>(c.orderTab()))
                              .arg(c.isLoaded());
    if (state == m_barState) {
        return;
    }
    m_barState = state;
    m_refresh->setEnabled(!c.isRefreshing());
    // The icon is cleared during a refresh because the spinner is drawn in the same place.
    m_refresh->setIcon(c.isRefreshing() ? QIcon()
                                        : AppStyle::icon(AppIcon::refresh, Qt::white, 22));
    m_refreshSpinner->setVisible(c.isRefreshing());
    m_layoutToggle->setVisible(toggle);
    if (c.gridLayout()) {
        m_layoutToggle->setIcon(AppStyle::icon(AppIcon::menu, Qt::white, 22));
        m_layoutToggle->setToolTip(QStringLiteral("Switch to list view"));
    } else {
        m_layoutToggle->setIcon(AppStyle::icon(AppIcon::dashboard, Qt::white, 22));
        m_layoutToggle->setToolTip(tall ? QStringLiteral("Switch to grid view (responsive columns)")
                                        : QStringLiteral("Switch to grid view (2 columns)"));
    }
    m_tabs->setVisible(c.showServeOrderScreen());
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        const bool selected = static_cast<int>(c.orderTab()) == i;
        m_tabButtons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; border-bottom: "
                           "3px solid %1; color: %2; font-size: 14px; font-weight: %3; }")
                .arg(selected ? kTabBlue.name() : QStringLiteral("transparent"),
                     selected ? QStringLiteral("white") : QStringLiteral("rgba(255,255,255,0.6)"),
                     selected ? QStringLiteral("700") : QStringLiteral("400")));
    }
    m_loading->setVisible(!c.isLoaded());
    m_body->setVisible(c.isLoaded());
    m_progress->setVisible(c.isRefreshing());
}

int KitchenOrdersView::columnCount() const {
    return kitchen_board::columnCount(width(), m_controller->gridLayout());
}

// Returns the cards in display order, read from the layout because m_cards is keyed and does not
// record positions. The stretch at the end of a list has no widget, so the cast drops it. Before
// any layout exists the result is empty.
QList<KitchenOrderCard*> KitchenOrdersView::cards() const {
    QList<KitchenOrderCard*> result;
    if (QLayout* layout = m_cardsHolder->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            if (auto* card = qobject_cast<KitchenOrderCard*>(layout->itemAt(i)->widget())) {
                result.append(card);
            }
        }
    }
    return result;
}

// isVisible() also depends on the parents, so this returns an empty string while the page itself
// is not on screen, even if the empty state is the current content.
QString KitchenOrdersView::emptyMessage() const {
    return m_empty->isVisible() ? m_emptyText->text() : QString();
}

void KitchenOrdersView::rebuild() {
    refreshBar();
    rebuildCards();
}

// Redraws the scroll area in steps: settle the preparation view, compute a state for each card,
// apply the states to existing or new cards, choose the empty state, and restore the scroll
// position. With rebuildPreparation false, a preparation view already in use is left alone.
void KitchenOrdersView::rebuildCards(bool rebuildPreparation) {
    const KitchenOrdersController& c = *m_controller;
    // Taken before anything changes, because removing or resizing cards can move the scroll bar.
    const int offset = m_scroll->verticalScrollBar()->value();
    const bool narrow = kitchen_board::isNarrow(width());
    // Compact cards and the plain list both exist only on narrow views; the layout flag picks
    // between them. A wide view uses the masonry grid whichever way the flag is set.
    const bool compact = narrow && c.gridLayout();
    const int columns = columnCount();
    const bool wantList = narrow && !c.gridLayout();

    // The preparation view stands in for the cards when it is on (not for delivery orders only).
    const bool preparation = c.preparationViewInEffect() && m_preparationFactory;
    if (!preparation && m_preparation) {
        m_preparation->hide();
        m_preparation->deleteLater();
        m_preparation = nullptr;
    } else if (preparation && rebuildPreparation) {
        // The view shown is brought up to date in place.
        QWidget* next = m_preparationFactory(m_cardsHolder->parentWidget(), m_preparation);
        if (next != m_preparation) {
            if (m_preparation) {
                m_preparation->hide();
                m_preparation->deleteLater();
            }
            m_preparation = next;
            if (m_preparation) {
                // Index 1 is directly after the empty state and before the cards holder.
                static_cast<QVBoxLayout*>(m_cardsHolder->parentWidget()->layout())
                    ->insertWidget(1, m_preparation);
            }
        }
    }

    // What the cards show, in order.
    QList<KitchenCardState> states;
    const qint64 now = Clock::instance().nowMs();
    // Each item's pending count, asked once per redraw however many lines show it.
    QHash<QString, int> pendingByName;
    auto pendingCount = [&](const QString& name) {
        auto found = pendingByName.constFind(name);
        if (found == pendingByName.cend()) {
            found = pendingByName.insert(name, m_pendingCount(name));
        }
        return *found;
    };
    // Completes a state with what is the same for all cards, then with what depends on its rounds.
    // A table card passes all its rounds and a round card passes one, so the same code serves both
    // modes.
    auto fill = [&](KitchenCardState& state, const QList<TableGroup>& rounds) {
        state.compact = compact;
        state.servedTab = c.isServedTab();
        state.voice = c.voiceAnnouncementEnabled() && static_cast<bool>(m_speak);
        state.admin = c.isAdmin();
        state.canMarkDelivered = c.canMarkAsDelivered();
        state.preparationView = c.preparationViewInEffect();
        for (const TableGroup& round : rounds) {
            if (round.groupKey == c.blinkingKey()) {
                state.blinking = true;
                state.blinkColor = c.blinkColor();
            }
            // All rounds are measured against the one time read above, so cards in the same redraw
            // cannot disagree about what is late.
            if (kitchen_board::isDelayed(round.createdAtMs, now)) {
                state.delayedKeys.insert(round.groupKey);
                if (c.isDelayedGroupBlinking(round)) {
                    state.delayedBlinkingKeys.insert(round.groupKey);
                }
            }
            // The loop over the lines serves only highlights and pending counts, so it is skipped
            // when neither is in use.
            if (c.lineHighlights().isEmpty() && !m_pendingCount) {
                continue;
            }
            for (const OrderLine& line : round.items) {
                if (!c.lineHighlights().isEmpty()) {
                    const QString id = kitchen_board::lineId(round.docId, line);
                    if (const auto it = c.lineHighlights().constFind(id);
                        it != c.lineHighlights().cend()) {
                        state.highlights.insert(id, *it);
                    }
                }
                if (m_pendingCount && !line.isServed()) {
                    const int count = pendingCount(line.name());
                    // A count appears from two upwards; a dish pending once gets no entry. Two
                    // lines with the same name write the same count under one key.
                    if (count >= 2) {
                        state.pendingCounts.insert(line.name(), count);
                    }
                }
            }
        }
    };
    // With the preparation view in use the states stay empty, so the code below removes the cards
    // that were shown before.
    if (!preparation) {
        if (c.showTableAllOrders()) {
            for (const KitchenTableCard& card : c.tableCards()) {
                KitchenCardState state;
                state.table = card;
                fill(state, card.rounds);
                states.append(std::move(state));
            }
        } else {
            for (const TableGroup& round : c.displayedRounds()) {
                KitchenCardState state;
                state.round = round;
                fill(state, {round});
                states.append(std::move(state));
            }
        }
    }
    // Serials start at 1 and follow the display order, and a single card is marked as the first
    // unpaid one. For paid, unpaid, unpaid the serials are 1, 2, 3 and only the second card gets
    // the mark.
    bool unpaidSeen = false;
    for (qsizetype i = 0; i < states.size(); ++i) {
        states[i].serial = static_cast<int>(i) + 1;
        if (!unpaidSeen && !states[i].isPaid()) {
            states[i].firstUnpaid = true;
            unpaidSeen = true;
        }
    }

    const KitchenCardActions actions = cardActions();

    // A fresh layout when the mode, the column count or the layout flag changed.
    const QString identity = QStringLiteral("%1|%2|%3")
                                 .arg(c.showTableAllOrders() ? u't' : u'r')
                                 .arg(columns)
                                 .arg(c.gridLayout() ? u'g' : u'l');
    QStringList keys;
    keys.reserve(states.size());
    for (const KitchenCardState& state : states) {
        keys.append(state.key());
    }
    QLayout* layout = m_cardsHolder->layout();
    // Counts the cards created or fully redrawn in this run; a card that only receives new pending
    // counts is not included.
    m_builtLastTime = 0;
    // The quick path needs the same layout, the same keys in the same order, and a live card
    // behind each key. A card deleted elsewhere leaves a null pointer in m_cards and sends the run
    // to the other branch, which creates it again.
    if (layout && identity == m_layoutIdentity && keys == m_shownKeys &&
        std::all_of(keys.cbegin(), keys.cend(),
                    [this](const QString& k) { return !m_cards.value(k).isNull(); })) {
        // The same cards in the same places: only the changed ones are drawn again, in place.
        for (KitchenCardState& state : states) {
            KitchenOrderCard* card = m_cards.value(state.key());
            if (!m_redrawAll && card->state().sameDrawingButPendingCounts(state)) {
                // New counts alone go through the smaller update instead of a full redraw.
                if (card->state().pendingCounts != state.pendingCounts) {
                    card->setPendingCounts(std::move(state.pendingCounts));
                }
                continue;
            }
            card->setState(std::move(state), actions);
            ++m_builtLastTime;
        }
    } else {
        m_shownKeys = keys;
        // The grid keeps the items of the cards that stay (and the heights they remember), so
        // only new and changed cards are measured again; a list is filled anew.
        auto* masonry =
            identity == m_layoutIdentity ? dynamic_cast<ui::MasonryLayout*>(layout) : nullptr;
        if (layout && !masonry) {
            // Deleting a layout item does not delete its widget, so the cards survive and can be
            // placed again. This also removes the stretch at the end of a list, which would
            // otherwise pile up on each refill.
            while (QLayoutItem* item = layout->takeAt(0)) {
                delete item;
            }
        }
        if (!layout || identity != m_layoutIdentity) {
            // A widget accepts one layout at a time, so the old one must be gone before the new
            // one is created on the same holder.
            delete layout;
            m_layoutIdentity = identity;
            m_listMode = wantList;
            const int spacing = compact ? 4 : 12;
            if (wantList) {
                auto* list = new QVBoxLayout(m_cardsHolder);
                list->setContentsMargins(12, 12, 12, 12);
                list->setSpacing(12);
            } else {
                auto* grid = new ui::MasonryLayout(m_cardsHolder);
                grid->setContentsMargins(compact ? 0 : 12, compact ? 6 : 12, compact ? 0 : 12,
                                         compact ? 6 : 12);
                grid->setSpacing(spacing);
                grid->setColumnCount(columns);
            }
            // The old pointer is invalid after the delete, so it is read again from the holder.
            layout = m_cardsHolder->layout();
        }
        const QSet<QString> shown(keys.cbegin(), keys.cend());
        // Drops cards whose key is no longer shown, and entries whose card has already been
        // deleted.
        for (auto it = m_cards.begin(); it != m_cards.end();) {
            if (!shown.contains(it.key()) || !it.value()) {
                if (it.value()) {
                    // deleteLater() waits for the event loop, so the card is hidden now to keep it
                    // from being painted in the meantime.
                    it.value()->hide();
                    it.value()->deleteLater();
                }
                it = m_cards.erase(it);
            } else {
                ++it;
            }
        }
        masonry = dynamic_cast<ui::MasonryLayout*>(layout);
        QList<QWidget*> ordered;
        ordered.reserve(states.size());
        for (KitchenCardState& state : states) {
            // The key must be read before the state is moved into the card. Keys must also be
            // unique within a run, since two states with the same key would share one card.
            QPointer<KitchenOrderCard>& card = m_cards[state.key()];
            if (!card) {
                card = new KitchenOrderCard(std::move(state), actions, m_cardsHolder);
                ++m_builtLastTime;
            } else if (!m_redrawAll && card->state().sameDrawingButPendingCounts(state)) {
                if (card->state().pendingCounts != state.pendingCounts) {
                    card->setPendingCounts(std::move(state.pendingCounts));
                }
            } else {
                // A card that moved or changed is drawn again in place.
                card->setState(std::move(state), actions);
                ++m_builtLastTime;
            }
            ordered.append(card);
        }
        if (masonry) {
            masonry->setWidgets(ordered);
        } else {
            for (QWidget* card : std::as_const(ordered)) {
                layout->addWidget(card);
            }
            if (auto* list = qobject_cast<QVBoxLayout*>(layout)) {
                // Keeps the cards together at the top when the list is taller than they need.
                list->addStretch(1);
            }
        }
        // A child created under a parent that is already on screen starts hidden, so new cards
        // have to be shown explicitly.
        for (QWidget* card : std::as_const(ordered)) {
            card->show();
        }
    }

    // The request to redraw everything covers one run; both branches above have honoured it by
    // now.
    m_redrawAll = false;

    // The empty state.
    const bool nothing = states.isEmpty() && !m_preparation;
    kitchen_board::EmptyStateInput input;
    input.servedTab = c.isServedTab();
    input.categoryFilterActive = c.categoryFilterActive();
    input.orderType = c.filters().orderType;
    input.showZomatoInAll = c.filters().showZomatoOrdersInAll;
    QStringList categories(c.filters().selectedCategories.cbegin(),
                           c.filters().selectedCategories.cend());
    // Sorted so that the wording does not depend on the order in which the selection is iterated.
    categories.sort();
    input.selectedCategories = categories;
    input.menuItemsSelected = !c.filters().selectedMenuItems.isEmpty();
    m_empty->setVisible(nothing);
    m_cardsHolder->setVisible(!nothing && !preparation);
    if (nothing) {
        const bool filtered = kitchen_board::anyDisplayFilterActive(input);
        // The inbox, or the filter struck through when filters hide the orders.
        m_emptyIcon->setPixmap(AppStyle::iconPixmap(
            filtered ? AppIcon::filterAltOff : AppIcon::inbox, QColor(0xBD, 0xBD, 0xBD), 64));
        m_emptyIcon->setProperty("filterOff", filtered);
        m_emptyText->setText(kitchen_board::emptyStateMessage(input));
        const QString detail = kitchen_board::emptyStateDetail(input);
        m_emptyDetail->setText(detail);
        m_emptyDetail->setVisible(!detail.isEmpty());
        // Gives the message 45 percent of the view's height, so it sits below the top edge: 360 px
        // for a view of 800 px.
        m_empty->setMinimumHeight(height() * 45 / 100);
    }

    // The scroll position stays (clamped) across the rebuild.
    m_scroll->verticalScrollBar()->setValue(
        std::min(offset, m_scroll->verticalScrollBar()->maximum()));
    // The callback runs later, so it holds a guarded pointer in case the scroll area is gone by
    // then.
    QPointer<QScrollArea> scroll(m_scroll);
    ui::runAfterFrame(this, [scroll, offset] {
        if (!scroll) {
            return;
        }
        QScrollBar* bar = scroll->verticalScrollBar();
        const int target = std::clamp(offset, 0, bar->maximum());
        if (std::abs(bar->value() - target) > 0) {
            bar->setValue(target);
        }
    });
}

// Updates the times in the existing cards. The number of cards, their order and their states stay
// as the last rebuildCards() left them.
void KitchenOrdersView::redrawTimes() {
    for (const QPointer<KitchenOrderCard>& card : std::as_const(m_cards)) {
        if (card) {
            card->refreshTimes();
        }
    }
}

// Asks before toggling the priority of an order. The priority argument is the present value, so
// confirming writes its opposite: true leads to the removal text and a write of false.
void KitchenOrdersView::showPriorityDialog(const QString& docId, bool priority,
                                           const QString& name) {
    QPointer<KitchenOrdersView> self(this);
    runDetached(
        [](QPointer<KitchenOrdersView> view, QString id, bool current,
           QString orderName) -> QCoro::Task<void> {
            ui::ConfirmDialogOptions options;
            if (current) {
                options.title = QStringLiteral("Remove priority?");
                options.message =
                    QStringLiteral("Remove the priority tag from \"%1\"?").arg(orderName);
                options.confirmLabel = QStringLiteral("Remove Priority");
                options.confirmColor = QStringLiteral("#757575");
            } else {
                options.title = QStringLiteral("Set priority?");
                options.message =
                    QStringLiteral("Mark \"%1\" as priority for the kitchen?").arg(orderName);
                options.confirmLabel = QStringLiteral("Set Priority");
                options.confirmColor = QStringLiteral("#3498DB");
            }
            options.cancelLabel = QStringLiteral("Cancel");
            const bool yes = co_await ui::showConfirmDialog(options);
            // The view can be destroyed while the dialog is open, so it is tested again before its
            // controller is used.
            if (!yes || !view) {
                co_return;
            }
            QCoro::Task<void> write = view->controller().setKitchenPriority(id, !current);
            co_await std::move(write);
        }(self, docId, priority, name),
        kLog, QStringLiteral("Setting the kitchen priority"));
}

// Confirms and then marks an order as served. It does nothing while a category filter is active or
// when the controller does not allow marking as delivered.
void KitchenOrdersView::serveOrder(const QString& name, const QString& docId) {
    if (m_controller->categoryFilterActive() || !m_controller->canMarkAsDelivered()) {
        return;
    }
    // The task needs only the controller, so it guards that instead of the view; as a child of the
    // view it disappears together with it.
    QPointer<KitchenOrdersController> controller(m_controller);
    runDetached(
        [](QPointer<KitchenOrdersController> c, QString orderName,
           QString id) -> QCoro::Task<void> {
            ui::ConfirmDialogOptions options;
            // A tap outside the dialog does not close it, so the user has to answer with a button.
            options.barrierDismissible = false;
            options.confirmColor = QStringLiteral("#2E7D32"); // served is green
            // The name decides only the wording, delivered or served; both answers lead to the
            // same controller call.
            if (isTakeAwayOrderName(orderName)) {
                options.title = QStringLiteral("Mark as Delivered?");
                options.message = QStringLiteral("Are you sure you want to mark '%1' as delivered?")
                                      .arg(orderName);
                options.confirmLabel = QStringLiteral("Delivered");
            } else {
                options.title = QStringLiteral("Mark as Served?");
                options.message =
                    QStringLiteral("Are you sure you want to mark '%1' as served?").arg(orderName);
                options.confirmLabel = QStringLiteral("Served");
            }
            const bool yes = co_await ui::showConfirmDialog(options);
            if (!yes || !c) {
                co_return;
            }
            QCoro::Task<void> serving = c->markZomatoOrderServed(orderName, id);
            co_await std::move(serving);
        }(controller, name, docId),
        kLog, QStringLiteral("Serving the delivery order"));
}

// Width decides the column count and the narrow mode, and height the size of the empty state, so a
// resize needs a rebuild. It stays cheap while those hold steady, because the bar and the
// unchanged cards are skipped.
void KitchenOrdersView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

} // namespace velmora
