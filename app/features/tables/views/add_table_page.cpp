/*
 * Builds the table management screen and keeps it in step with its controller. The constructor
 * lays out the name field, the add button and a stacked list area, then connects the controller's
 * signals: one redraws the saving and error state, another rebuilds the rows, a third shows a
 * message. User actions go the other way, as detached coroutines that call the controller. The
 * rows are never edited in place; a changed list replaces them all.
 */
#include "app/features/tables/views/add_table_page.h"

#include "app/features/menu_setup/widgets/setup_icons.h"
#include "app/features/menu_setup/widgets/setup_page_layout.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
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

const QString kLog = QStringLiteral("AddTablePage");

} // namespace

AddTablePage::AddTablePage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("addTablePage"));
    // The controller gets its confirmation question as a callback, so it can ask before a delete
    // without knowing any widget. Being a child of the page, it is destroyed with it.
    m_controller = new AddTableController(
        [](QString message, QString title) {
            return SetupPageStyle::confirmDelete(std::move(message), std::move(title));
        },
        this);
    // Created without a parent; it reaches the page through options.body further down.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(SetupPageStyle::label(QStringLiteral("Table Name")));
    m_nameField = new QLineEdit(body);
    m_nameField->setObjectName(QStringLiteral("tableNameField"));
    SetupPageStyle::inputDecoration(m_nameField, QStringLiteral("e.g. Table 1, VIP Room"),
                                    SetupIcon::restaurant);
    // Enter in the field and a click on the button start the same coroutine, so both follow the
    // same path for blank names, errors and clearing.
    connect(m_nameField, &QLineEdit::returnPressed, this,
            [this] { runDetached(addTable(), kLog, QStringLiteral("Adding the table")); });
    column->addWidget(m_nameField);
    m_nameError = SetupPageStyle::errorLine();
    column->addWidget(m_nameError);
    m_addButton =
        SetupPageStyle::primaryButton(SetupIcon::plus, QStringLiteral("Add Table"), [this] {
            runDetached(addTable(), kLog, QStringLiteral("Adding the table"));
        });
    m_addButton->setObjectName(QStringLiteral("addTableButton"));
    column->addWidget(m_addButton);
    m_spinner = SetupPageStyle::spinner();
    m_spinner->hide();
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addWidget(SetupPageStyle::sectionDivider(QStringLiteral("your tables")));
    const SetupPageStyle::ListArea area = SetupPageStyle::listArea(
        SetupIcon::restaurant, QStringLiteral("Add your first table above"), 24,
        QStringLiteral("No tables found"));
    m_listStack = area.stack;
    m_listLayout = area.listLayout;
    column->addWidget(m_listStack, 1);

    SetupPageLayout::Options options;
    options.title = QStringLiteral("Manage Tables");
    options.panelTitle = QStringLiteral("Table\nManagement");
    options.panelSubtitle =
        QStringLiteral("Add and organize dining tables\nfor your restaurant floor plan.");
    options.illustration =
        SetupPageStyle::panelIllustration(SetupIcon::restaurant, SetupIcon::menu);
    options.heading = QStringLiteral("Manage Tables");
    options.subheading = QStringLiteral("Add new tables and manage your floor layout");
    options.body = body;
    m_layout = new SetupPageLayout(options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layout);

    // Page 0 stays up until the first call of showTables(), which moves on to page 1 for an empty
    // list or page 2 for a filled one.
    m_listStack->setCurrentIndex(0);
    connect(m_controller, &AddTableController::changed, this, [this] { showState(); });
    connect(m_controller, &AddTableController::tablesChanged, this, [this] { showTables(); });
    connect(m_controller, &AddTableController::notice, this,
            [](const QString& message) { ui::MessageBar::showText(message); });
    // A controller that already has its tables may have nothing more to announce, so the rows are
    // drawn here instead of waiting for tablesChanged.
    if (m_controller->loaded()) {
        showTables();
    }
}

AddTablePage::~AddTablePage() = default;

