/*
 * Draws the menu screen of an order and keeps the quantities picked on it. The picks live inside
 * the item maps of m_menuData, grouped by category, and the tiles, totals and cart lines are
 * derived from those maps. A tap or a cart edit changes a map and then calls render(), which
 * redraws app bar, menu area and cart from the current state. The menu comes from the cache first,
 * or from the caller's list when the cache yields nothing, and later reloads carry the picks over
 * by name. Coroutines check a QPointer before they touch the page again after a wait, because it
 * can be destroyed while they are suspended. A selection travels back to the caller through a
 * shared optional that close() fills before it removes the route.
 */
#include "app/features/ordering/views/menu_page.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/services/staff_order_edit_permission.h"
#include "app/core/utils/order_name_utils.h"
#include "app/core/widgets/app_messenger.h"
#include "app/core/widgets/editable_text_field.h"
#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/ordering/services/round_hand_off.h"
#include "app/features/ordering/utils/menu_item_variants.h"
#include "app/features/ordering/views/cart_page.h"
#include "app/features/ordering/widgets/ordering_icons.h"
#include "app/features/ordering/widgets/ordering_style.h"
#include "app/styles/app_colors.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

using docstore::Array;
using docstore::Map;

namespace {

const QString kTag = QStringLiteral("MenuPage");
// Keys of the item maps. Name and quantity occur on two levels: on the item itself when it has no
// variants, and on each entry under the variants key when it has.
const QString kName = QStringLiteral("name");
const QString kQty = QStringLiteral("qty");
const QString kVariants = QStringLiteral("variants");
const QString kCategory = QStringLiteral("category");

// Groups appear in the order in which their category first occurs, and items keep their order
// within a group. For the categories A, A, B, A the second A joins the last group directly, B
// opens a new group, and the last A is found by the search, giving A with three items and B with
// one. Items without a category share one group with an empty name.
MenuPage::MenuData groupMenuByCategory(const QList<Map>& items) {
    MenuPage::MenuData groups;
    for (const Map& item : items) {
        const QString category = item.value(kCategory).toString();
        // The emptiness test has to come first, since last() must not be called on an empty list.
        // Comparing with the last group lets a list that is already sorted by category skip the
        // search.
        if (groups.isEmpty() || groups.last().first != category) {
            bool found = false;
            for (auto& group : groups) {
                if (group.first == category) {
                    group.second.append(item);
                    found = true;
                    break;
                }
            }
            if (!found) {
                groups.append({category, {item}});
            }
            continue;
        }
        groups.last().second.append(item);
    }
    return groups;
}

// The label lets mouse events through, so a click on the text of a tile or of the total bar
// reaches the button underneath instead of stopping at the label.
QLabel* textLabel(const QString& text, const QString& css, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(css);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The name becomes the object name and is not shown; the user sees the icon and the tooltip. The
// caller connects the click and adds the button to a layout.
QToolButton* appBarButton(OrderingIcon icon, const QString& tip, const QString& name,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(orderingIcon(icon, Qt::white, 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 6px; border: none; }"
                                         " QToolButton:hover { background: rgba(255,255,255,40);"
                                         " border-radius: 6px; }"));
    return button;
}

// The old content may hold the button whose click is being handled: it goes on the next pass.
// A redraw of the same list keeps its scroll offset, so a tap deep in a long list stays in view.
void replaceScrollContent(QScrollArea* scroll, QWidget* content, bool keepOffset) {
    // The offset has to be read before the swap, because setting new content puts the scroll bar
    // back to the top.
    const int offset = keepOffset ? scroll->verticalScrollBar()->value() : 0;
    // setWidget() deletes the content it replaces at once. Taking the old widget out first leaves
    // it nothing to delete, so the deletion can be deferred. On the first draw there is no old
    // widget and the pointer is null.
    if (QWidget* old = scroll->takeWidget()) {
        old->deleteLater();
    }
    scroll->setWidget(content);
    content->adjustSize();
    // A scroll bar clamps its value to the range it has at that moment, and the range may be
    // settled only when the new content has been laid out. The offset is therefore set now, to
    // avoid a visible jump, and again on the next pass of the event loop.
    scroll->verticalScrollBar()->setValue(offset);
    QPointer<QScrollArea> guard = scroll;
    QTimer::singleShot(0, scroll, [guard, offset] {
        if (guard) {
            guard->verticalScrollBar()->setValue(offset);
        }
    });
}

} // namespace

// Shows the page as a route and waits until that route ends. The optional is shared between this
// coroutine and the page, so it can still be read when the page itself is gone. It stays empty
// when the page closes without a selection, for instance through the back button.
QCoro::Task<std::optional<QList<OrderLine>>> MenuPage::open(Arguments arguments) {
    auto result = std::make_shared<std::optional<QList<OrderLine>>>();
    ui::RouteSpec spec;
    spec.name = QStringLiteral("menu_page");
    spec.build = [arguments, result]() -> QWidget* {
        auto* page = new MenuPage(arguments);
        page->m_result = result;
        return page;
    };
    // The route's own result is not used here; close() has written the picks to the shared
    // optional before it removes the route.
    co_await ui::Navigator::root().pushForResult(std::move(spec));
    std::optional<QList<OrderLine>> picked = *result;
    co_return picked;
}

