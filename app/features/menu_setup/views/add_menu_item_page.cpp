/*
 * Shows the menu's categories as cards that fold open to their item rows, drawn from the snapshots
 * MenuSetupController holds. A category change rebuilds the whole card list, while an item change
 * refills just the box of the card it belongs to. m_expanded remembers which cards are open across
 * rebuilds, and m_itemBoxes maps a category id to the box now on screen, so it has to be emptied
 * whenever the cards are replaced. Adding, editing and deleting run as detached coroutines that
 * never touch the rows themselves: the list is redrawn when the controller reports a change.
 */
#include "app/features/menu_setup/views/add_menu_item_page.h"

#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/features/menu_setup/widgets/add_menu_item_sheet.h"
#include "app/features/menu_setup/widgets/setup_page_layout.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/layout_items.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

using docstore::Map;
using docstore::Value;

namespace {

const QString kLogTag = QStringLiteral("AddMenuItemPage");

QString rupees(const Value& price) {
    return QStringLiteral("₹") + QString::number(std::llround(price.toDouble(0.0)));
}

} // namespace

// Tries the price forms in a fixed order and stops at the first that applies: a non-empty variants
// array, then half and full price, then the single price. An item that still carries an old price
// field beside its variants is therefore labelled by the variants alone. showItems() repeats the
// first two tests to choose the font size, so a new price form has to be added in both places.
QString menuItemPriceLabel(const Map& item) {
    const Value variants = item.value(QStringLiteral("variants"));
    if (variants.isArray() && !variants.toArray().isEmpty()) {
        QStringList parts;
        for (const auto& entry : variants.toArray()) {
            // An entry that is not a map has no label or price to read and is left out, without
            // leaving an empty place between the slashes.
            if (!entry.isMap()) {
                continue;
            }
            const QString label = menuValueText(entry[QStringLiteral("label")]).trimmed();
            const QString price = rupees(entry[QStringLiteral("price")]);
            // A blank label leaves the price on its own: the entries "Half" at 150 and "" at 280
            // give "Half ₹150 / ₹280".
            parts.append(label.isEmpty() ? price : label + QLatin1Char(' ') + price);
        }
        return parts.join(QStringLiteral(" / "));
    }
    // Either sign is enough: the half_full type, or both fields being present without that type.
    // An untyped item with halfPrice alone falls through to its single price.
    if (item.value(QStringLiteral("priceType")).toString() == QLatin1String("half_full") ||
        (item.contains(QStringLiteral("halfPrice")) &&
         item.contains(QStringLiteral("fullPrice")))) {
        return rupees(item.value(QStringLiteral("halfPrice"))) + QStringLiteral(" / ") +
               rupees(item.value(QStringLiteral("fullPrice")));
    }
    return rupees(item.value(QStringLiteral("price")));
}

void AddMenuItemPage::open() {
    // The navigator is handed a function that creates the page rather than a finished page.
    ui::Navigator::root().push(
        {QStringLiteral("menu_items"), [] { return new AddMenuItemPage(); }});
}

