/*
 * Shows the board of running orders as cards, with an app bar, tabs, a filter sheet and a floating
 * action button. User input goes to the controller, and the controller's changed signal leads back
 * to rebuild(), which reads the shown names, refreshes the bar, reuses or creates cards and picks
 * the empty-state message. The filter sheet edits the controller's selection directly and redraws
 * itself from it. Several cached values, such as the card keys and the bar state, let a rebuild
 * skip work whose inputs are unchanged.
 */
#include "app/features/tables/views/table_dashboard_view.h"
#include "app/features/orders/models/order_card_grid.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/services/dashboard_settings.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/views/firestore_sync_status_chip.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/orders/widgets/order_completion_notification_dialog.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/views/add_table_page.h"
#include "app/features/tables/widgets/dashboard_zomato_paste_scope.h"
#include "app/features/tables/widgets/order_card.h"
#include "app/features/tables/widgets/restaurant_switcher.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/masonry_layout.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/service_registry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("TableDashboardView");
// The order matters: m_tabs is filled from this list, and refreshAppBar() pairs the two by index.
const QList<DashboardTab> kTabs{DashboardTab::all, DashboardTab::tables, DashboardTab::takeAway,
                                DashboardTab::zomato};

// Returns null while no session is registered, so callers must test the result before using it.
RestaurantSession* session() {
    return ui::Registry::isRegistered<RestaurantSession>()
               ? &ui::Registry::find<RestaurantSession>()
               : nullptr;
}

// The repository is looked up after the dialog closes, so a sign-out is attempted only if it is
// registered at that moment.
QCoro::Task<void> signOutAfterConfirm() {
    const bool yes = co_await AuthNavigation::confirmLogout();
    if (yes && ui::Registry::isRegistered<UserRepository>()) {
        co_await ui::Registry::find<UserRepository>().signOut();
    }
}

} // namespace

TableDashboardView::TableDashboardView(QWidget* parent)
    : QWidget(parent)
    , m_controller(new TableDashboardController(TablesRepository(), this)) {
    setObjectName(QStringLiteral("tableDashboardView"));
    m_controller->setOutbox(RoundOutbox::device());
    // Backgrounds by palette, not style sheets: a style sheet here would be matched against
    // every widget of every card below it.
    QPalette background = palette();
    background.setColor(QPalette::Window, AppColors::background);
    setPalette(background);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());
    m_progress = makeBusyStrip(QColor(0xFD, 0xE3, 0xD3), AppColors::accent,
                               QStringLiteral("dashboardProgress"), this);
    layout->addWidget(m_progress);
    layout->addWidget(buildTabs());

    m_scroll = makeBoardScrollArea(QStringLiteral("dashboardScroll"), this);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("dashboardContent"));
    m_content->setPalette(background);
    m_content->setAutoFillBackground(true);
    m_contentLayout = new QVBoxLayout(m_content);
    // The wide bottom margin lets the last card scroll clear of the action button floating over
    // the lower edge.
    m_contentLayout->setContentsMargins(12, 12, 12, 100);
    m_message = new QLabel(m_content);
    m_message->setObjectName(QStringLiteral("dashboardMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // The messages set in rebuild() are small HTML paragraphs.
    m_message->setTextFormat(Qt::RichText);
    m_contentLayout->addWidget(m_message);
    m_clearFilter = new QPushButton(QStringLiteral("Clear filter"), m_content);
    m_clearFilter->setObjectName(QStringLiteral("clearFilterButton"));
    m_clearFilter->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    m_clearFilter->setCursor(Qt::PointingHandCursor);
    // updateFilter() takes a function that edits the selection in place; emptying the set means
    // that no filter applies.
    connect(m_clearFilter, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->updateFilter([](QSet<QString>& s) { s.clear(); }), kLog);
    });
    m_contentLayout->addWidget(m_clearFilter, 0, Qt::AlignHCenter);
    m_manageTables = new QPushButton(QStringLiteral("Manage Tables"), m_content);
    m_manageTables->setObjectName(QStringLiteral("manageTablesButton"));
    m_manageTables->setStyleSheet(AppStyle::textButton(AppColors::accent));
    m_manageTables->setCursor(Qt::PointingHandCursor);
    connect(m_manageTables, &QPushButton::clicked, this, [] { AddTablePage::open(); });
    m_contentLayout->addWidget(m_manageTables, 0, Qt::AlignHCenter);
    // The holder starts without a layout. rebuild() creates a list or a grid in it on its first
    // run, and cards() returns an empty list until then.
    m_cardsHolder = new QWidget(m_content);
    m_cardsHolder->setObjectName(QStringLiteral("dashboardCards"));
    m_contentLayout->addWidget(m_cardsHolder);
    m_contentLayout->addStretch(1);
    m_scroll->setWidget(m_content);
    new ui::PullToRefresh(m_scroll, [this] { runDetached(m_controller->refresh(), kLog); });
    layout->addWidget(m_scroll, 1);

    // A child of the view that is in no layout, so it floats over the scroll area;
    // placeActionButton() gives it its position.
    m_actionButton = new QPushButton(this);
    m_actionButton->setObjectName(QStringLiteral("dashboardActionButton"));
    m_actionButton->setCursor(Qt::PointingHandCursor);
    // The tab is read at click time, so one connection serves both meanings of the button. The
    // Zomato opener is a replaceable function that may be empty, and is tested before it is
    // called.
    connect(m_actionButton, &QPushButton::clicked, this, [this] {
        if (m_controller->selectedTab() == DashboardTab::zomato) {
            if (const auto open = m_controller->screens().openAddZomatoOrder) {
                open();
            }
        } else {
            m_controller->openOrderingForNewTakeAway();
        }
    });

    m_paste = new DashboardZomatoPasteScope(this, [this] {
        runDetached(m_controller->handleZomatoPaste(), kLog,
                    QStringLiteral("Pasting a screenshot"));
    });

    // The signals are connected before start(), so a change reported while the controller starts
    // already reaches the view. The rebuild() at the end draws the first state even if start()
    // reports nothing.
    connect(m_controller, &TableDashboardController::changed, this, [this] { rebuild(); });
    connect(m_controller, &TableDashboardController::completionNoticeReady, this,
            [](const DashboardCompletionNotice& notice) {
                runDetached(OrderCompletionNotificationDialog::show(notice.name, notice.notifiedBy),
                            kLog);
            });
    // The cards are refreshed when this setting changes, without waiting for a new board.
    DashboardSettings::orderCompletionNotificationEnabled().observable().bind(
        this, [this](const bool&) { rebuild(); });
    m_controller->start();
    rebuild();
}