// Builds the widgets once; later changes go through render(). The order matters: the name holder
// must exist before the app bar that edits it, and every widget that render() touches must exist
// before its first call. The menu itself is loaded afterwards by bootstrapMenu(), and until then
// the loading page is shown.
MenuPage::MenuPage(Arguments arguments, QWidget* parent)
    : QWidget(parent)
    , m_args(std::move(arguments)) {
    setObjectName(QStringLiteral("menuPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#menuPage { background: %1; }").arg(AppColors::background.name()));
    m_pastItems = m_args.pastItems;
    // One text holder is shared by the title field and the cart, so a name changed in one place
    // shows in the other.
    m_tableName = new TextHolder(m_args.tableName, this);
    m_lastNonEmptyName = m_args.tableName.trimmed();
    // The last valid name follows the text only while neither the title nor the cart is editing
    // it. Half-typed text would otherwise become the name that a cleared field falls back to. When
    // an edit ends, the editing callbacks store the finished name themselves.
    connect(m_tableName, &TextHolder::textChanged, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty() && !m_isEditingName && !m_cartEditingName) {
            m_lastNonEmptyName = text.trimmed();
        }
        render();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildAppBar(layout);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* menuColumn = new QVBoxLayout;
    menuColumn->setSpacing(0);

    // The stack holds the loading page, the message, the browse view and the search list.
    // renderMenuArea() selects the loading page by index 0, so it has to be added first.
    m_menuStack = new QStackedWidget(this);
    m_menuStack->setObjectName(QStringLiteral("menuArea"));
    auto* loading = new QWidget(m_menuStack);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    progress->setObjectName(QStringLiteral("menuLoading"));
    // A range from 0 to 0 makes the bar show a moving busy indicator, since the length of the load
    // is unknown.
    progress->setRange(0, 0);
    progress->setMaximumWidth(160);
    progress->setTextVisible(false);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    m_menuStack->addWidget(loading);

    m_menuMessage = new QLabel(m_menuStack);
    m_menuMessage->setObjectName(QStringLiteral("menuMessage"));
    m_menuMessage->setAlignment(Qt::AlignCenter);
    m_menuMessage->setStyleSheet(OrderingStyle::hintTextCss());
    m_menuStack->addWidget(m_menuMessage);

    m_browse = new QWidget(m_menuStack);
    auto* browse = new QHBoxLayout(m_browse);
    browse->setContentsMargins(0, 0, 0, 0);
    browse->setSpacing(0);
    m_sidebarScroll = new QScrollArea(m_browse);
    m_sidebarScroll->setObjectName(QStringLiteral("categorySidebar"));
    // itemColumns() subtracts the same 132 pixels when it works out the room for tiles, so both
    // numbers have to change together.
    m_sidebarScroll->setFixedWidth(132);
    m_sidebarScroll->setWidgetResizable(true);
    m_sidebarScroll->setFrameShape(QFrame::NoFrame);
    m_sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebarScroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    browse->addWidget(m_sidebarScroll);
    m_itemsScroll = new QScrollArea(m_browse);
    m_itemsScroll->setObjectName(QStringLiteral("itemList"));
    m_itemsScroll->setWidgetResizable(true);
    m_itemsScroll->setFrameShape(QFrame::NoFrame);
    m_itemsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browse->addWidget(m_itemsScroll, 1);
    m_menuStack->addWidget(m_browse);

    m_searchScroll = new QScrollArea(m_menuStack);
    m_searchScroll->setObjectName(QStringLiteral("searchList"));
    m_searchScroll->setWidgetResizable(true);
    m_searchScroll->setFrameShape(QFrame::NoFrame);
    m_searchScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_menuStack->addWidget(m_searchScroll);
    menuColumn->addWidget(m_menuStack, 1);

    // Ends a selection. renderMenuArea() shows the bar only in selection mode and with at least
    // one item picked, and finishSelection() tests the same two conditions again.
    m_totalBar = new QPushButton(this);
    m_totalBar->setObjectName(QStringLiteral("selectionTotalBar"));
    m_totalBar->setCursor(Qt::PointingHandCursor);
    m_totalBar->setMinimumHeight(54);
    m_totalBar->setStyleSheet(QStringLiteral("QPushButton#selectionTotalBar { background: %1;"
                                             " border: none; }")
                                  .arg(OrderingStyle::accent()));
    auto* totalLayout = new QHBoxLayout(m_totalBar);
    totalLayout->setContentsMargins(16, 6, 16, 6);
    m_totalLabel = textLabel(QString(),
                             QStringLiteral("color: white; font-size: 16px;"
                                            " font-weight: 700;"),
                             m_totalBar);
    m_totalLabel->setObjectName(QStringLiteral("selectionTotal"));
    totalLayout->addWidget(m_totalLabel);
    totalLayout->addStretch(1);
    auto* arrow = new QLabel(m_totalBar);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setPixmap(orderingIconPixmap(OrderingIcon::arrowForward, Qt::white, 22));
    totalLayout->addWidget(arrow);
    connect(m_totalBar, &QPushButton::clicked, this, [this] { finishSelection(); });
    menuColumn->addWidget(m_totalBar);
    // The stretch factors 3 here and 2 for the cart give the menu three fifths of the width.
    // itemColumns() counts on this ratio.
    body->addLayout(menuColumn, 3);

    m_cartHolder = new QFrame(this);
    m_cartHolder->setObjectName(QStringLiteral("cartPanel"));
    m_cartHolder->setStyleSheet(
        QStringLiteral("QFrame#cartPanel { background: white; border-left: 1px solid #E5E7EB; }"));
    auto* cartLayout = new QVBoxLayout(m_cartHolder);
    cartLayout->setContentsMargins(0, 0, 0, 0);
    m_cartStack = new QStackedWidget(m_cartHolder);
    // The placeholder must be the first page of the cart stack, because renderCart() returns to it
    // by index 0. The cart page itself is added behind it when there is something to show.
    auto* cartEmpty = new QWidget(m_cartStack);
    cartEmpty->setObjectName(QStringLiteral("cartPlaceholder"));
    auto* cartEmptyLayout = new QVBoxLayout(cartEmpty);
    cartEmptyLayout->addStretch(1);
    auto* cartIcon = new QLabel(cartEmpty);
    cartIcon->setPixmap(orderingIconPixmap(OrderingIcon::cart, QColor(0x9C, 0xA3, 0xAF), 56));
    cartEmptyLayout->addWidget(cartIcon, 0, Qt::AlignCenter);
    auto* cartTitle = new QLabel(QStringLiteral("Cart"), cartEmpty);
    cartTitle->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(OrderingStyle::text()));
    cartEmptyLayout->addWidget(cartTitle, 0, Qt::AlignCenter);
    auto* cartHint =
        new QLabel(QStringLiteral("Select items from the menu\nto see them here"), cartEmpty);
    cartHint->setAlignment(Qt::AlignCenter);
    cartHint->setStyleSheet(OrderingStyle::hintTextCss());
    cartEmptyLayout->addWidget(cartHint, 0, Qt::AlignCenter);
    cartEmptyLayout->addStretch(1);
    m_cartStack->addWidget(cartEmpty);
    cartLayout->addWidget(m_cartStack);
    body->addWidget(m_cartHolder, 2);
    layout->addLayout(body, 1);

    // The stored filter is read before the first draw, so the app bar shows the right badge from
    // the start.
    loadSelectedCategories();
    // A change of the menu version reloads the menu from the cache while the picks are kept. The
    // subscription captures the page directly, which is why the destructor has to cancel it.
    // Without a registered cache service the page works without such updates.
    if (auto* cache = ui::Registry::tryFind<MenuCacheService>()) {
        m_menuVersion = cache->menuVersion.onChanged(
            [this] { runDetached(reloadMenuFromCachePreservingQty(), kTag); });
    }
    startStaffPermissionRefreshTimer();
    render();
    // Started after the first render(), so the loading page is in place while the menu is fetched.
    // A constructor cannot wait for a coroutine, so the task runs detached.
    runDetached(bootstrapMenu(), kTag);
    if (!m_args.selectionMode) {
        const QString name = orderName();
        // The reminder is posted so that it runs once the page has been constructed and control is
        // back in the event loop. The name is copied now, and with the page as context the call is
        // dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [name] { RoundHandOff::remindPending(name); });
    }
}

// The subscription and the timer hold callbacks with a plain pointer to the page, so both must be
// cancelled before it goes. Setting m_closed first makes any render() that is still reached return
// at once.
MenuPage::~MenuPage() {
    m_closed = true;
    m_menuVersion.cancel();
    m_staffRefreshTimer.cancel();
}

// Creates the actions once and connects them. Which of them are visible depends on state that
// changes later, so renderAppBar() decides that on each redraw.
void MenuPage::buildAppBar(QVBoxLayout* layout) {
    m_appBar = new QFrame(this);
    m_appBar->setObjectName(QStringLiteral("menuAppBar"));
    m_appBar->setStyleSheet(
        QStringLiteral("QFrame#menuAppBar { background: %1; }").arg(OrderingStyle::darkAccent()));
    m_appBar->setMinimumHeight(56);
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 4, 8, 4);
    m_back = appBarButton(OrderingIcon::arrowForward, QStringLiteral("Back"),
                          QStringLiteral("backButton"), m_appBar);
    // Replaces the icon set by the helper with the same arrow turned by 180 degrees, so that it
    // points back.
    m_back->setIcon(QIcon(orderingIconPixmap(OrderingIcon::arrowForward, Qt::white, 22)
                              .transformed(QTransform().rotate(180))));
    connect(m_back, &QToolButton::clicked, this, [this] { close(); });
    bar->addWidget(m_back);

    // The title area holds three alternatives: the editable order name, a plain label for
    // selection mode and the search field. renderAppBar() chooses between them.
    m_titleStack = new QStackedWidget(m_appBar);
    m_nameField = new EditableTextField(
        m_tableName, [this](bool editing) { onNameEditingToggled(editing); }, m_titleStack);
    m_nameField->setObjectName(QStringLiteral("orderNameTitle"));
    m_titleStack->addWidget(m_nameField);
    m_plainTitle = new QLabel(m_titleStack);
    m_plainTitle->setObjectName(QStringLiteral("plainTitle"));
    m_plainTitle->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 700;"));
    m_titleStack->addWidget(m_plainTitle);
    m_searchField = new QLineEdit(m_titleStack);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search menu..."));
    m_searchField->setStyleSheet(OrderingStyle::lineEditCss());
    // Typing reaches setSearchQuery() through this signal. Code that changes the field itself
    // blocks its signals, so that the change does not come back here and cause a second redraw.
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { setSearchQuery(text); });
    m_titleStack->addWidget(m_searchField);
    bar->addWidget(m_titleStack, 1);

    m_deleteAction = appBarButton(OrderingIcon::bin, QStringLiteral("Clear table"),
                                  QStringLiteral("deleteAction"), m_appBar);
    connect(m_deleteAction, &QToolButton::clicked, this,
            [this] { runDetached(confirmDeleteTable(), kTag); });
    bar->addWidget(m_deleteAction);
    m_billingAction = new QPushButton(QStringLiteral("Billing"), m_appBar);
    m_billingAction->setObjectName(QStringLiteral("billingAction"));
    m_billingAction->setToolTip(QStringLiteral("Billing"));
    m_billingAction->setIcon(orderingIcon(OrderingIcon::receipt, Qt::white, 18));
    m_billingAction->setCursor(Qt::PointingHandCursor);
    m_billingAction->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                                  " border: none; border-radius: 6px;"
                                                  " padding: 6px 12px; font-weight: 700; }")
                                       .arg(OrderingStyle::accent()));
    connect(m_billingAction, &QPushButton::clicked, this,
            [this] { runDetached(openFinalBilling(), kTag); });
    bar->addWidget(m_billingAction);
    m_searchAction = appBarButton(OrderingIcon::search, QStringLiteral("Search"),
                                  QStringLiteral("searchAction"), m_appBar);
    connect(m_searchAction, &QToolButton::clicked, this, [this] { setSearching(!m_isSearching); });
    bar->addWidget(m_searchAction);
    m_refreshAction = appBarButton(OrderingIcon::refresh, QStringLiteral("Refresh menu"),
                                   QStringLiteral("refreshAction"), m_appBar);
    connect(m_refreshAction, &QToolButton::clicked, this,
            [this] { runDetached(refreshMenuFromNetwork(), kTag); });
    bar->addWidget(m_refreshAction);
    // Takes the place of the refresh button while a refresh is running; renderAppBar() shows one
    // or the other.
    m_refreshSpinner = new ui::Spinner(m_appBar, Qt::white, 20);
    m_refreshSpinner->setObjectName(QStringLiteral("refreshSpinner"));
    bar->addWidget(m_refreshSpinner);
    // Button and badge share a box without spacing, so the count stays attached to the filter
    // icon.
    auto* filterBox = new QWidget(m_appBar);
    auto* filterLayout = new QHBoxLayout(filterBox);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(0);
    m_filterAction = appBarButton(OrderingIcon::filter, QStringLiteral("Filter by Category"),
                                  QStringLiteral("filterAction"), filterBox);
    connect(m_filterAction, &QToolButton::clicked, this,
            [this] { runDetached(showCategoryFilterDialog(), kTag); });
    filterLayout->addWidget(m_filterAction);
    m_filterBadge = new QLabel(filterBox);
    m_filterBadge->setObjectName(QStringLiteral("filterBadge"));
    m_filterBadge->setAlignment(Qt::AlignCenter);
    m_filterBadge->setMinimumSize(18, 18);
    m_filterBadge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px;"
                                                " font-size: 11px; font-weight: 700;"
                                                " padding: 0 4px;")
                                     .arg(OrderingStyle::accent()));
    filterLayout->addWidget(m_filterBadge, 0, Qt::AlignTop);
    bar->addWidget(filterBox);
    layout->addWidget(m_appBar);
}