// Builds the fixed frame once and leaves the list empty; the cards come from rebuild() when the
// controller reports categories. The widgets have to exist before the subscriptions are made,
// because the callbacks write to m_listLayout and m_stack.
AddMenuItemPage::AddMenuItemPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(kLogTag) {
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(SetupPageStyle::sectionDivider(QStringLiteral("menu by category")));
    const auto list = SetupPageStyle::listArea(
        SetupIcon::menu, QStringLiteral("Create categories before adding items"), 88);
    m_stack = list.stack;
    m_emptyState = list.emptyState;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_listLayout = list.listLayout;
    bodyLayout->addWidget(m_stack, 1);

    auto* fab =
        new QPushButton(setupIcon(SetupIcon::plus, Qt::white, 20), QStringLiteral("Add Item"));
    fab->setObjectName(QStringLiteral("addItemButton"));
    fab->setCursor(Qt::PointingHandCursor);
    fab->setMinimumHeight(52);
    fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 16px; padding: 0 20px; %2 }")
            .arg(SetupPageStyle::accent.name(), MyFont::semiBold(Qt::white, 15).styleSheet()));
    // A click handler cannot wait for a coroutine, so the task is handed to runDetached with the
    // log tag and a description of the action.
    connect(fab, &QPushButton::clicked, this,
            [this] { runDetached(openAddItemSheet(), kLogTag, QStringLiteral("Adding an item")); });

    SetupPageLayout::Options options;
    options.title = QStringLiteral("Menu Items");
    options.panelTitle = QStringLiteral("Menu\nItems");
    options.panelSubtitle =
        QStringLiteral("Build your restaurant menu with\nitems, prices, and categories.");
    options.illustration =
        SetupPageStyle::panelIllustration(SetupIcon::restaurant, SetupIcon::money);
    options.heading = QStringLiteral("Menu Items");
    options.subheading = QStringLiteral("Browse and manage dishes by category");
    options.floatingActionButton = fab;
    options.body = body;
    m_layout = new SetupPageLayout(options);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_layout);

    // The callbacks capture this. m_subscriptions is declared after m_controller in the class, so
    // it is destroyed first and the controller is still whole when the bag goes.
    m_subscriptions += m_controller.categoriesChanged().listen([this] { showCategories(); });
    m_subscriptions += m_controller.itemsChanged().listen(
        [this](const QString& categoryId) { showItems(categoryId); });
    // Started last, so that both listeners are in place before the first categories can be
    // reported.
    m_controller.watchCategories();
}

AddMenuItemPage::~AddMenuItemPage() = default;

// Opens the first category once, on the first list that is not empty. After that m_firstExpanded
// stays set, so a user who closes that card does not see it spring open at the next category
// change.
void AddMenuItemPage::showCategories() {
    const auto& categories = m_controller.categories();
    if (!m_firstExpanded && !categories.isEmpty()) {
        m_firstExpanded = true;
        m_expanded.insert(categories.first().id());
    }
    rebuild();
}

// Records the wish in m_expanded and redraws everything; no card is changed in place. An id that
// matches no current category is remembered but opens nothing until such a category appears.
void AddMenuItemPage::setExpanded(const QString& categoryId, bool expanded) {
    if (expanded) {
        m_expanded.insert(categoryId);
    } else {
        m_expanded.remove(categoryId);
    }
    rebuild();
}

// Replaces all cards, then brings the item queries in line with the open ones, then fills their
// boxes. The order matters: showItems() needs the boxes that buildCard() registers, and the
// controller has to know the open set before its items are asked for.
void AddMenuItemPage::rebuild() {
    ui::deleteLayoutItems(m_listLayout, 1);
    // The map's pointers belong to the cards just removed; kept, they would let showItems() write
    // into boxes that are no longer in the list.
    m_itemBoxes.clear();
    const auto& categories = m_controller.categories();
    QSet<QString> open;
    for (const auto& category : categories) {
        // Inserting at count() - 1 puts the card in front of the layout's last item, which stays
        // at the end. With one item left after the clearing, the first card goes to index 0, the
        // second to 1, and so on in category order.
        m_listLayout->insertWidget(m_listLayout->count() - 1, buildCard(category));
        // Just the ids that are both expanded and still in the list are collected. With A and B
        // expanded but B deleted, the controller is asked for A alone, while m_expanded keeps B.
        if (m_expanded.contains(category.id())) {
            open.insert(category.id());
        }
    }
    // An item query is open only while its card is expanded; a rebuilt card shows its query's
    // last snapshot at once.
    m_controller.watchItemsOf(open);
    // A category whose items have not arrived yet is left as it is by this call and keeps the
    // spinner from buildCard().
    for (const QString& id : open) {
        showItems(id);
    }
    // Index 1 is the page for an empty category list and index 2 the list itself. This is the one
    // place that switches the stack, so it stays on its starting page until the first rebuild.
    m_stack->setCurrentIndex(categories.isEmpty() ? 1 : 2);
}

