#include "app/features/zomato/views/import_shared_zomato_sheet.h"

#include "app/features/zomato/services/zomato_screenshot_import_service.h"
#include "app/features/zomato/views/add_zomato_order_sheet.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kImportText = QStringLiteral("Import screenshot");

} // namespace

ImportSharedZomatoSheet::ImportSharedZomatoSheet(QString fileName, QByteArray bytes,
                                                 QWidget* parent)
    : QFrame(parent)
    , m_fileName(std::move(fileName))
    , m_bytes(std::move(bytes)) {
    setObjectName(QStringLiteral("importSharedZomatoSheet"));
    QVBoxLayout* layout =
        zomato_sheet::frame(this, QStringLiteral("importSheetCard"), AppIcon::share,
                            QStringLiteral("Import Zomato Screenshot"),
                            QStringLiteral("Attach this image to a Zomato order"));
    QWidget* sheet = layout->parentWidget();
    layout->addWidget(zomato_sheet::imagePreview(m_bytes, 180, sheet));

    m_loadingSpinner = new ui::Spinner(sheet, AppColors::accent, 20);
    m_loadingSpinner->setObjectName(QStringLiteral("importLoading"));
    layout->addWidget(m_loadingSpinner, 0, Qt::AlignHCenter);

    m_choices = new QWidget(sheet);
    auto* choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    auto* attachTo = new QLabel(QStringLiteral("Attach to"), m_choices);
    MyFont::semiBold(AppColors::navy, 13).applyTo(attachTo);
    choices->addWidget(attachTo);
    m_newChoice = new QRadioButton(QStringLiteral("Create new ZOMATO order"), m_choices);
    m_newChoice->setObjectName(QStringLiteral("createNewChoice"));
    m_existingChoice =
        new QRadioButton(QStringLiteral("Existing order without screenshot"), m_choices);
    m_existingChoice->setObjectName(QStringLiteral("existingChoice"));
    auto* group = new QButtonGroup(m_choices);
    group->addButton(m_newChoice);
    group->addButton(m_existingChoice);
    for (QRadioButton* choice : {m_newChoice, m_existingChoice}) {
        MyFont::regular(14, AppColors::bodyText).applyTo(choice);
        choices->addWidget(choice);
    }
    m_ordersLabel = new QLabel(QStringLiteral("Zomato order"), m_choices);
    MyFont::regular(12, AppColors::muted).applyTo(m_ordersLabel);
    choices->addWidget(m_ordersLabel);
    m_orders = new QComboBox(m_choices);
    m_orders->setObjectName(QStringLiteral("orderChoice"));
    choices->addWidget(m_orders);
    layout->addWidget(m_choices);

    m_import = zomato_sheet::primaryButton(kImportText, QStringLiteral("importButton"), sheet);
    layout->addWidget(m_import);

    connect(m_newChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_createNew = true;
            refresh();
        }
    });
    connect(m_existingChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_createNew = false;
            refresh();
        }
    });
    connect(m_orders, &QComboBox::activated, this,
            [this](int index) { m_selected = m_pending.value(index).docId; });
    connect(m_import, &QPushButton::clicked, this,
            [this] { runDetached(submit(), QStringLiteral("ImportSharedZomatoSheet")); });
    refresh();
}

void ImportSharedZomatoSheet::refresh() {
    m_loadingSpinner->setVisible(m_loading);
    m_choices->setVisible(!m_loading);
    m_newChoice->setChecked(m_createNew);
    m_existingChoice->setChecked(!m_createNew);
    m_existingChoice->setVisible(!m_pending.isEmpty());
    const bool showOrders = !m_createNew && !m_pending.isEmpty();
    m_ordersLabel->setVisible(showOrders);
    m_orders->setVisible(showOrders);
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].docId == m_selected) {
            m_orders->setCurrentIndex(static_cast<int>(i));
        }
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_newChoice, m_existingChoice, m_orders}) {
        control->setEnabled(!m_submitting);
    }
    zomato_sheet::setBusy(m_import, m_submitting, kImportText);
    m_import->setEnabled(!m_loading && !m_submitting);
}