// ---- state ----

QString MenuPage::orderName() const {
    // A blank field yields the last valid name, so dialogs and billing do not get an empty name in
    // the middle of an edit. With the field holding two spaces and a last name of Table 4, the
    // result is Table 4. It can still be empty if the page was opened without a name.
    const QString typed = m_tableName->text().trimmed();
    return typed.isEmpty() ? m_lastNonEmptyName : typed;
}

// Called when the title field starts and ends editing. While it is edited, the app bar hides its
// actions. On the end the name is settled: a blank one is replaced, any other becomes the new
// fallback. The flag is cleared before the text is restored, so the handler for text changes
// already treats the restored text as final.
void MenuPage::onNameEditingToggled(bool editing) {
    m_isEditingName = editing;
    if (!editing) {
        const QString typed = m_tableName->text().trimmed();
        if (typed.isEmpty()) {
            // An order keeps a name: an emptied field goes back to the last one.
            m_tableName->setText(m_lastNonEmptyName);
            AppMessenger::show(QStringLiteral("Order name"),
                               QStringLiteral("The order name cannot be empty."));
        } else {
            m_lastNonEmptyName = typed;
        }
    }
    render();
}

bool MenuPage::isTakeAwayTable() const {
    return isTakeAwayOrderName(orderName());
}

// Counts the lines already stored for the order as well as what is picked now, since either is
// enough for deleting or billing.
bool MenuPage::hasOrderItems() const {
    return !m_pastItems.isEmpty() || !selectedItems().isEmpty();
}

// Uses the first source that is available: the order time, then the items the page was opened
// with, then the past items. A later source is not consulted once an earlier one exists, even if
// it would give another answer.
bool MenuPage::staffCanModifyOrder() const {
    if (m_args.orderTime) {
        return StaffOrderEditPermission::canModify(m_args.orderTime);
    }
    if (!m_args.orderItems.isEmpty()) {
        return StaffOrderEditPermission::canModifyItems(m_args.orderItems);
    }
    return StaffOrderEditPermission::canModifyItems(m_pastItems);
}

// Controls the delete button and is tested again when it is pressed. The test for onDeleteTable is
// also what allows confirmDeleteTable() to call it without a check of its own. An order without
// items can be deleted only if it is a take-away order and the caller allows it.
bool MenuPage::canDeleteTable() const {
    if (m_args.selectionMode || m_isEditingName || !m_args.onDeleteTable ||
        !staffCanModifyOrder()) {
        return false;
    }
    return hasOrderItems() || (isTakeAwayTable() && m_args.allowDeleteEmptyTakeAway);
}

// Billing from the app bar needs an admin and at least one line. It is off when the cart does the
// billing; renderCart() turns the cart's billing on under the opposite condition, so the two are
// not offered together.
bool MenuPage::canGenerateBill() const {
    return !m_isEditingName && hasOrderItems() && StaffOrderEditPermission::isAdmin() &&
           !m_args.billFromCart && !m_args.selectionMode;
}

// The right to change an order can end just because time has passed, without any event on the
// page. Redrawing at intervals lets the delete button follow that. Admins, and a limit of zero or
// less, need no timer.
void MenuPage::startStaffPermissionRefreshTimer() {
    if (StaffOrderEditPermission::isAdmin() || StaffOrderEditPermission::limitMinutes() <= 0) {
        return;
    }
    m_staffRefreshTimer = ui::Timer::periodic(kStaffRefreshMs, [this] {
        if (!m_closed) {
            render();
        }
    });
}

// The order follows the menu and not the order in which the categories were ticked: a menu of A,
// B, C with C and A selected gives A, C. Selected names that the current menu does not contain are
// left out. With the filter on and nothing selected the list is empty.
QStringList MenuPage::visibleCategories() const {
    QStringList out;
    for (const auto& group : m_menuData) {
        if (m_showAllCategories || m_selectedCategories.contains(group.first)) {
            out.append(group.first);
        }
    }
    return out;
}

// The index counts positions in visibleCategories(), not in m_menuData. It is not checked here;
// renderMenuArea() clamps it to the list it draws.
void MenuPage::selectCategory(int index) {
    m_selectedCategoryIndex = index;
    render();
}

// Showing everything clears the selection, so the two fields do not contradict each other. The
// change applies to the page only; saveSelectedCategories() has to be called to store it.
void MenuPage::setCategoryFilter(bool showAll, QStringList categories) {
    m_showAllCategories = showAll;
    m_selectedCategories = showAll ? QStringList() : std::move(categories);
    render();
}

// Only the list of names is stored, not the flag. A stored list with entries turns the filter on,
// while an empty one leaves the flag as it is.
void MenuPage::loadSelectedCategories() {
    const QStringList stored = settings::SettingsStore::instance().getStringList(
        QString::fromLatin1(kSelectedCategoriesKey));
    m_selectedCategories = stored;
    if (!stored.isEmpty()) {
        m_showAllCategories = false;
        debugLog(QStringLiteral("showAllCategories false"));
    }
    m_selectedCategoryIndex = 0;
}

void MenuPage::saveSelectedCategories() {
    debugLog(QStringLiteral("_saveSelectedCategories call"));
    settings::SettingsStore::instance().setStringList(QString::fromLatin1(kSelectedCategoriesKey),
                                                      m_selectedCategories);
}

// Leaving the search drops the query. The field is cleared with its signals blocked, since it
// would otherwise call setSearchQuery() and redraw the page an extra time before the redraw below.
void MenuPage::setSearching(bool searching) {
    m_isSearching = searching;
    if (!searching) {
        m_searchQuery.clear();
        m_searchField->blockSignals(true);
        m_searchField->clear();
        m_searchField->blockSignals(false);
    }
    render();
    if (searching) {
        // Focus is given after render(), which has brought the search field to the front of the
        // title stack.
        m_searchField->setFocus();
    }
}

