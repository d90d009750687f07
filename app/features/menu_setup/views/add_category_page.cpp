/*
 * Builds the category screen and connects it to its controller. The constructor lays out the name
 * field, the add button and the list area, then subscribes to the controller's category list, and
 * showCategories redraws all cards on each change. Adding and deleting run as detached coroutines
 * that call the controller and show a message; they do not touch the cards themselves. Because the
 * page can be closed while a coroutine is suspended, each one holds a QPointer to the page and
 * checks it after waiting, before using the page again.
 */
#include "app/features/menu_setup/views/add_category_page.h"

#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/features/menu_setup/views/add_menu_item_page.h"
#include "app/features/menu_setup/views/menu_seeder_page.h"
#include "app/features/menu_setup/widgets/setup_page_layout.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/layout_items.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kLogTag = QStringLiteral("AddCategoryPage");

} // namespace

void AddCategoryPage::open() {
    // The navigator is handed a function that creates the page, not a finished page.
    ui::Navigator::root().push(
        {QStringLiteral("menu_categories"), [] { return new AddCategoryPage(); }});
}

AddCategoryPage::AddCategoryPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(kLogTag) {
    // Created without a parent. The widgets below become children of this one when they are added
    // to its layout, and the whole body is passed on to the page layout through the options.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(SetupPageStyle::label(QStringLiteral("Category Name")));
    bodyLayout->addSpacing(8);
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("categoryNameField"));
    SetupPageStyle::inputDecoration(
        m_nameField, QStringLiteral("e.g. Starters, Main Course, Drinks"), SetupIcon::category);
    bodyLayout->addWidget(m_nameField);
    m_nameError = SetupPageStyle::errorLine();
    m_nameError->setObjectName(QStringLiteral("categoryNameError"));
    bodyLayout->addWidget(m_nameError);
    bodyLayout->addSpacing(14);
    // A click handler cannot await, so the coroutine is handed to runDetached together with the
    // log tag and a description of the action. The Return key below starts the same task.
    m_addButton =
        SetupPageStyle::primaryButton(SetupIcon::plus, QStringLiteral("Add Category"), [this] {
            runDetached(addCategory(), kLogTag, QStringLiteral("Adding a category"));
        });
    m_addButton->setObjectName(QStringLiteral("addCategoryButton"));
    bodyLayout->addWidget(m_addButton);
    m_savingSpinner = SetupPageStyle::spinner(32);
    // Hidden until a save begins; setSaving then shows it in place of the button.
    m_savingSpinner->setVisible(false);
    bodyLayout->addWidget(m_savingSpinner, 0, Qt::AlignHCenter);
    connect(m_nameField, &QLineEdit::returnPressed, this,
            [this] { runDetached(addCategory(), kLogTag, QStringLiteral("Adding a category")); });
    bodyLayout->addWidget(SetupPageStyle::sectionDivider(QStringLiteral("your categories")));

    const auto list = SetupPageStyle::listArea(SetupIcon::category,
                                               QStringLiteral("Add your first category above"), 16);
    list.scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_listStack = list.stack;
    m_emptyState = list.emptyState;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_listBox = list.listBox;
    m_listLayout = list.listLayout;
    // The stretch of 1 gives the list area the height left over by the widgets above it.
    bodyLayout->addWidget(m_listStack, 1);

    SetupPageLayout::Options options;
    options.title = QStringLiteral("Menu Categories");
    options.panelTitle = QStringLiteral("Menu\nCategories");
    options.panelSubtitle =
        QStringLiteral("Group your dishes into categories\nlike Starters, Mains, and Beverages.");
    options.illustration =
        SetupPageStyle::panelIllustration(SetupIcon::menuBook, SetupIcon::category);
    options.heading = QStringLiteral("Menu Categories");
    options.subheading = QStringLiteral("Create categories to organize your menu items");
    options.actions = {
        SetupPageLayout::appBarAction(
            setupIcon(SetupIcon::cloudUpload, Qt::white), QStringLiteral("Import"),
            [this] { runDetached(openImport(), kLogTag, QStringLiteral("Opening the import")); }),
        SetupPageLayout::appBarAction(setupIcon(SetupIcon::menu, Qt::white),
                                      QStringLiteral("Items"), [this] { openItems(); }),
    };
    options.body = body;
    m_layout = new SetupPageLayout(options);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_layout);

    // Listening starts before the watch, so a change reported during the watchCategories call
    // itself still reaches showCategories. The subscription member is declared after the
    // controller and is therefore destroyed before it.
    m_categoriesShown = m_controller.categoriesChanged().listen([this] { showCategories(); });
    m_controller.watchCategories();
}

AddCategoryPage::~AddCategoryPage() = default;

// The button and the spinner are never both shown. Each path that turns saving on must turn it off
// again while the page exists, or the button stays hidden.
void AddCategoryPage::setSaving(bool saving) {
    m_saving = saving;
    m_addButton->setVisible(!saving);
    m_savingSpinner->setVisible(saving);
}