QCoro::Task<void> ImportSharedZomatoSheet::load() {
    QPointer<ImportSharedZomatoSheet> self(this);
    QList<ZomatoOrderRef> pending;
    bool ok = true;
    try {
        const ZomatoOrdersRepository orders = ZomatoOrdersRepository::registered();
        pending = co_await orders.listActiveOrdersMissingScreenshot();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!self) {
        co_return;
    }
    m_loading = false;
    if (ok) {
        m_pending = pending;
        m_createNew = pending.isEmpty();
        m_selected = pending.isEmpty() ? QString() : pending.first().docId;
        m_orders->clear();
        for (const ZomatoOrderRef& ref : pending) {
            m_orders->addItem(ref.name);
        }
    }
    refresh();
}

QCoro::Task<void> ImportSharedZomatoSheet::submit() {
    if (m_submitting || m_loading) {
        co_return;
    }
    if (!m_createNew && m_selected.isEmpty()) {
        ui::MessageBar::showText(QStringLiteral("Select a Zomato order to attach to."));
        co_return;
    }
    m_submitting = true;
    refresh();
    QPointer<ImportSharedZomatoSheet> self(this);
    const ZomatoScreenshotImportService service =
        ZomatoScreenshotImportService::withRegisteredRepository();
    const std::optional<QString> existing =
        m_createNew ? std::nullopt : std::optional<QString>(m_selected);
    try {
        QCoro::Task<ZomatoScreenshotImportResult> importing =
            service.import(m_bytes, existing, m_fileName);
        const ZomatoScreenshotImportResult result = co_await std::move(importing);
        if (!self) {
            co_return;
        }
        zomato_sheet::showSuccess(result.created
                                      ? result.orderName + QStringLiteral(" added with screenshot.")
                                      : QStringLiteral("Screenshot attached to ") +
                                            result.orderName + QStringLiteral("."));
        ui::Navigator::root().removeRoute(property("routeId").toULongLong(), true);
        co_return;
    } catch (const std::exception& error) {
        if (self) {
            const QString text = zomato_sheet::uploadErrorText(
                errorMessage(error, ExceptionPrefix::firstOccurrence));
            if (text.contains(QLatin1String("ImageKit"))) {
                zomato_sheet::showWithSettingsAction(text, QStringLiteral("Settings"));
            } else {
                ui::MessageBar::showText(text);
            }
        }
    }
    if (self) {
        m_submitting = false;
        refresh();
    }
}

QCoro::Task<bool> ImportSharedZomatoSheet::show(QString fileName, QByteArray bytes) {
    const std::function<void(ui::BottomSheet*)> fill = [fileName,
                                                        bytes](ui::BottomSheet* bottomSheet) {
        auto* sheet = new ImportSharedZomatoSheet(fileName, bytes);
        sheet->setProperty("routeId", QVariant::fromValue(ui::Navigator::root().currentRouteId()));
        bottomSheet->setContent(sheet);
        runDetached(sheet->load(), QStringLiteral("ImportSharedZomatoSheet"));
    };
    QCoro::Task<QVariant> shown = ui::showBottomSheet(
        fill, zomato_sheet::sheetOptions(QStringLiteral("import_shared_zomato_sheet")));
    const QVariant result = co_await std::move(shown);
    if (result.toBool()) {
        // The order exists now: an add sheet left open under the import has nothing more to do.
        auto& navigator = ui::Navigator::root();
        for (const ui::RouteId id : navigator.routeIds()) {
            auto* other = qobject_cast<ui::BottomSheet*>(navigator.widgetOf(id));
            if (other && other->options().name == AddZomatoOrderSheet::kRouteName) {
                navigator.removeRoute(id);
            }
        }
    }
    co_return result.toBool();
}

} // namespace velmora