// The query is kept in lower case, and searchResults() lowers the names it compares, so case does
// not matter. The field is updated only when the text comes from elsewhere; rewriting it during
// typing would move the cursor.
void MenuPage::setSearchQuery(const QString& text) {
    m_searchQuery = text.toLower();
    if (m_searchField->text() != text) {
        m_searchField->blockSignals(true);
        m_searchField->setText(text);
        m_searchField->blockSignals(false);
    }
    render();
}

// Searches the categories allowed by the filter. With the filter on, hits are ordered as the
// categories were selected, otherwise as in the menu. An empty query matches every item in those
// categories, because each string contains the empty string.
QList<Map> MenuPage::searchResults() const {
    QStringList categories;
    if (m_showAllCategories) {
        for (const auto& group : m_menuData) {
            categories.append(group.first);
        }
    } else {
        categories = m_selectedCategories;
    }
    QList<Map> hits;
    for (const QString& category : categories) {
        for (const auto& group : m_menuData) {
            if (group.first != category) {
                continue;
            }
            for (const Map& item : group.second) {
                bool hit = MenuItemVariants::displayName(item).toLower().contains(m_searchQuery);
                if (!hit) {
                    // Variant names are tried only if the display name does not match. Stopping at
                    // the first match keeps an item with two matching variants from being listed
                    // twice.
                    for (const Map& entry : MenuItemVariants::variantsOf(item)) {
                        if (entry.value(kName).toString().toLower().contains(m_searchQuery)) {
                            hit = true;
                            break;
                        }
                    }
                }
                if (hit) {
                    hits.append(item);
                }
            }
        }
    }
    return hits;
}

// Returns a pointer into m_menuData, so writing through it changes the picks. It becomes invalid
// when applyMenuSource() replaces the menu and must not be kept across a co_await; look the item
// up again by name instead. If several items have the same display name, the first one in menu
// order is returned.
Map* MenuPage::findItem(const QString& displayName) {
    for (auto& group : m_menuData) {
        for (Map& item : group.second) {
            if (MenuItemVariants::displayName(item) == displayName) {
                return &item;
            }
        }
    }
    return nullptr;
}

// Same lookup as findItem(), but it returns a copy that stays usable after a reload and does not
// write back to the menu.
std::optional<Map> MenuPage::itemNamed(const QString& displayName) const {
    for (const auto& group : m_menuData) {
        for (const Map& item : group.second) {
            if (MenuItemVariants::displayName(item) == displayName) {
                return item;
            }
        }
    }
    return std::nullopt;
}

// Builds the cart lines afresh from the menu on each call, including picks in categories that the
// filter hides. hasOrderItems() and renderCart() take an empty list to mean that nothing is
// picked.
QList<OrderLine> MenuPage::selectedItems() const {
    QList<OrderLine> lines;
    for (const auto& group : m_menuData) {
        for (const Map& item : group.second) {
            lines.append(MenuItemVariants::expandToCartLines(item));
        }
    }
    return lines;
}

// Sums over the whole menu, not just the visible categories, so changing the filter does not
// change the total.
qint64 MenuPage::totalItems() const {
    qint64 sum = 0;
    for (const auto& group : m_menuData) {
        for (const Map& item : group.second) {
            sum += MenuItemVariants::totalQty(item);
        }
    }
    return sum;
}

double MenuPage::totalPrice() const {
    double sum = 0;
    for (const auto& group : m_menuData) {
        for (const Map& item : group.second) {
            sum += MenuItemVariants::totalLinePrice(item);
        }
    }
    return sum;
}

// ---- menu loading ----

void MenuPage::applyMenuSource(const QList<Map>& list) {
    // Normalizes the items first and then groups them. This replaces the maps that hold the picks,
    // so callers write the quantities again afterwards, with applyInitialItemQuantities() or
    // applyMenuQuantities().
    m_menuData = groupMenuByCategory(MenuItemVariants::normalizeMenuList(list));
}

// Writes the quantities of the order being opened into the freshly loaded menu, matching by name.
// If two lines have the same name the first counts: Tea with 2 and later Tea with 3 gives 2. Items
// without a matching line keep the quantity they came with, whereas applyMenuQuantities() sets
// those to zero.
void MenuPage::applyInitialItemQuantities() {
    // The optional separates a name that is not in the order from a line whose quantity is zero;
    // only a line that was found overwrites the item.
    auto firstQty = [this](const docstore::Value& name) -> std::optional<qint64> {
        for (const OrderLine& line : m_args.orderItems) {
            if (line.field(kName) == name) {
                return MenuItemVariants::quantityOf(line);
            }
        }
        return std::nullopt;
    };
    for (auto& group : m_menuData) {
        for (Map& item : group.second) {
            if (!MenuItemVariants::hasVariants(item)) {
                if (const auto qty = firstQty(item.value(kName))) {
                    item.insert(kQty, *qty);
                }
                continue;
            }
            // The array and each entry are local copies. A changed entry has to be put back into
            // the array, and the array back into the item, or the new quantity is lost.
            Array entries = item.value(kVariants).toArray();
            for (auto& value : entries) {
                Map entry = value.toMap();
                if (const auto qty = firstQty(entry.value(kName))) {
                    entry.insert(kQty, *qty);
                }
                value = entry;
            }
            item.insert(kVariants, entries);
        }
    }
}

// Takes a snapshot of the picks that survives a change of menu. For an item with variants the keys
// are the variant names, not the display name. Entries without a name or with nothing picked are
// left out, and applyMenuQuantities() reads a missing name as zero.
QHash<QString, qint64> MenuPage::collectMenuQuantities() const {
    QHash<QString, qint64> quantities;
    for (const auto& group : m_menuData) {
        for (const Map& item : group.second) {
            if (!MenuItemVariants::hasVariants(item)) {
                const QString name = item.value(kName).toString();
                if (!name.isEmpty() && MenuItemVariants::quantityOf(item) > 0) {
                    quantities.insert(name, MenuItemVariants::quantityOf(item));
                }
                continue;
            }
            for (const Map& entry : MenuItemVariants::variantsOf(item)) {
                const QString name = entry.value(kName).toString();
                if (!name.isEmpty() && MenuItemVariants::quantityOf(entry) > 0) {
                    quantities.insert(name, MenuItemVariants::quantityOf(entry));
                }
            }
        }
    }
    return quantities;
}

// Counterpart of collectMenuQuantities(). Each item or variant is written, even when it is not in
// the snapshot: with Tea at 2, Tea gets 2 and Coffee gets 0, whatever quantity the new source
// carried. Picks whose name no longer exists in the new menu are dropped.
void MenuPage::applyMenuQuantities(const QHash<QString, qint64>& quantities) {
    for (auto& group : m_menuData) {
        for (Map& item : group.second) {
            if (!MenuItemVariants::hasVariants(item)) {
                item.insert(kQty, quantities.value(item.value(kName).toString(), 0));
                continue;
            }
            Array entries = item.value(kVariants).toArray();
            for (auto& value : entries) {
                Map entry = value.toMap();
                entry.insert(kQty, quantities.value(entry.value(kName).toString(), 0));
                value = entry;
            }
            item.insert(kVariants, entries);
        }
    }
}

// First load of the menu. Due restocks are processed before the cache is read. A cache that fails,
// is empty or is not registered leaves the list empty, and the items passed by the caller are used
// instead.
QCoro::Task<void> MenuPage::bootstrapMenu() {
    QPointer<MenuPage> self = this;
    if (auto* restock = ui::Registry::tryFind<AutoStockRestockService>()) {
        co_await restock->processDueAutoRestocks();
        if (!self) {
            co_return;
        }
    }
    QList<Map> list;
    if (auto* cache = ui::Registry::tryFind<MenuCacheService>()) {
        try {
            list = co_await cache->loadFromCacheOnly();
        } catch (...) {
            debugLog(kTag, QStringLiteral("Menu cache failed: ") + currentErrorMessage());
        }
    }
    // The pointer is tested before m_closed, because m_closed is a member and cannot be read once
    // the page has been destroyed.
    if (!self || m_closed) {
        co_return;
    }
    if (list.isEmpty()) {
        list = m_args.menuItems;
    }
    applyMenuSource(list);
    applyInitialItemQuantities();
    // Has to be cleared before the redraw, since renderMenuArea() keeps showing the loading page
    // while it is set.
    m_isLoading = false;
    render();
}