// Stopping here ends the controller's work while the view still exists; as a child object, the
// controller itself is destroyed only later, by the QObject base.
TableDashboardView::~TableDashboardView() {
    m_controller->stop();
}

// Pasting follows the active state too, so a dashboard in the background doesn't react to a pasted
// screenshot.
void TableDashboardView::setActive(bool active) {
    m_controller->setActive(active);
    m_paste->setEnabled(active);
}

// Runs before the constructor creates m_scroll, so the handlers set up here may use that member
// only when they are clicked, never while the bar is being built.
QWidget* TableDashboardView::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("dashboardAppBar"));
    // A styled background on a widget like this needs the attribute, and the selector by object
    // name keeps the rule from reaching the labels and buttons inside the bar.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("QFrame#dashboardAppBar { background: %1; }").arg(AppColors::navy.name()));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(6);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("dashboardLogo"));
    const QPixmap image(QStringLiteral(":/assets/images/logo.png"));
    // A missing image resource gives a null pixmap, in which case the restaurant symbol stands in
    // for the logo.
    logo->setPixmap(image.isNull()
                        ? AppStyle::iconPixmap(AppIcon::restaurant, Qt::white, 30)
                        : image.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logo);
    auto* titles = new QWidget(bar);
    auto* column = new QVBoxLayout(titles);
    column->setContentsMargins(4, 0, 0, 0);
    column->setSpacing(0);
    m_title = new ui::ElidedLabel(titles);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    MyFont::bold(Qt::white, 17).applyTo(m_title);
    column->addWidget(m_title);
    m_subtitle = new QLabel(QStringLiteral("Restaurant Dashboard"), titles);
    m_subtitle->setObjectName(QStringLiteral("dashboardSubtitle"));
    MyFont::regular(12, QColor(255, 255, 255, 190)).applyTo(m_subtitle);
    column->addWidget(m_subtitle);
    // The switcher and the subtitle share the place under the title; refreshAppBar() shows exactly
    // one of them.
    m_switcher = new RestaurantSwitcher(titles);
    column->addWidget(m_switcher, 0, Qt::AlignAbsolute | Qt::AlignLeft);
    row->addWidget(titles, 1);

    row->addWidget(new FirestoreSyncStatusChip(FirestoreSyncChannel::dashboard, bar));
    m_refresh = makeBarIconButton(AppIcon::refresh, QStringLiteral("Refresh tables"),
                                  QStringLiteral("refreshButton"), bar);
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { runDetached(m_controller->refresh(), kLog); });
    row->addWidget(m_refresh);
    // While a refresh runs the button shows a small spinner in place of its symbol.
    m_refresh->setProperty("idleIcon", QVariant::fromValue(m_refresh->icon()));
    // The spinner is a child of the button, which is how refreshAppBar() finds it again with
    // findChild(). Mouse events pass through it to the button beneath.
    auto* refreshSpinner = new ui::Spinner(m_refresh, Qt::white, 20);
    refreshSpinner->setObjectName(QStringLiteral("dashboardRefreshSpinner"));
    refreshSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinnerPlace = new QHBoxLayout(m_refresh);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(refreshSpinner, 0, Qt::AlignCenter);
    refreshSpinner->hide();
    m_filter = makeBarIconButton(AppIcon::filterAlt, QStringLiteral("Filter tables"),
                                 QStringLiteral("filterButton"), bar);
    connect(m_filter, &QToolButton::clicked, this, [this] { showFilterSheet(); });
    row->addWidget(m_filter);
    m_layoutToggle = makeBarIconButton(AppIcon::menu, QStringLiteral("Switch to list view"),
                                       QStringLiteral("layoutToggle"), bar);
    // The offset is read before the switch, because list and grid differ in height. It is then
    // limited to the new range: an offset of 900 with a new maximum of 600 becomes 600.
    connect(m_layoutToggle, &QToolButton::clicked, this, [this] {
        const int offset = m_scroll->verticalScrollBar()->value();
        runDetached(m_controller->toggleMobileLayout(), kLog);
        m_scroll->verticalScrollBar()->setValue(
            std::min(offset, m_scroll->verticalScrollBar()->maximum()));
    });
    row->addWidget(m_layoutToggle);
    m_countPill = new QLabel(bar);
    m_countPill->setObjectName(QStringLiteral("countPill"));
    MyFont::semiBold(Qt::white, 12).applyTo(m_countPill);
    m_countPill->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,255,255,0.16); "
                                              "border-radius: 11px; padding: 3px 10px; }"));
    row->addWidget(m_countPill);
    auto* signOut = makeBarIconButton(AppIcon::logout, QStringLiteral("Sign Out"),
                                      QStringLiteral("signOutButton"), bar);
    connect(signOut, &QToolButton::clicked, this, [] { runDetached(signOutAfterConfirm(), kLog); });
    row->addWidget(signOut);
    return bar;
}