// Rebuilds the list from scratch: the old cards go first, in the empty case too, and one new card
// is made per category in the controller's order.
void AddCategoryPage::showCategories() {
    const QList<docstore::DocumentSnapshot>& categories = m_controller.categories();
    ui::deleteLayoutItems(m_listLayout, 1);
    if (categories.isEmpty()) {
        m_listStack->setCurrentWidget(m_emptyState);
        return;
    }
    for (const auto& category : categories) {
        // The id and name are copied into locals so that the delete handler can capture them by
        // value. A click comes long after this loop, when the snapshot may have been replaced.
        const QString id = category.id();
        const QString name = menuValueText(category.get(QStringLiteral("name")));
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(14, 12, 10, 12);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(SetupPageStyle::leadingIcon(SetupIcon::folder));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(name);
        title->setObjectName(QStringLiteral("categoryTitle"));
        title->setStyleSheet(MyFont::semiBold(SetupPageStyle::ink, 15).styleSheet());
        auto* subtitle = new QLabel(QStringLiteral("Tap Items in app bar to add menu items"));
        subtitle->setStyleSheet(MyFont::regular(12, SetupPageStyle::grey500).styleSheet());
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto* remove = new QToolButton;
        // The id in the object name tells the delete buttons of different rows apart.
        remove->setObjectName(QStringLiteral("deleteCategory_") + id);
        remove->setToolTip(QStringLiteral("Delete category"));
        remove->setIcon(setupIcon(SetupIcon::bin, SetupPageStyle::red, 20));
        remove->setIconSize(QSize(20, 20));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this, [this, id, name] {
            runDetached(deleteCategory(id, name), kLogTag, QStringLiteral("Deleting a category"));
        });
        rowLayout->addWidget(remove);
        // count() - 1 places a card just before the layout's last item. With one item in the
        // layout the first card goes to index 0 and the second to index 1, so the order is kept.
        m_listLayout->insertWidget(m_listLayout->count() - 1, SetupPageStyle::listCard(row));
    }
    m_listStack->setCurrentIndex(2);
}

// The name is read and trimmed before the first suspension, so what is typed during the save does
// not change what is stored or shown in the message.
QCoro::Task<void> AddCategoryPage::addCategory() {
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        SetupPageStyle::setFieldError(m_nameField, m_nameError,
                                      QStringLiteral("Enter a category name"));
        co_return;
    }
    // Removes an error left by an earlier attempt with an empty name.
    SetupPageStyle::setFieldError(m_nameField, m_nameError, {});
    setSaving(true);
    // The pointer lives in the coroutine, not in the page, and turns null when the page is
    // destroyed, so it can still be tested after the wait.
    QPointer<AddCategoryPage> self(this);
    try {
        co_await m_controller.addCategory(name);
    } catch (...) {
        // On failure the button comes back, if the page still exists, and the typed name stays in
        // the field for another try. The exception is thrown on so that it reaches whoever runs
        // the task.
        if (self) {
            self->setSaving(false);
        }
        throw;
    }
    // Nothing below suspends again, so this one check covers the remaining uses of the page.
    if (!self) {
        co_return;
    }
    m_nameField->clear();
    ui::MessageBar::showText(QStringLiteral("Category \"%1\" added").arg(name));
    setSaving(false);
}

// Both texts are taken by value: a coroutine keeps its own copies of such parameters, which stay
// valid while the dialog is open and during the delete.
QCoro::Task<void> AddCategoryPage::deleteCategory(QString categoryId, QString name) {
    QPointer<AddCategoryPage> self(this);
    QString message = QStringLiteral("Are you sure you want to delete '%1'?").arg(name);
    QString title = QStringLiteral("Delete Category");
    const bool confirmed =
        co_await SetupPageStyle::confirmDelete(std::move(message), std::move(title));
    // The page may have closed while the dialog was waiting, so this is checked before the
    // controller, a member of the page, is used.
    if (!confirmed || !self) {
        co_return;
    }
    co_await m_controller.deleteCategory(categoryId);
    // Only the message is shown here; the card goes when the controller reports the changed list
    // and showCategories runs.
    if (self) {
        ui::MessageBar::showText(QStringLiteral("Category \"%1\" deleted").arg(name));
    }
}

void AddCategoryPage::openItems() {
    AddMenuItemPage::open();
}

QCoro::Task<void> AddCategoryPage::openImport() {
    QPointer<AddCategoryPage> self(this);
    const auto preset = co_await MenuSeederPage::showPresetMenuPicker();
    // The picker may return no preset, in which case nothing opens; the value is read only after
    // this check. A choice made after the page has gone is dropped too.
    if (!preset || !self) {
        co_return;
    }
    MenuSeederPage::open(*preset);
}

} // namespace velmora