// Runs when the cache reports a new menu version. An empty list or an error leaves the present
// menu on screen. The picks are collected before applyMenuSource() replaces the maps that hold
// them, and are written into the new maps before the redraw.
QCoro::Task<void> MenuPage::reloadMenuFromCachePreservingQty() {
    QPointer<MenuPage> self = this;
    try {
        auto* cache = ui::Registry::tryFind<MenuCacheService>();
        if (!cache) {
            co_return;
        }
        const QHash<QString, qint64> quantities = collectMenuQuantities();
        const QList<Map> list = co_await cache->loadFromCacheOnly();
        if (!self || m_closed || list.isEmpty()) {
            co_return;
        }
        applyMenuSource(list);
        applyMenuQuantities(quantities);
        m_isLoading = false;
        render();
        // The caller is told last, when the page already holds and shows the new menu.
        if (m_args.onMenuReload) {
            m_args.onMenuReload();
        }
    } catch (...) {
        // The screen keeps its menu.
    }
}

// Loads the menu from the server at the user's request. The flag is set before the first wait, so
// a second press during a running refresh returns at once, and the redraw swaps the button for the
// spinner.
QCoro::Task<void> MenuPage::refreshMenuFromNetwork() {
    if (m_isRefreshing || m_closed) {
        co_return;
    }
    auto* cache = ui::Registry::tryFind<MenuCacheService>();
    if (!cache) {
        co_return;
    }
    QPointer<MenuPage> self = this;
    m_isRefreshing = true;
    render();
    const QHash<QString, qint64> quantities = collectMenuQuantities();
    try {
        const QList<Map> list = co_await cache->refreshFromNetwork();
        if (self && !m_closed) {
            applyMenuSource(list);
            applyMenuQuantities(quantities);
            m_isLoading = false;
            if (m_args.onMenuReload) {
                m_args.onMenuReload();
            }
            ui::MessageBar::showText(QStringLiteral("Menu refreshed from server"), 4000);
        }
    } catch (...) {
        const QString error = currentErrorMessage();
        if (self) {
            ui::MessageBar::showText(QStringLiteral("Could not refresh menu: ") + error);
        }
    }
    // Reached after success and after failure alike, so the refresh button comes back and another
    // attempt is possible. The redraw for the new menu also happens here, once for both cases.
    if (self && !m_closed) {
        m_isRefreshing = false;
        render();
    }
}

// ---- picking ----

QCoro::Task<void> MenuPage::onMenuItemAdd(QString displayName) {
    // Handles a tap on a tile. Stock is checked before anything else, so an item that is out of
    // stock gets a message and no size dialog. An item with variants needs a size first; any other
    // goes up by one. The name is passed by value because a coroutine must not hold a reference to
    // the caller's string across a wait.
    const Map* item = findItem(displayName);
    if (!item) {
        co_return;
    }
    if (!MenuStockUtils::isInStockFromItem(*item)) {
        ui::MessageBar::showText(QStringLiteral("This item is out of stock and cannot be added."),
                                 4000);
        co_return;
    }
    if (MenuItemVariants::hasVariants(*item)) {
        co_await showHalfFullPicker(displayName, true);
        co_return;
    }
    Map* target = findItem(displayName);
    target->insert(kQty, MenuItemVariants::quantityOf(*target) + 1);
    render();
}

// Handles the minus button. Stock is not checked, so an item that has run out can still be taken
// off the order. A plain item goes down by one but not below zero. With Half at 2 and Full at 0
// there is one picked size, and Half drops to 1 without a question; with both picked the dialog
// asks which one to reduce.
QCoro::Task<void> MenuPage::onMenuItemRemove(QString displayName) {
    Map* item = findItem(displayName);
    if (!item) {
        co_return;
    }
    if (!MenuItemVariants::hasVariants(*item)) {
        if (MenuItemVariants::quantityOf(*item) > 0) {
            item->insert(kQty, MenuItemVariants::quantityOf(*item) - 1);
            render();
        }
        co_return;
    }
    QList<int> picked;
    const QList<Map> entries = MenuItemVariants::variantsOf(*item);
    for (int i = 0; i < entries.size(); ++i) {
        if (MenuItemVariants::quantityOf(entries[i]) > 0) {
            // Keeps the position in the complete list of variants, since changeVariantQty() uses
            // the index on the stored array.
            picked.append(i);
        }
    }
    if (picked.isEmpty()) {
        co_return;
    }
    if (picked.size() == 1) {
        changeVariantQty(displayName, picked.first(), -1);
        co_return;
    }
    co_await showHalfFullPicker(displayName, false);
}

// The index is the position in the item's stored variants. An unknown name, an index out of range
// or a removal from zero changes nothing and causes no redraw. The check against zero is made for
// steps of one, which is what the callers pass; a larger negative step could go past it.
void MenuPage::changeVariantQty(const QString& displayName, int entryIndex, int delta) {
    Map* item = findItem(displayName);
    if (!item) {
        return;
    }
    Array entries = item->value(kVariants).toArray();
    if (entryIndex < 0 || entryIndex >= entries.size()) {
        return;
    }
    Map entry = entries[entryIndex].toMap();
    const qint64 qty = MenuItemVariants::quantityOf(entry);
    if (delta < 0 && qty < 1) {
        return;
    }
    entry.insert(kQty, qty + delta);
    entries[entryIndex] = entry;
    item->insert(kVariants, entries);
    render();
}

// Takes the name of a cart line, which is the item's own name or the name of one of its variants,
// and raises the first match by one. A variant is handed to changeVariantQty() under the display
// name of its item, and that call also does the redraw.
void MenuPage::addOne(const QString& lineName) {
    for (auto& group : m_menuData) {
        for (Map& item : group.second) {
            if (!MenuItemVariants::hasVariants(item)) {
                if (item.value(kName).toString() == lineName) {
                    item.insert(kQty, MenuItemVariants::quantityOf(item) + 1);
                    render();
                    return;
                }
                continue;
            }
            const QList<Map> entries = MenuItemVariants::variantsOf(item);
            for (int i = 0; i < entries.size(); ++i) {
                if (entries[i].value(kName).toString() == lineName) {
                    changeVariantQty(MenuItemVariants::displayName(item), i, 1);
                    return;
                }
            }
        }
    }
}

// Asks for a size in a dialog and then adds or removes one of it. The dialog returns the position
// of the variant, and the menu is changed only after it has closed. When removing, sizes with
// nothing picked are not offered.
QCoro::Task<void> MenuPage::showHalfFullPicker(QString displayName, bool adding) {
    const Map* item = findItem(displayName);
    if (!item) {
        co_return;
    }
    if (adding && !MenuStockUtils::isInStockFromItem(*item)) {
        ui::MessageBar::showText(QStringLiteral("This item is out of stock and cannot be added."),
                                 4000);
        co_return;
    }
    // The dialog works on a copy of the variants. The item pointer above must not be used after
    // the wait, because a reload may have replaced the menu; the item is found again by name.
    const QList<Map> entries = MenuItemVariants::variantsOf(*item);
    QPointer<MenuPage> self = this;
    std::function<QWidget*()> dialogBuild = [displayName, adding, entries] {
        // The route is looked up while the dialog is being built, so that the buttons can close
        // this route by its id.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("sizePicker"));
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(OrderingStyle::dialogTitle(displayName, content));
        auto* text = new QLabel(adding ? QStringLiteral("Select a size")
                                       : QStringLiteral("Remove which size?"),
                                content);
        text->setStyleSheet(OrderingStyle::bodyTextCss());
        layout->addWidget(text);
        for (int i = 0; i < entries.size(); ++i) {
            const Map& entry = entries[i];
            const qint64 qty = MenuItemVariants::quantityOf(entry);
            if (!adding && qty < 1) {
                continue;
            }
            const QString label = entry.value(QStringLiteral("label")).toString();
            // With the label Half and two picked, the caption for removal reads Half (2) — Remove
            // 1. When adding, the price is shown after the label.
            const QString caption =
                adding ? label + QStringLiteral(" — ") +
                             MenuItemVariants::rupees(MenuItemVariants::priceOf(entry))
                       : QStringLiteral("%1 (%2) — Remove 1").arg(label).arg(qty);
            auto* button = OrderingStyle::filledButton(caption, content);
            button->setObjectName(QStringLiteral("sizeOption:") + label);
            // The button returns its position in the full list. Sizes skipped above do not shift
            // it, so the index still fits the stored variants.
            QObject::connect(button, &QPushButton::clicked, content,
                             [route, i] { ui::Navigator::root().removeRoute(route, i); });
            layout->addWidget(button);
        }
        auto* cancel = OrderingStyle::textButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        QObject::connect(cancel, &QPushButton::clicked, content,
                         [route] { ui::Navigator::root().removeRoute(route, QVariant()); });
        layout->addWidget(cancel, 0, Qt::AlignRight);
        return ui::makeDialogCard(content, 340);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("size_picker"), true};
    const QVariant chosen = co_await ui::showDialog(std::move(dialogBuild), dialogOptions);
    // Cancel gives an invalid value. Validity is tested, not the number, because 0 is a proper
    // answer and means the first size.
    if (!self || m_closed || !chosen.isValid()) {
        co_return;
    }
    changeVariantQty(displayName, chosen.toInt(), adding ? 1 : -1);
}