QWidget* TableDashboardView::buildTabs() {
    auto* tabs = new QFrame(this);
    tabs->setObjectName(QStringLiteral("dashboardTabs"));
    tabs->setAttribute(Qt::WA_StyledBackground, true);
    tabs->setStyleSheet(
        QStringLiteral("QFrame#dashboardTabs { background: %1; }").arg(AppColors::navy.name()));
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(8, 0, 8, 8);
    row->setSpacing(6);
    // Each handler copies its own tab value, so it doesn't depend on the loop variable. The
    // buttons are appended in the order of kTabs, which the highlighting relies on.
    for (DashboardTab tab : kTabs) {
        auto* button = new QPushButton(dashboardTabLabel(tab), tabs);
        // Spaces are dropped from the label so that the object name is a single word.
        button->setObjectName(QStringLiteral("tab_") + dashboardTabLabel(tab).remove(u' '));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this,
                [this, tab] { m_controller->setSelectedTab(tab); });
        row->addWidget(button, 1);
        m_tabs.append(button);
    }
    return tabs;
}

namespace {

// Only a count of exactly 1 takes the singular, so zero reads as "0 tables".
QString counted(qsizetype n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

} // namespace

QString TableDashboardView::countText(const QStringList& names) const {
    const DashboardBoard& board = m_controller->board();
    qsizetype orders = 0;
    for (const QString& name : names) {
        if (board.isTakeAway(name) || board.isZomato(name)) {
            ++orders;
        }
    }
    const qsizetype tables = names.size() - orders;
    const QString tablesText = counted(tables, QStringLiteral("table"), QStringLiteral("tables"));
    const QString ordersText = counted(orders, QStringLiteral("order"), QStringLiteral("orders"));
    if (tables > 0 && orders > 0) {
        return tablesText + QStringLiteral(" \u00B7 ") + ordersText;
    }
    const DashboardTab tab = m_controller->selectedTab();
    const bool ordersTab = tab == DashboardTab::takeAway || tab == DashboardTab::zomato;
    // At most one of the counts is above zero here, and that one is shown. When both are zero the
    // tab decides: "0 orders" on the take-away and Zomato tabs, "0 tables" elsewhere.
    return orders > 0 || (tables == 0 && ordersTab) ? ordersText : tablesText;
}

// Works in two parts. Title, switcher, refresh button, filter button and count are updated on each
// call; the tab styles and the action button follow only when the tab or the width has changed.
void TableDashboardView::refreshAppBar(const QStringList& shownNames) {
    const RestaurantSession* s = session();
    // Without a session the result is an empty optional, handled just like a session with no
    // current restaurant. The reference keeps the temporary optional alive to the end of the
    // function.
    const auto& restaurant = s ? s->currentRestaurant.value() : std::nullopt;
    const QString name = restaurant ? restaurant->name.trimmed() : QString();
    m_title->setFullText(name.isEmpty() ? QStringLiteral("Velmora") : name);
    const bool switcher = s && s->showRestaurantSwitcher();
    m_switcher->setVisible(switcher);
    m_subtitle->setVisible(!switcher);
    m_refresh->setEnabled(!m_controller->isRefreshing());
    // The symbol is taken away during a refresh so that it doesn't show behind the spinner, and
    // comes back from the idleIcon property saved in buildAppBar().
    m_refresh->setIcon(
        m_controller->isRefreshing() ? QIcon() : m_refresh->property("idleIcon").value<QIcon>());
    if (auto* spinner = m_refresh->findChild<ui::Spinner*>()) {
        spinner->setVisible(m_controller->isRefreshing());
    }
    const qsizetype selected = m_controller->filterSelection().size();
    m_filter->setToolTip(selected == 0
                             ? QStringLiteral("Filter tables")
                             : QStringLiteral("Filter active (%1 selected)").arg(selected));
    // The icon is made anew only when the filter goes from empty to used or back. Going from one
    // selected table to three changes the tooltip but not the icon.
    if (const int filterIconState = selected == 0 ? 0 : 1; filterIconState != m_filterIconState) {
        m_filterIconState = filterIconState;
        m_filter->setIcon(selected == 0
                              ? AppStyle::icon(AppIcon::filterAlt, Qt::white, 22)
                              : AppStyle::icon(AppIcon::filterAltFill, AppColors::accent, 22));
    }
    // A compact bar offers the layout toggle and a wide one the count pill, never both.
    const bool compact = order_card_grid::isCompactWidth(width());
    m_layoutToggle->setVisible(compact);
    m_layoutToggle->setToolTip(m_controller->useMobileGridLayout()
                                   ? QStringLiteral("Switch to list view")
                                   : QStringLiteral("Switch to grid view"));
    m_countPill->setVisible(!compact);
    const DashboardTab tab = m_controller->selectedTab();
    m_countPill->setText(countText(shownNames));
    // The key holds everything the rest of this function depends on: the tab and the width. Style
    // sheets are costly to apply again, so an equal key returns early. Whatever is added below
    // that depends on something else must also go into this key.
    const QString barState = QStringLiteral("%1|%2").arg(static_cast<int>(tab)).arg(width());
    if (barState == m_barState) {
        // Loading and refreshing aren't part of the key, so the progress strip has to be updated
        // on this path as well.
        m_progress->setVisible(m_controller->isLoading() || m_controller->isRefreshing());
        return;
    }
    m_barState = barState;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const bool current = kTabs[i] == tab;
        m_tabs[i]->setChecked(current);
        m_tabs[i]->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 7px; %1 "
                           "background: %2; }")
                .arg(MyFont::semiBold(current ? Qt::white : QColor(255, 255, 255, 160), 13)
                         .styleSheet(),
                     current ? AppColors::accent.name() : QStringLiteral("transparent")));
    }
    m_progress->setVisible(m_controller->isLoading() || m_controller->isRefreshing());
    const bool zomato = tab == DashboardTab::zomato;
    m_actionButton->setText(zomato ? QStringLiteral("Add Zomato Order")
                                   : QStringLiteral("Take Away"));
    m_actionButton->setIcon(
        AppStyle::icon(zomato ? AppIcon::photoCamera : AppIcon::takeoutDining, Qt::white, 20));
    m_actionButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 24px; "
                       "padding: 12px 22px; %2 }")
            .arg(zomato ? QStringLiteral("#E53935") : AppColors::navy.name(),
                 MyFont::bold(Qt::white, 14).styleSheet()));
    // The two labels differ in length, and the position is worked out from the button's width, so
    // the size must be settled first.
    m_actionButton->adjustSize();
    placeActionButton();
}