void AddTablePage::open() {
    ui::Navigator::root().push({QStringLiteral("add_table"), [] { return new AddTablePage; }});
}

// The button and the spinner swap places while a save runs, which also keeps a second click from
// starting another add.
void AddTablePage::showState() {
    const bool saving = m_controller->saving();
    m_addButton->setVisible(!saving);
    m_spinner->setVisible(saving);
    SetupPageStyle::setFieldError(m_nameField, m_nameError, m_controller->nameError());
}

void AddTablePage::showTables() {
    // The loop stops at one item, so the last item of the layout survives and the new rows go in
    // before it, from index 0 on. takeAt() hands over the layout item, which is deleted here,
    // while the widget is a separate object and goes through deleteLater() so that it isn't
    // destroyed during one of its own signals.
    while (m_listLayout->count() > 1) {
        QLayoutItem* item = m_listLayout->takeAt(0);
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_listed.clear();
    QPointer<AddTablePage> self(this);
    int row = 0;
    const bool admin = AddTableController::isAdmin();
    for (const ManagedTable& table : m_controller->tables()) {
        const QString& name = table.name;
        const bool takeAway = table.takeAway;
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        // The take-away and the dining-table symbols, in the list's tinted square.
        QLabel* kind = SetupPageStyle::leadingIcon(
            SetupIcon::restaurant, takeAway ? SetupPageStyle::ink : SetupPageStyle::accent);
        kind->setPixmap(
            AppStyle::iconPixmap(takeAway ? AppIcon::takeoutDining : AppIcon::tableRestaurant,
                                 takeAway ? SetupPageStyle::ink : SetupPageStyle::accent, 22));
        line->addWidget(kind);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(name);
        title->setObjectName(QStringLiteral("tableName"));
        // A table name is free text, so markup typed into it must show as typed.
        title->setTextFormat(Qt::PlainText);
        MyFont::semiBold(SetupPageStyle::ink, 15).applyTo(title);
        auto* subtitle =
            new QLabel(takeAway ? QStringLiteral("Take away") : QStringLiteral("Dining table"));
        subtitle->setObjectName(QStringLiteral("tableKind"));
        MyFont::regular(12, SetupPageStyle::grey600).applyTo(subtitle);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        if (admin) {
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("deleteTableButton"));
            remove->setToolTip(QStringLiteral("Delete table"));
            remove->setIcon(setupIcon(SetupIcon::bin, SetupPageStyle::red, 20));
            remove->setAutoRaise(true);
            // The handler runs long after this loop, so it holds its own copies of the id and the
            // name. The id picks the document, because names may repeat.
            const QString id = table.id;
            connect(remove, &QToolButton::clicked, this, [self, id, name] {
                if (self) {
                    runDetached(self->deleteTable(id, name), kLog,
                                QStringLiteral("Deleting the table"));
                }
            });
            line->addWidget(remove);
        }
        m_listLayout->insertWidget(row++, SetupPageStyle::listCard(content));
        m_listed.append(name);
    }
    // Page 1 is the empty state and page 2 holds the rows.
    m_listStack->setCurrentIndex(m_listed.isEmpty() ? 1 : 2);
}

// The page may be closed while the store is being written, so self is checked after the wait and
// before any member is touched. When nothing was added the text stays in the field, ready to be
// corrected.
QCoro::Task<void> AddTablePage::addTable() {
    QPointer<AddTablePage> self(this);
    QCoro::Task<bool> adding = m_controller->addTable(m_nameField->text());
    const bool added = co_await std::move(adding);
    if (added && self) {
        m_nameField->clear();
    }
}

// Both strings are taken by value: they live in the coroutine's frame and don't depend on the
// caller's variables.
QCoro::Task<void> AddTablePage::deleteTable(QString docId, QString name) {
    QCoro::Task<void> deleting = m_controller->deleteTable(std::move(docId), std::move(name));
    co_await std::move(deleting);
}

} // namespace velmora