// Takes edits made in the cart back into the menu maps, which remain the one place where picks are
// kept. The redraw then updates tiles and totals and passes the resulting lines to the cart again.
void MenuPage::syncFromCart(const QList<OrderLine>& lines) {
    for (auto& group : m_menuData) {
        for (Map& item : group.second) {
            MenuItemVariants::syncVariantQtyFromCart(item, lines);
        }
    }
    render();
}

// ---- actions ----

void MenuPage::close(std::optional<QList<OrderLine>> result) {
    // A second call does nothing, so a result that has been stored is not overwritten and the
    // route is removed once.
    if (m_closed) {
        return;
    }
    // Only a page created by open() has this pointer. The result must be stored before the route
    // is removed, because the removal lets open() continue and read it.
    if (m_result) {
        *m_result = std::move(result);
    }
    ui::Navigator& navigator = ui::Navigator::root();
    // The page does not know its own route id, so it looks for the route that shows it. m_closed
    // is set before the removal, since the page may be destroyed by it, and nothing of the page is
    // touched afterwards.
    for (const ui::RouteId id : navigator.routeIds()) {
        if (navigator.widgetOf(id) == this) {
            m_closed = true;
            navigator.removeRoute(id);
            return;
        }
    }
    // The page is not shown by the navigator, so there is no route to remove and it just hides
    // itself.
    m_closed = true;
    hide();
}

void MenuPage::finishSelection() {
    if (!m_args.selectionMode || totalItems() <= 0) {
        return;
    }
    close(selectedItems());
}

// The condition is tested again because the right to change the order may have ended since the
// button was drawn. Name and kind of order are read before the dialog, so the question and the
// deletion refer to the same order even if the name changes meanwhile.
QCoro::Task<void> MenuPage::confirmDeleteTable() {
    if (!canDeleteTable()) {
        co_return;
    }
    QPointer<MenuPage> self = this;
    const QString name = orderName();
    const bool takeAway = isTakeAwayTable();
    ui::ConfirmDialogOptions options;
    options.title =
        takeAway ? QStringLiteral("Delete take away order?") : QStringLiteral("Clear table items?");
    options.message =
        QStringLiteral("All items on \"%1\"").arg(name) +
        (takeAway ? QStringLiteral(" will be removed and the order will be deleted. No bill will "
                                   "be created.")
                  : QStringLiteral(" will be removed. No bill will be created."));
    options.confirmLabel = takeAway ? QStringLiteral("Delete") : QStringLiteral("Clear");
    options.cancelLabel = QStringLiteral("Cancel");
    options.destructive = true;
    const bool confirmed = co_await ui::showConfirmDialog(options);
    if (!confirmed || !self) {
        co_return;
    }
    // The callback is copied out of m_args, so it stays alive while it runs even if the page, and
    // m_args with it, is destroyed in the meantime.
    const OnDeleteTable onDelete = m_args.onDeleteTable;
    co_await onDelete(name);
    if (self) {
        close();
    }
}

// Bills the past items together with the current picks. The page closes only when billing reports
// that it is done; otherwise it stays open with its picks.
QCoro::Task<void> MenuPage::openFinalBilling() {
    if (!canGenerateBill()) {
        co_return;
    }
    QList<OrderLine> all = m_pastItems;
    all.append(selectedItems());
    const QList<OrderLine> merged = MenuItemVariants::mergeByKey(all);
    if (merged.isEmpty()) {
        ui::MessageBar::showText(QStringLiteral("Add items before billing"), 4000);
        co_return;
    }
    const OrderingBillingHooks::FinalBilling billing =
        OrderingBillingHooks::instance().openFinalBilling;
    // Without a registered billing function the user gets a notice and the order is left as it is.
    if (!billing) {
        co_await OrderingBillingHooks::showBillingUnavailable();
        co_return;
    }
    QPointer<MenuPage> self = this;
    OrderingBillingHooks::FinalBillingRequest request;
    request.lines = merged;
    request.menuItems = m_args.menuItems;
    request.onConfirm = m_args.onConfirm;
    request.tableName = orderName();
    request.orderDocId = m_args.orderDocId;
    // The past items are passed once more on their own, apart from the merged lines, so the
    // receiver can tell which stored lines this page knew about.
    request.storedLinesSeen = m_pastItems;
    const bool done = co_await billing(std::move(request));
    if (done && self) {
        close();
    }
}

// Ticks take effect on the page at once, and the menu behind the dialog redraws with each of them.
// Apply stores the filter and closes the dialog; Clear goes back to all categories, stores that
// and leaves the dialog open.
QCoro::Task<void> MenuPage::showCategoryFilterDialog() {
    QPointer<MenuPage> self = this;
    // The names are copied when the dialog opens, so a menu reload while it is open does not
    // change the boxes.
    QStringList categories;
    for (const auto& group : m_menuData) {
        categories.append(group.first);
    }
    std::function<QWidget*()> dialogBuild = [self, categories] {
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("categoryFilterDialog"));
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(
            OrderingStyle::dialogTitle(QStringLiteral("Filter by Category"), content));
        auto* all = new QCheckBox(QStringLiteral("All Categories"), content);
        all->setObjectName(QStringLiteral("allCategoriesBox"));
        layout->addWidget(all);
        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        auto* scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(360);
        auto* list = new QWidget;
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        QList<QCheckBox*> boxes;
        for (const QString& category : categories) {
            auto* box = new QCheckBox(category, list);
            box->setObjectName(QStringLiteral("categoryBox:") + category);
            listLayout->addWidget(box);
            boxes.append(box);
        }
        listLayout->addStretch(1);
        scroll->setWidget(list);
        layout->addWidget(scroll);
        // Copies the state of the page into the boxes. Signals are blocked meanwhile, because
        // setChecked() would otherwise trigger the handlers below and change the filter again.
        // While all categories are shown, the single boxes are disabled.
        auto sync = [self, all, boxes] {
            if (!self) {
                return;
            }
            all->blockSignals(true);
            all->setChecked(self->showAllCategories());
            all->blockSignals(false);
            for (QCheckBox* box : boxes) {
                box->blockSignals(true);
                box->setChecked(self->selectedCategories().contains(box->text()));
                box->setEnabled(!self->showAllCategories());
                box->blockSignals(false);
            }
        };
        sync();
        // Unticking this box leaves the filter on with nothing selected. The page then reports
        // that no categories are selected until a single box is ticked; sync() enables those
        // boxes.
        QObject::connect(all, &QCheckBox::toggled, content, [self, sync](bool on) {
            if (self) {
                self->setCategoryFilter(on, {});
            }
            sync();
        });
        for (QCheckBox* box : boxes) {
            QObject::connect(box, &QCheckBox::toggled, content, [self, box, sync](bool on) {
                if (!self) {
                    return;
                }
                // Starts from the selection of the page and changes one name. The contains() test
                // keeps a name from being entered twice.
                QStringList selected = self->selectedCategories();
                if (on && !selected.contains(box->text())) {
                    selected.append(box->text());
                } else if (!on) {
                    selected.removeAll(box->text());
                }
                self->setCategoryFilter(false, selected);
                sync();
            });
        }
        auto* buttons = new QHBoxLayout;
        auto* clear = OrderingStyle::textButton(QStringLiteral("Clear"), content);
        clear->setObjectName(QStringLiteral("clearButton"));
        auto* apply = OrderingStyle::filledButton(QStringLiteral("Apply"), content);
        apply->setObjectName(QStringLiteral("applyButton"));
        buttons->addStretch(1);
        buttons->addWidget(clear);
        buttons->addWidget(apply);
        layout->addLayout(buttons);
        QObject::connect(clear, &QPushButton::clicked, content, [self, sync] {
            if (self) {
                self->setCategoryFilter(true, {});
                self->saveSelectedCategories();
                self->selectCategory(0);
            }
            sync();
        });
        QObject::connect(apply, &QPushButton::clicked, content, [self, route] {
            if (self) {
                self->saveSelectedCategories();
                // The old index counted positions in the previous list of visible categories, so
                // the first entry is selected for the new one.
                self->selectCategory(0);
            }
            ui::Navigator::root().removeRoute(route, true);
        });
        return ui::makeDialogCard(content, 360);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("category_filter"), true};
    co_await ui::showDialog(std::move(dialogBuild), dialogOptions);
}