// An order with an id is known by that id, so its card survives a change of name. A name without
// one gets "#" in front: "Table 4" becomes "#Table 4", which keeps names apart from ids. Once an
// order with an id appears under that name the key changes, and a new card is made.
QString TableDashboardView::cardKey(const QString& name) const {
    const TableOrder* order = m_controller->board().order(name);
    return order && !order->id.isEmpty() ? order->id : u'#' + name;
}

int TableDashboardView::columnCount() const {
    return order_card_grid::columnCount(width());
}

// Tells which layout was last built, not which one the current width would ask for.
bool TableDashboardView::showsList() const {
    return m_listMode;
}

// The cards come in layout order. The stretch closing the list layout has no widget, so the cast
// gives null and it is skipped.
QList<OrderCard*> TableDashboardView::cards() const {
    QList<OrderCard*> result;
    if (!m_cardsHolder->layout()) {
        return result;
    }
    for (int i = 0; i < m_cardsHolder->layout()->count(); ++i) {
        if (auto* card = qobject_cast<OrderCard*>(m_cardsHolder->layout()->itemAt(i)->widget())) {
            result.append(card);
        }
    }
    return result;
}

// Brings the whole view in line with the controller and may be called at any time after
// construction. Cards are matched by cardKey(): known ones are refreshed, new ones created and
// those left over removed. The layout is touched only if the keys or the mode changed, and the
// message and scroll position come last, when the content is settled.
void TableDashboardView::rebuild() {
    const DashboardBoard& board = m_controller->board();
    const QStringList names = m_controller->shownNames();
    refreshAppBar(names);
    const bool compact = order_card_grid::isCompactWidth(width());
    // The list exists only on compact widths; a wide window uses the grid whatever the stored
    // choice is.
    const bool wantList = compact && !m_controller->useMobileGridLayout();
    const int offset = m_scroll->verticalScrollBar()->value();

    // Every shown order keeps its card; a card redraws only its changed parts.
    m_builtLastTime = 0;
    // The next set of cards is collected here while m_cards is emptied key by key, so what remains
    // in m_cards after the loop is what has left the board or the tab.
    QHash<QString, QPointer<OrderCard>> shown;
    QStringList keys;
    keys.reserve(names.size());
    QList<OrderCard*> created;
    for (const QString& name : names) {
        const QString key = cardKey(name);
        // The pointer is null for an unknown key and also for a card that was destroyed in the
        // meantime; both cases lead to a new card.
        QPointer<OrderCard> card = m_cards.take(key);
        if (!card) {
            card = new OrderCard(m_controller, name, m_cardsHolder, compact);
            created.append(card);
            ++m_builtLastTime;
        } else {
            // The key stayed the same but the name did not, as when an order with an id now stands
            // under another name. The name is set first so that refresh() works with the right
            // order.
            if (card->name() != name) {
                card->setName(name);
            }
            // The counter covers created cards and those whose refresh() returned true, so it
            // tells how much work a rebuild caused.
            if (card->refresh(compact)) {
                ++m_builtLastTime;
            }
        }
        shown.insert(key, card);
        keys.append(key);
    }
    for (const QPointer<OrderCard>& gone : std::as_const(m_cards)) {
        if (gone) {
            // deleteLater() waits for the event loop, so the card is hidden at once. The delay
            // matters because a rebuild can be started from a click inside that very card.
            gone->hide();
            gone->deleteLater();
        }
    }
    m_cards = std::move(shown);

    // The grid is laid out again only when the cards or their order changed.
    QLayout* layout = m_cardsHolder->layout();
    // A new mode forces this branch even when the keys are equal. A removed card changes the keys,
    // so its item never stays behind in a layout that is kept.
    if (!layout || wantList != m_listMode || keys != m_shownKeys) {
        if (layout) {
            // Deleting an item taken from the layout frees only the item. The cards stay alive as
            // children of the holder and are added again below.
            while (QLayoutItem* item = layout->takeAt(0)) {
                delete item;
            }
        }
        if (!layout || wantList != m_listMode) {
            // A widget accepts a new layout only once the old one is gone, so the deletion must
            // come before either constructor. On the first run the pointer is null and the delete
            // does nothing.
            delete layout;
            m_listMode = wantList;
            if (wantList) {
                auto* list = new QVBoxLayout(m_cardsHolder);
                list->setContentsMargins(0, 0, 0, 0);
                list->setSpacing(12);
            } else {
                auto* grid = new ui::MasonryLayout(m_cardsHolder);
                grid->setContentsMargins(0, 0, 0, 0);
                // The width passed in is ignored in favour of the view's own, so the grid uses the
                // same number of columns as columnCount() reports.
                grid->setColumnCountForWidth(
                    [this](int) { return order_card_grid::columnCount(width()); });
            }
            layout = m_cardsHolder->layout();
        }
        for (const QString& key : keys) {
            layout->addWidget(m_cards.value(key));
        }
        // The stretch keeps a short list at the top. The loop above removes it together with the
        // cards, so repeated passes don't pile up stretches.
        if (auto* list = qobject_cast<QVBoxLayout*>(layout)) {
            list->addStretch(1);
        }
        m_shownKeys = keys;
    }
    // A child created under a visible parent stays hidden until it is shown. Waiting until the
    // layout holds the card keeps it from appearing first in the holder's corner.
    for (OrderCard* card : created) {
        card->show();
    }

    // Loading, empty board, empty tab.
    QString message;
    // The order of these cases matters. The loading text needs an empty board, so a reload with
    // cards on screen shows only the progress strip; the last case is reached only when the board
    // has entries but none is shown.
    if (m_controller->isLoading() && board.isEmpty()) {
        message = QStringLiteral("<p style='color:#757575;font-size:15px'>Loading tables...</p>");
    } else if (board.isEmpty()) {
        message = QStringLiteral("<p style='color:#1A3A5C;font-size:18px;font-weight:700'>No "
                                 "tables yet</p><p style='color:#757575;font-size:14px'>Add tables "
                                 "with Manage Tables<br>or use the Take Away button below</p>");
    } else if (names.isEmpty()) {
        message = m_controller->filterSelection().isEmpty()
                      ? QStringLiteral("<p style='color:#1A3A5C;font-size:18px;font-weight:700'>No "
                                       "matching tables</p><p style='color:#757575'>Nothing to "
                                       "show for this tab.</p>")
                      : QStringLiteral("<p style='color:#1A3A5C;font-size:18px;font-weight:700'>No "
                                       "matching tables</p><p style='color:#757575'>Your filter "
                                       "has no tables on this tab.<br>Tap the filter icon to "
                                       "change your selection.</p>");
    }
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // The label takes 55 percent of the view's height, 440 of 800 pixels for instance, so its
    // centred text sits near the middle. Without a message the minimum returns to 0 and leaves no
    // gap above the cards.
    m_message->setMinimumHeight(message.isEmpty() ? 0 : height() * 55 / 100);
    // Offered only when a filter is set and nothing is shown; an empty board has nothing a cleared
    // filter could reveal.
    m_clearFilter->setVisible(!board.isEmpty() && names.isEmpty() &&
                              !m_controller->filterSelection().isEmpty());
    m_cardsHolder->setVisible(!names.isEmpty());
    // Held back while loading, since the board may be empty only because its data has not arrived.
    m_manageTables->setVisible(board.isEmpty() && !m_controller->isLoading());
    // A changed snapshot keeps the scroll position (clamped to the new range).
    m_scroll->verticalScrollBar()->setValue(
        std::min(offset, m_scroll->verticalScrollBar()->maximum()));
}