// Builds one card from the state at this moment: the header, and for an open category a box
// holding a spinner. A closed card gets no box, so showItems() finds none for it and does nothing.
QWidget* AddMenuItemPage::buildCard(const docstore::DocumentSnapshot& category) {
    const QString id = category.id();
    const QString name = menuValueText(category.get(QStringLiteral("name")));
    const bool expanded = m_expanded.contains(id);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QPushButton;
    header->setObjectName(QStringLiteral("categoryHeader_") + id);
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 12, 14, 12);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(SetupPageStyle::leadingIcon(SetupIcon::folder, SetupPageStyle::ink));
    auto* title = new QLabel(name);
    title->setObjectName(QStringLiteral("categoryTitle"));
    title->setStyleSheet(MyFont::semiBold(SetupPageStyle::ink, 15).styleSheet());
    headerLayout->addWidget(title, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(AppStyle::iconPixmap(expanded ? AppIcon::expandLess : AppIcon::expandMore,
                                            SetupPageStyle::grey500, 24));
    headerLayout->addWidget(chevron);
    header->setMinimumHeight(66);
    // The id is copied because the snapshot is just a reference during the build. The open state
    // is looked up at the click, so the toggle follows m_expanded and not the value the card was
    // drawn with.
    connect(header, &QPushButton::clicked, this,
            [this, id] { setExpanded(id, !m_expanded.contains(id)); });
    layout->addWidget(header);

    if (expanded) {
        auto* items = new QWidget;
        auto* itemsLayout = new QVBoxLayout(items);
        itemsLayout->setContentsMargins(14, 0, 14, 14);
        itemsLayout->setSpacing(6);
        items->setObjectName(QStringLiteral("categoryItems_") + id);
        // Stored on the box so that showItems(), which is given an id alone, can pass the
        // category's name on to the edit sheet.
        items->setProperty("categoryName", name);
        m_itemBoxes.insert(id, items);
        layout->addWidget(items);
        itemsLayout->addWidget(SetupPageStyle::spinner(20), 0, Qt::AlignHCenter);
    }
    return SetupPageStyle::listCard(content);
}