// ---- drawing ----

int MenuPage::itemColumns() const {
    // The item area: three fifths of the page beside the cart, less the sidebar.
    const int menuWidth = m_args.selectionMode ? width() : width() * 3 / 5;
    // 132 is the width of the sidebar and 24 the left and right margins of the item grid, 12 each.
    const int available = menuWidth - 132 - 24;
    // Allows about 260 pixels per tile and between one and three columns. A page 1400 wide beside
    // the cart gives 840 for the menu and 684 for tiles, so two columns. In selection mode the
    // same page has 1244, which would fit four and is capped at three. At 400 wide beside the cart
    // the division gives 0, which is raised to 1.
    return std::max(1, std::min(3, available / 260));
}

// Rebuilding the tiles on every resize step would be wasteful, so it happens only when the number
// of columns changes. The loading page and the search list do not use columns.
void MenuPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_isLoading && !m_isSearching && itemColumns() != m_shownColumns) {
        renderMenuArea();
    }
}

// Methods that change the state of the page end here, and the three parts are redrawn from it. A
// closed page is not drawn, which covers late callbacks from the timer, the cart or a running
// task.
void MenuPage::render() {
    if (m_closed) {
        return;
    }
    renderAppBar();
    renderMenuArea();
    renderCart();
}

void MenuPage::renderAppBar() {
    // The search field goes first, even in selection mode. Otherwise selection mode shows the name
    // as plain text, and a normal order shows the editable field.
    if (m_isSearching) {
        m_titleStack->setCurrentWidget(m_searchField);
    } else if (m_args.selectionMode) {
        m_plainTitle->setText(m_tableName->text());
        m_titleStack->setCurrentWidget(m_plainTitle);
    } else {
        m_titleStack->setCurrentWidget(m_nameField);
    }
    // While the name is being edited, only the back button and the title stay visible.
    const bool titleOnly = m_isEditingName;
    m_deleteAction->setVisible(!titleOnly && canDeleteTable());
    m_deleteAction->setToolTip(isTakeAwayTable() ? QStringLiteral("Delete order")
                                                 : QStringLiteral("Clear table"));
    m_billingAction->setVisible(!titleOnly && canGenerateBill());
    m_searchAction->setVisible(!titleOnly);
    m_searchAction->setIcon(
        orderingIcon(m_isSearching ? OrderingIcon::close : OrderingIcon::search, Qt::white, 22));
    m_refreshAction->setVisible(!titleOnly && !m_isRefreshing);
    m_refreshSpinner->setVisible(!titleOnly && m_isRefreshing);
    m_filterAction->setVisible(!titleOnly);
    // The badge counts the selected categories. With the filter on and nothing selected it stays
    // hidden, and the menu area shows a message instead.
    const bool filterOn = !m_showAllCategories && !m_selectedCategories.isEmpty();
    m_filterBadge->setText(QString::number(m_selectedCategories.size()));
    m_filterBadge->setVisible(!titleOnly && filterOn);
}

// The whole tile is a button that adds one item, and the smaller button inside it removes one.
// Both handlers capture the display name and not the map, because the map may be replaced by a
// reload; the item is looked up when the click arrives. A tile that is out of stock stays
// clickable, so a tap can explain why nothing is added.
QWidget* MenuPage::buildTile(const Map& item, QWidget* parent) {
    const QString name = MenuItemVariants::displayName(item);
    const qint64 qty = MenuItemVariants::totalQty(item);
    const bool inStock = MenuStockUtils::isInStockFromItem(item);
    auto* tile = new QPushButton(parent);
    tile->setObjectName(QStringLiteral("menuTile:") + name);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(64);
    tile->setStyleSheet(
        inStock ? QStringLiteral("QPushButton { background: white; border: 1px solid %1;"
                                 " border-radius: 10px; text-align: left; }")
                      .arg(qty > 0 ? OrderingStyle::accent() : QStringLiteral("#E5E7EB"))
                : QStringLiteral("QPushButton { background: #E5E7EB; border: 1px solid %1;"
                                 " border-radius: 10px; text-align: left; }")
                      .arg(OrderingStyle::error()));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(12, 8, 8, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel =
        textLabel(name,
                  QStringLiteral("font-size: 14px; font-weight: 600; color: %1; %2")
                      .arg(inStock ? OrderingStyle::text() : QStringLiteral("rgba(31,41,55,184)"),
                           inStock ? QString() : QStringLiteral("text-decoration: line-through;")),
                  tile);
    nameLabel->setWordWrap(true);
    nameRow->addWidget(nameLabel, 1);
    if (!inStock) {
        auto* badge = textLabel(QStringLiteral("OUT OF STOCK"),
                                QStringLiteral("background: %1; color: white; font-size: 9px;"
                                               " font-weight: 700; border-radius: 4px;"
                                               " padding: 2px 4px;")
                                    .arg(OrderingStyle::error()),
                                tile);
        badge->setObjectName(QStringLiteral("outOfStockBadge"));
        nameRow->addWidget(badge, 0, Qt::AlignTop);
    }
    texts->addLayout(nameRow);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(0);
    priceRow->addWidget(textLabel(
        MenuItemVariants::priceLabel(item),
        QStringLiteral("font-size: 13px; color: %1;")
            .arg(inStock ? OrderingStyle::mutedText() : QStringLiteral("rgba(107,114,128,184)")),
        tile));
    if (qty > 0) {
        auto* q = textLabel(QStringLiteral(" x%1").arg(qty),
                            QStringLiteral("font-size: 13px; font-weight: 700; color: %1;")
                                .arg(OrderingStyle::accent()),
                            tile);
        q->setObjectName(QStringLiteral("tileQty"));
        priceRow->addWidget(q);
    }
    priceRow->addStretch(1);
    texts->addLayout(priceRow);
    layout->addLayout(texts, 1);
    // Shown only while there is something to remove. As a child widget it takes its own clicks, so
    // pressing it does not also trigger the tile and add an item. Its text is the current
    // quantity.
    if (qty > 0) {
        auto* minus = new QToolButton(tile);
        minus->setObjectName(QStringLiteral("tileMinus"));
        minus->setCursor(Qt::PointingHandCursor);
        minus->setIcon(orderingIcon(OrderingIcon::minus, Qt::white, 14));
        minus->setText(QString::number(qty));
        minus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        minus->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white;"
                                            " border-radius: 12px; padding: 3px 8px;"
                                            " font-weight: 700; }")
                                 .arg(OrderingStyle::darkAccent()));
        connect(minus, &QToolButton::clicked, this,
                [this, name] { runDetached(onMenuItemRemove(name), kTag); });
        layout->addWidget(minus);
    }
    if (!inStock) {
        // The effect is applied to the tile and so dims its labels and buttons as well.
        auto* faded = new QGraphicsOpacityEffect(tile);
        faded->setOpacity(0.72);
        tile->setGraphicsEffect(faded);
    }
    connect(tile, &QPushButton::clicked, this,
            [this, name] { runDetached(onMenuItemAdd(name), kTag); });
    return tile;
}