// Opens a sheet with a checkbox for each name on the board. The names are a copy taken now, so
// orders arriving while the sheet is open don't appear in it. Each tick goes to the controller at
// once, and the lower button only closes the sheet.
void TableDashboardView::showFilterSheet() {
    const DashboardBoard& board = m_controller->board();
    const QStringList all = board.allSorted();
    if (all.isEmpty()) {
        ui::MessageBar::showText(QStringLiteral("No tables available to filter."), 4000);
        return;
    }
    QStringList dineIn, takeAway, other;
    for (const QString& name : all) {
        // The first matching test wins, so each name lands in exactly one group, and whatever is
        // neither a dining table nor a take-away goes under "Other".
        if (DashboardBoard::isDiningTable(name)) {
            dineIn.append(name);
        } else if (board.isTakeAway(name)) {
            takeAway.append(name);
        } else {
            other.append(name);
        }
    }
    // The sheet's handlers may run after the dashboard and its controller are gone, so they hold a
    // guarded pointer and test it before each use.
    QPointer<TableDashboardController> controller(m_controller);
    ui::BottomSheetOptions options;
    options.name = QStringLiteral("dashboard_filter_sheet");
    options.title = QStringLiteral("Filter tables");
    options.minHeightFraction = 0.45;
    options.maxHeightFraction = 0.92;
    options.draggable = true;
    options.initialHeightFraction = 0.72;
    // The builder copies its lists, because the handlers it creates run after showFilterSheet()
    // has returned.
    ui::showBottomSheet(
        [controller, dineIn, takeAway, other, all](ui::BottomSheet* bottomSheet) {
            auto* top = new QWidget;
            auto* topLayout = new QVBoxLayout(top);
            topLayout->setContentsMargins(18, 0, 18, 6);
            topLayout->setSpacing(4);
            auto* head = new QHBoxLayout;
            head->setContentsMargins(0, 0, 0, 0);
            auto* selectAll = new QPushButton(QStringLiteral("Select all"), top);
            selectAll->setObjectName(QStringLiteral("selectAllButton"));
            auto* clear = new QPushButton(QStringLiteral("Clear"), top);
            clear->setObjectName(QStringLiteral("clearButton"));
            auto* summary = new QLabel(top);
            summary->setObjectName(QStringLiteral("filterSummary"));
            summary->setWordWrap(true);
            MyFont::regular(12, AppColors::muted).applyTo(summary);
            head->addWidget(summary, 1);
            for (QPushButton* b : {selectAll, clear}) {
                b->setStyleSheet(AppStyle::textButton(AppColors::accent));
                b->setCursor(Qt::PointingHandCursor);
                head->addWidget(b);
            }
            topLayout->addLayout(head);
            bottomSheet->setHeader(top);

            auto* sheet = new QWidget;
            sheet->setObjectName(QStringLiteral("filterSheet"));
            auto* layout = new QVBoxLayout(sheet);
            layout->setContentsMargins(18, 4, 18, 8);
            QList<QCheckBox*> boxes;
            // Capturing by reference works here because section() is called only inside the
            // builder. An empty group returns early and leaves no heading behind.
            auto section = [&](const QString& heading, const QStringList& names) {
                if (names.isEmpty()) {
                    return;
                }
                auto* label = new QLabel(heading, sheet);
                MyFont::semiBold(AppColors::navy, 13).applyTo(label);
                layout->addWidget(label);
                for (const QString& name : names) {
                    // The order pointer is used only while this row is being built; no handler
                    // keeps it, so a later board change can't leave one dangling.
                    const TableOrder* order =
                        controller ? controller->board().order(name) : nullptr;
                    auto* box = new QCheckBox(name, sheet);
                    // The handlers and redraw() read the name back from this property, so the text
                    // on the box is for display only.
                    box->setProperty("orderName", name);
                    MyFont::regular(14, AppColors::bodyText).applyTo(box);
                    layout->addWidget(box);
                    boxes.append(box);
                    if (order && order->isPaid) {
                        // The row's subtitle, in red, under the name.
                        auto* paid = new QLabel(QStringLiteral("PAID"), sheet);
                        paid->setObjectName(QStringLiteral("paidSubtitle"));
                        MyFont::semiBold(AppColors::error, 11).applyTo(paid);
                        // The indent equals the checkbox indicator plus its label spacing in the
                        // current style, so PAID lines up with the name: 16 and 6 pixels would
                        // give 22.
                        paid->setContentsMargins(
                            box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                                box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr,
                                                          box),
                            0, 0, 0);
                        layout->addWidget(paid);
                    }
                }
            };
            section(QStringLiteral("Dine-in tables"), dineIn);
            section(QStringLiteral("Take away"), takeAway);
            section(QStringLiteral("Other"), other);
            layout->addStretch(1);
            bottomSheet->setContent(sheet);
            auto* bottom = new QWidget;
            auto* bottomLayout = new QVBoxLayout(bottom);
            bottomLayout->setContentsMargins(18, 8, 18, 16);
            auto* done = new QPushButton(bottom);
            done->setObjectName(QStringLiteral("showTablesButton"));
            done->setMinimumHeight(44);
            done->setStyleSheet(AppStyle::filledButton(AppColors::accent));
            bottomLayout->addWidget(done);
            bottomSheet->setFooter(bottom);
            // Defined after the three section() calls because it copies boxes; made earlier, it
            // would hold an empty list and tick nothing. It takes the ticks and texts from the
            // controller's selection, so that set stays the one source of truth.
            auto redraw = [controller, boxes, summary, done] {
                if (!controller) {
                    return;
                }
                const QSet<QString>& selection = controller->filterSelection();
                for (QCheckBox* box : boxes) {
                    // Without the blocker, setChecked() would emit toggled, and its handler would
                    // update the filter and call redraw() again from within this loop.
                    const QSignalBlocker block(box);
                    box->setChecked(selection.contains(box->property("orderName").toString()));
                }
                summary->setText(selection.isEmpty()
                                     ? QStringLiteral("Showing all tables. Select tables to "
                                                      "display only those.")
                                     : QStringLiteral("%1 selected \u00B7 dashboard shows "
                                                      "selected tables only")
                                           .arg(selection.size()));
                done->setText(selection.isEmpty()
                                  ? QStringLiteral("Show all tables")
                                  : QStringLiteral("Show %1 selected").arg(selection.size()));
            };
            for (QCheckBox* box : boxes) {
                QObject::connect(
                    box, &QCheckBox::toggled, sheet, [controller, box, redraw](bool checked) {
                        if (!controller) {
                            return;
                        }
                        const QString name = box->property("orderName").toString();
                        // The edit is passed as a function holding its own copy of the name and
                        // state. redraw() follows as soon as the task is started, so the sheet
                        // shows the new choice only if the set is changed before the task first
                        // waits.
                        runDetached(controller->updateFilter([name, checked](QSet<QString>& s) {
                            // Both branches are cast to void because insert() and remove() return
                            // different types, which the conditional operator can't combine.
                            checked ? void(s.insert(name)) : void(s.remove(name));
                        }),
                                    kLog);
                        redraw();
                    });
            }
            // This isn't the same as clearing. It stores each name the sheet was opened with, so
            // the summary gives a count, while an empty set reads as showing all tables.
            QObject::connect(selectAll, &QPushButton::clicked, sheet, [controller, all, redraw] {
                if (controller) {
                    runDetached(controller->updateFilter([all](QSet<QString>& s) {
                        s = QSet<QString>(all.begin(), all.end());
                    }),
                                kLog);
                    redraw();
                }
            });
            QObject::connect(clear, &QPushButton::clicked, sheet, [controller, redraw] {
                if (controller) {
                    runDetached(controller->updateFilter([](QSet<QString>& s) { s.clear(); }),
                                kLog);
                    redraw();
                }
            });
            // There is nothing left to apply here, as each tick has already gone to the
            // controller.
            QObject::connect(done, &QPushButton::clicked, bottomSheet,
                             [bottomSheet] { bottomSheet->finish(); });
            // The first call fills in the ticks, the summary and the lower button's text, all of
            // which are blank until now.
            redraw();
        },
        std::move(options));
}

// Keeps the button 20 pixels from the right and bottom edges and above its siblings. In a view of
// 400 by 700, a button of 160 by 48 goes to 220, 632. Its size must be final before this is
// called.
void TableDashboardView::placeActionButton() {
    if (!m_actionButton) {
        return;
    }
    m_actionButton->raise();
    m_actionButton->move(width() - m_actionButton->width() - 20,
                         height() - m_actionButton->height() - 20);
}

// The width decides between compact and wide, and with it the list or grid and the column count;
// the height sets the space for the message. A full rebuild covers these, and the cached keys keep
// it cheap when none of them changes.
void TableDashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

} // namespace velmora