// Refills one open card from the controller's latest items; called on each item change and after a
// rebuild.
void AddMenuItemPage::showItems(const QString& categoryId) {
    QWidget* box = m_itemBoxes.value(categoryId);
    const std::optional<QList<docstore::DocumentSnapshot>> items = m_controller.items(categoryId);
    // No box means the card is closed or gone. No items means that no result has arrived yet,
    // which differs from an empty list: the first keeps the spinner, the second shows "No items in
    // this category".
    if (!box || !items) {
        return;
    }
    const QString categoryName = box->property("categoryName").toString();
    // The cast holds because buildCard() gives every registered box a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    // Clears the spinner the first time and the old rows later, so that rows are not doubled.
    ui::deleteLayoutItems(layout);
    if (items->isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No items in this category"));
        none->setStyleSheet(MyFont::regular(13, SetupPageStyle::grey500).styleSheet());
        layout->addWidget(none);
    }
    for (const auto& item : *items) {
        const QString itemId = item.id();
        const Map fields = item.data();
        const QString name = menuValueText(fields.value(QStringLiteral("name")));
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("itemRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        // The #itemRow selector keeps the background and rounded corners on the row itself; a bare
        // rule would be inherited by the labels and buttons inside it.
        row->setStyleSheet(
            QStringLiteral("QWidget#itemRow { background: %1; border-radius: 10px; }")
                .arg(SetupPageStyle::background.name()));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 8, 6, 8);
        rowLayout->setSpacing(10);
        rowLayout->addWidget(SetupPageStyle::leadingIcon(SetupIcon::restaurant));
        auto* title = new QLabel(name);
        title->setObjectName(QStringLiteral("itemName"));
        title->setWordWrap(true);
        title->setStyleSheet(MyFont::semiBold(SetupPageStyle::ink, 14).styleSheet());
        rowLayout->addWidget(title, 1);
        // True for a single price, which is drawn at size 15. The joined forms are longer and get
        // 13, leaving more room for the name. The tests mirror those in menuItemPriceLabel().
        const bool bigPrice =
            !(fields.value(QStringLiteral("variants")).isArray() &&
              !fields.value(QStringLiteral("variants")).toArray().isEmpty()) &&
            fields.value(QStringLiteral("priceType")).toString() != QLatin1String("half_full") &&
            !(fields.contains(QStringLiteral("halfPrice")) &&
              fields.contains(QStringLiteral("fullPrice")));
        auto* price = new QLabel(menuItemPriceLabel(fields));
        price->setObjectName(QStringLiteral("priceLabel"));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The price keeps its line; a long item name wraps instead.
        price->setWordWrap(false);
        price->setStyleSheet(MyFont::bold(SetupPageStyle::ink, bigPrice ? 15 : 13).styleSheet());
        rowLayout->addWidget(price);
        auto* edit = new QToolButton;
        edit->setToolTip(QStringLiteral("Edit"));
        edit->setIcon(setupIcon(SetupIcon::pencil, SetupPageStyle::ink, 18));
        edit->setAutoRaise(true);
        // Everything is captured by value, since the loop's variables are gone by the time of the
        // click. The sheet thus opens with the fields the row was drawn from.
        connect(edit, &QToolButton::clicked, this,
                [this, categoryId, categoryName, itemId, fields] {
                    runDetached(openEditItemSheet(categoryId, categoryName, itemId, fields),
                                kLogTag, QStringLiteral("Editing an item"));
                });
        auto* remove = new QToolButton;
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setIcon(setupIcon(SetupIcon::bin, SetupPageStyle::red, 18));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, categoryId, itemId, name] {
            runDetached(deleteMenuItem(categoryId, itemId, name), kLogTag,
                        QStringLiteral("Deleting an item"));
        });
        rowLayout->addWidget(edit);
        rowLayout->addWidget(remove);
        layout->addWidget(row);
    }
}

// Passing empty arguments is what sets adding apart from editing.
QCoro::Task<void> AddMenuItemPage::openAddItemSheet() {
    // The page can be destroyed while the sheet is open. The QPointer turns null then, and the
    // message is shown just when the item was saved and the page still exists.
    QPointer<AddMenuItemPage> self(this);
    AddMenuItemSheet::Arguments arguments;
    const bool saved = co_await AddMenuItemSheet::show(std::move(arguments));
    if (saved && self) {
        ui::MessageBar::showText(QStringLiteral("Menu item added"));
    }
}

// The parameters are taken by value so that the coroutine's frame owns them: the row whose button
// started it may be replaced while the sheet is open.
QCoro::Task<void> AddMenuItemPage::openEditItemSheet(QString categoryId, QString categoryName,
                                                     QString itemId, Map itemData) {
    QPointer<AddMenuItemPage> self(this);
    AddMenuItemSheet::Arguments arguments;
    arguments.categoryId = categoryId;
    arguments.categoryName = categoryName;
    arguments.itemId = itemId;
    arguments.initialData = itemData;
    const bool saved = co_await AddMenuItemSheet::show(std::move(arguments));
    if (saved && self) {
        ui::MessageBar::showText(QStringLiteral("Menu item updated"));
    }
}

// Asks first and deletes after a yes. The row disappears through the item change that follows, not
// through this method.
QCoro::Task<void> AddMenuItemPage::deleteMenuItem(QString categoryId, QString itemId,
                                                  QString name) {
    QPointer<AddMenuItemPage> self(this);
    QString message = QStringLiteral("Are you sure you want to delete '%1'?").arg(name);
    QString title = QStringLiteral("Delete Menu Item");
    const bool confirmed =
        co_await SetupPageStyle::confirmDelete(std::move(message), std::move(title));
    // m_controller is a member of the page, so the page has to be known to be alive before the
    // next line reaches for it.
    if (!confirmed || !self) {
        co_return;
    }
    co_await m_controller.deleteMenuItem(categoryId, itemId);
}

} // namespace velmora