// Picks one view in a fixed order: loading, search, the message for an empty filter, then
// browsing. The lists are built afresh each time, so tiles need no updating of their own. The
// total bar is refreshed afterwards in every case.
void MenuPage::renderMenuArea() {
    if (m_isLoading) {
        m_menuStack->setCurrentIndex(0);
    } else if (m_isSearching) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        const QList<Map> hits = searchResults();
        if (hits.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("No matching items found."), content);
            none->setObjectName(QStringLiteral("noSearchResults"));
            none->setAlignment(Qt::AlignCenter);
            none->setStyleSheet(OrderingStyle::hintTextCss());
            layout->addWidget(none);
        }
        for (const Map& hit : hits) {
            // The tile of the first item of its category with the same name.
            Map shown = hit;
            for (const auto& group : m_menuData) {
                if (group.first != hit.value(kCategory).toString()) {
                    continue;
                }
                for (const Map& item : group.second) {
                    if (MenuItemVariants::displayName(item) == MenuItemVariants::displayName(hit)) {
                        shown = item;
                        break;
                    }
                }
                break;
            }
            layout->addWidget(buildTile(shown, content));
        }
        layout->addStretch(1);
        replaceScrollContent(m_searchScroll, content, true);
        m_menuStack->setCurrentWidget(m_searchScroll);
    } else {
        const QStringList visible = visibleCategories();
        if (visible.isEmpty()) {
            m_menuMessage->setText(QStringLiteral("No categories selected."));
            m_menuStack->setCurrentWidget(m_menuMessage);
        } else {
            // The visible list can shrink below the selected index through the filter or a reload.
            // The correction is posted, because selectCategory() calls render() and would start a
            // second redraw inside this one. The test is repeated when it runs, as the index or
            // the list may have changed by then.
            if (m_selectedCategoryIndex >= visible.size()) {
                QTimer::singleShot(0, this, [this] {
                    if (m_selectedCategoryIndex >= visibleCategories().size()) {
                        selectCategory(0);
                    }
                });
            }
            // Keeps this pass within range until the posted correction runs. With index 4 and two
            // visible categories, the second one is drawn now and the first one is selected on the
            // next pass.
            const int index =
                std::clamp(m_selectedCategoryIndex, 0, static_cast<int>(visible.size()) - 1);
            auto* sidebar = new QWidget;
            sidebar->setObjectName(QStringLiteral("sidebarContent"));
            auto* sideLayout = new QVBoxLayout(sidebar);
            sideLayout->setContentsMargins(0, 0, 0, 0);
            sideLayout->setSpacing(0);
            for (int i = 0; i < visible.size(); ++i) {
                auto* entry = new QPushButton(sidebar);
                entry->setObjectName(QStringLiteral("categoryEntry:") + visible[i]);
                entry->setCursor(Qt::PointingHandCursor);
                entry->setMinimumHeight(56);
                const bool selected = i == index;
                entry->setStyleSheet(
                    QStringLiteral("QPushButton { background: %1; border: none;"
                                   " border-bottom: 1px solid #F0F0F0; }")
                        .arg(selected ? OrderingStyle::darkAccent() : QStringLiteral("white")));
                auto* entryLayout = new QVBoxLayout(entry);
                entryLayout->setContentsMargins(6, 6, 6, 6);
                auto* text =
                    textLabel(QString(),
                              QStringLiteral("font-size: 13px; font-weight: 600;"
                                             " color: %1;")
                                  .arg(selected ? QStringLiteral("white") : OrderingStyle::text()),
                              entry);
                text->setAlignment(Qt::AlignCenter);
                text->setWordWrap(true);
                // Up to four lines, cut with an ellipsis.
                const QFontMetrics metrics(text->font());
                // The text is cut by its length on a single line, 472 pixels, and word wrap then
                // spreads it over the lines. The height limit below covers what uneven wrapping
                // adds.
                text->setText(metrics.elidedText(visible[i], Qt::ElideRight, 118 * 4));
                text->setMaximumHeight(metrics.lineSpacing() * 4 + 4);
                entryLayout->addWidget(text);
                connect(entry, &QPushButton::clicked, this, [this, i] { selectCategory(i); });
                sideLayout->addWidget(entry);
            }
            sideLayout->addStretch(1);
            replaceScrollContent(m_sidebarScroll, sidebar, true);

            auto* items = new QWidget;
            items->setObjectName(QStringLiteral("itemsContent"));
            auto* grid = new QGridLayout(items);
            grid->setContentsMargins(12, 12, 12, 12);
            grid->setSpacing(10);
            QList<Map> categoryItems;
            for (const auto& group : m_menuData) {
                if (group.first == visible[index]) {
                    categoryItems = group.second;
                }
            }
            if (categoryItems.isEmpty()) {
                auto* none = new QLabel(QStringLiteral("No items in this category."), items);
                none->setAlignment(Qt::AlignCenter);
                none->setStyleSheet(OrderingStyle::hintTextCss());
                grid->addWidget(none, 0, 0);
            }
            const int columns = itemColumns();
            // Remembered so that resizeEvent() can tell whether a new width really changes the
            // layout.
            m_shownColumns = columns;
            for (int i = 0; i < categoryItems.size(); ++i) {
                // Fills the grid row by row: with three columns, the item at position 4 goes to
                // row 1, column 1.
                grid->addWidget(buildTile(categoryItems[i], items), i / columns, i % columns);
            }
            // Gives spare height to an empty row below the tiles, so that they stay at the top.
            // Seven items in three columns fill rows 0 to 2, and row 4 stretches. An empty
            // category has its message in row 0 and stretches row 1.
            grid->setRowStretch(
                static_cast<int>((categoryItems.size() + columns - 1) / columns) + 1, 1);
            // The offset is kept only when the same category is drawn again; another category
            // starts at the top. The name must be updated after this comparison, not before it.
            replaceScrollContent(m_itemsScroll, items, visible[index] == m_shownCategory);
            m_shownCategory = visible[index];
            m_menuStack->setCurrentWidget(m_browse);
        }
    }
    m_totalBar->setVisible(m_args.selectionMode && totalItems() > 0);
    // Three items costing 250 together read 3 items | ₹250.00. The text is set even while the bar
    // is hidden.
    m_totalLabel->setText(QStringLiteral("%1 items | ₹%2")
                              .arg(totalItems())
                              .arg(QString::number(totalPrice(), 'f', 2)));
}

// Passes the current state to the cart, which is embedded beside the menu. Selection mode has no
// cart, and with neither picks nor past items the placeholder is shown.
void MenuPage::renderCart() {
    m_cartHolder->setVisible(!m_args.selectionMode);
    if (m_args.selectionMode) {
        return;
    }
    const QList<OrderLine> lines = selectedItems();
    if (lines.isEmpty() && m_pastItems.isEmpty()) {
        m_cartStack->setCurrentIndex(0);
        return;
    }
    CartPage::Arguments arguments;
    arguments.tableName = m_tableName->text();
    arguments.canEditName = true;
    arguments.tableNameController = m_tableName;
    arguments.lastNonEmptyName = m_lastNonEmptyName;
    arguments.cartItems = lines;
    arguments.pastItems = m_pastItems;
    arguments.waitingItems = m_args.waitingItems;
    arguments.waitingError = m_args.waitingError;
    arguments.orderDocId = m_args.orderDocId;
    arguments.showBilling = m_args.billFromCart && StaffOrderEditPermission::isAdmin();
    arguments.namesInUse = m_args.namesInUse;
    arguments.onConfirm = m_args.onConfirm;
    arguments.embedded = true;
    // The callbacks hold a guarded pointer, so one that arrives after the page has been destroyed
    // does nothing.
    QPointer<MenuPage> self = this;
    // The cart reports its edits here, and syncFromCart() redraws the page, which calls
    // setInputs() on the cart while its callback is still running. Changes to either side have to
    // allow for this nested call.
    arguments.onCartUpdated = [self](QList<OrderLine> updated) {
        if (self) {
            self->syncFromCart(updated);
        }
    };
    arguments.onNameEditing = [self](bool editing) {
        if (!self) {
            return;
        }
        // While this flag is set, text changes do not update the last valid name. It is updated
        // once at the end of the edit, and only if the text is not blank.
        self->m_cartEditingName = editing;
        const QString typed = self->m_tableName->text().trimmed();
        if (!editing && !typed.isEmpty()) {
            self->m_lastNonEmptyName = typed;
        }
    };
    arguments.closeAfterOrder = [self] {
        if (self) {
            self->close();
        }
    };
    // The cart is created when first needed and then updated in place. Replacing it on each redraw
    // would discard its widgets, possibly in the middle of an edit that led to the redraw.
    if (!m_cart) {
        m_cart = new CartPage(std::move(arguments), m_cartStack);
        m_cartStack->addWidget(m_cart);
    } else {
        m_cart->setInputs(std::move(arguments));
    }
    m_cartStack->setCurrentWidget(m_cart);
}

} // namespace velmora
