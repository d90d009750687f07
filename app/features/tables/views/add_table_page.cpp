#include "app/features/tables/views/add_table_page.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/activity_log/services/activity_log_service.h"
#include "app/features/menu_setup/widgets/setup_icons.h"
#include "app/features/menu_setup/widgets/setup_page_layout.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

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

docstore::CollectionReference tables() {
    return FirestorePaths::scoped(QStringLiteral("tables"));
}

} // namespace

AddTablePage::AddTablePage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("addTablePage"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(SetupPageStyle::label(QStringLiteral("Table Name")));
    m_nameField = new QLineEdit(body);
    m_nameField->setObjectName(QStringLiteral("tableNameField"));
    SetupPageStyle::inputDecoration(m_nameField, QStringLiteral("e.g. Table 1, VIP Room"),
                                    SetupIcon::restaurant);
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

    m_listStack->setCurrentIndex(0);
    // Opened again after a lost server or a listener error, so the list never stays stale.
    m_live =
        watchLiveQuery([] { return tables().orderBy(QStringLiteral("createdAt")); },
                       [this](const docstore::QuerySnapshot& snapshot) { showTables(snapshot); },
                       QStringLiteral("AddTablePage"));
}

AddTablePage::~AddTablePage() = default;

void AddTablePage::open() {
    ui::Navigator::root().push({QStringLiteral("add_table"), [] { return new AddTablePage; }});
}

bool AddTablePage::isAdmin() const {
    const auto* session = ui::Registry::isRegistered<RestaurantSession>()
                              ? &ui::Registry::find<RestaurantSession>()
                              : nullptr;
    return session && session->profile.value() && session->profile.value()->isAdmin();
}

void AddTablePage::setSaving(bool saving) {
    m_saving = saving;
    m_addButton->setVisible(!saving);
    m_spinner->setVisible(saving);
}

void AddTablePage::showTables(const docstore::QuerySnapshot& snapshot) {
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
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        const QString name = doc.data().value(QStringLiteral("name")).toString();
        const bool takeAway = name.contains(QStringLiteral("Take Away"));
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(
            SetupPageStyle::leadingIcon(takeAway ? SetupIcon::upload : SetupIcon::restaurant,
                                        takeAway ? SetupPageStyle::ink : SetupPageStyle::accent));
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(name);
        title->setObjectName(QStringLiteral("tableName"));
        title->setTextFormat(Qt::PlainText);
        MyFont::semiBold(SetupPageStyle::ink, 15).applyTo(title);
        auto* subtitle =
            new QLabel(takeAway ? QStringLiteral("Take away") : QStringLiteral("Dining table"));
        subtitle->setObjectName(QStringLiteral("tableKind"));
        MyFont::regular(12, SetupPageStyle::grey600).applyTo(subtitle);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        if (isAdmin()) {
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("deleteTableButton"));
            remove->setToolTip(QStringLiteral("Delete table"));
            remove->setIcon(setupIcon(SetupIcon::bin, SetupPageStyle::red, 20));
            remove->setAutoRaise(true);
            const QString id = doc.id();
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
    m_listStack->setCurrentIndex(m_listed.isEmpty() ? 1 : 2);
}

QCoro::Task<void> AddTablePage::addTable() {
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        SetupPageStyle::setFieldError(m_nameField, m_nameError,
                                      QStringLiteral("Enter a table name"));
        co_return;
    }
    SetupPageStyle::setFieldError(m_nameField, m_nameError, QString());
    QPointer<AddTablePage> self(this);
    setSaving(true);
    const docstore::Map table{
        {QStringLiteral("name"), docstore::Value(name)},
        {QStringLiteral("createdAt"),
         docstore::Value(docstore::Timestamp::fromDateTime(Clock::instance().now()))}};
    const docstore::CollectionReference collection = tables();
    try {
        co_await collection.add(table);
    } catch (...) {
        if (self) {
            self->setSaving(false);
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    m_nameField->clear();
    ui::MessageBar::showText(QStringLiteral("Table \"%1\" added").arg(name));
    setSaving(false);
}

QCoro::Task<void> AddTablePage::deleteTable(QString docId, QString name) {
    if (!isAdmin()) {
        co_return;
    }
    QPointer<AddTablePage> self(this);
    const QString message = QStringLiteral("Are you sure you want to delete '%1'?").arg(name);
    const QString title = QStringLiteral("Delete Table");
    QCoro::Task<bool> asking = SetupPageStyle::confirmDelete(message, title);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    ActivityLogService::instance().logDeleteTable(docId, name);
    const docstore::DocumentReference ref = tables().doc(docId);
    co_await ref.remove();
    if (self) {
        ui::MessageBar::showText(QStringLiteral("Table \"%1\" deleted").arg(name));
    }
}

} // namespace velmora
