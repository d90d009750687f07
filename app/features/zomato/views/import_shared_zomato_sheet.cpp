/*
 * Builds the sheet that offers a pasted screenshot for a new or an existing order, and keeps it in
 * step with its controller. Clicks and selections go to the controller, whose changed signal leads
 * back to refresh(), so the widgets hold no state of their own worth saving. The static show()
 * opens the sheet, stamps it with its route id and starts load(). A finished import removes that
 * route with a true result, which resumes show(), while a failure only puts up a message and
 * leaves the sheet open.
 */
#include "app/features/zomato/views/import_shared_zomato_sheet.h"

#include "app/features/zomato/views/add_zomato_order_sheet.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Shared by the constructor and refresh(), because setBusy() is given the text again each time the
// busy state is redrawn.
const QString kImportText = QStringLiteral("Import screenshot");

} // namespace

ImportSharedZomatoSheet::ImportSharedZomatoSheet(QString fileName, QByteArray bytes,
                                                 QWidget* parent)
    : QFrame(parent)
    , m_controller(new ImportSharedZomatoController(std::move(fileName), std::move(bytes), this)) {
    setObjectName(QStringLiteral("importSharedZomatoSheet"));
    QVBoxLayout* layout =
        zomato_sheet::frame(this, QStringLiteral("importSheetCard"), AppIcon::share,
                            QStringLiteral("Import Zomato Screenshot"),
                            QStringLiteral("Attach this image to a Zomato order"));
    QWidget* sheet = layout->parentWidget();
    layout->addWidget(zomato_sheet::imagePreview(m_controller->bytes(), 180, sheet));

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
    // The group makes the two buttons exclusive: checking one unchecks the other.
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

    // A switch emits toggled from both buttons, once with false and once with true. Acting only on
    // true gives the controller one call for each switch.
    connect(m_newChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_controller->setCreateNew(true);
        }
    });
    connect(m_existingChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_controller->setCreateNew(false);
        }
    });
    // activated fires for a choice by the user, not for the setCurrentIndex() in refresh(), so
    // redrawing never comes back here as a selection. The index is valid for pending() because
    // refresh() adds the rows in that order.
    connect(m_orders, &QComboBox::activated, this, [this](int index) {
        m_controller->select(m_controller->pending().value(index).docId);
    });
    connect(m_import, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->submit(), QStringLiteral("ImportSharedZomatoSheet"));
    });
    connect(m_controller, &ImportSharedZomatoController::changed, this, [this] { refresh(); });
    // The routeId property is set by show() after construction, so it is read here at the time of
    // the signal and not captured earlier. The true becomes the result that show() is waiting for.
    connect(m_controller, &ImportSharedZomatoController::imported, this,
            [this](const QString& message) {
                zomato_sheet::showSuccess(message);
                ui::Navigator::root().removeRoute(property("routeId").toULongLong(), true);
            });
    connect(m_controller, &ImportSharedZomatoController::failed, this,
            [this](const QString& reason) { showFailure(reason); });
    connect(m_controller, &ImportSharedZomatoController::notice, this,
            [](const QString& message) { ui::MessageBar::showText(message); });
    // Draws the controller's starting state, as no changed signal has arrived yet.
    refresh();
}

void ImportSharedZomatoSheet::refresh() {
    const ImportSharedZomatoController& c = *m_controller;
    const bool loading = c.loading();
    const bool submitting = c.submitting();
    const bool createNew = c.createNew();
    const QList<ZomatoOrderRef>& pending = c.pending();
    if (m_orders->count() != pending.size()) {
        m_orders->clear();
        for (const ZomatoOrderRef& ref : pending) {
            m_orders->addItem(ref.name);
        }
    }
    m_loadingSpinner->setVisible(loading);
    m_choices->setVisible(!loading);
    // Both calls are needed: an exclusive group ignores unchecking its checked button. Going from
    // new to existing, setChecked(false) here does nothing, and the setChecked(true) below makes
    // the switch.
    m_newChoice->setChecked(createNew);
    m_existingChoice->setChecked(!createNew);
    m_existingChoice->setVisible(!pending.isEmpty());
    // With two pending orders and "existing" chosen the combo box shows; with "create new", or
    // with no pending orders, both it and its label are hidden.
    const bool showOrders = !createNew && !pending.isEmpty();
    m_ordersLabel->setVisible(showOrders);
    m_orders->setVisible(showOrders);
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending[i].docId == c.selected()) {
            m_orders->setCurrentIndex(static_cast<int>(i));
        }
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_newChoice, m_existingChoice, m_orders}) {
        control->setEnabled(!submitting);
    }
    zomato_sheet::setBusy(m_import, submitting, kImportText);
    // Runs after setBusy() so that it has the last word on the enabled state: the button must also
    // stay disabled while the orders are loading, which setBusy() is not told about.
    m_import->setEnabled(!loading && !submitting);
}

// The test looks at the rewritten text, not at the raw reason. "ImageKit is not configured..."
// therefore gets the Settings action, while a message without that exact word is shown plain.
void ImportSharedZomatoSheet::showFailure(const QString& reason) {
    const QString text = zomato_sheet::uploadErrorText(reason);
    if (text.contains(QLatin1String("ImageKit"))) {
        zomato_sheet::showWithSettingsAction(text, QStringLiteral("Settings"));
    } else {
        ui::MessageBar::showText(text);
    }
}

QCoro::Task<bool> ImportSharedZomatoSheet::show(QString fileName, QByteArray bytes) {
    // Captures by value, so the callback holds its own file name and bytes whenever the bottom
    // sheet calls it.
    const std::function<void(ui::BottomSheet*)> fill = [fileName,
                                                        bytes](ui::BottomSheet* bottomSheet) {
        auto* sheet = new ImportSharedZomatoSheet(fileName, bytes);
        // Has to be set before load() starts, since the imported handler uses it to find the route
        // to remove.
        sheet->setProperty("routeId", QVariant::fromValue(ui::Navigator::root().currentRouteId()));
        bottomSheet->setContent(sheet);
        runDetached(sheet->load(), QStringLiteral("ImportSharedZomatoSheet"));
    };
    QCoro::Task<QVariant> shown = ui::showBottomSheet(
        fill, zomato_sheet::sheetOptions(QStringLiteral("import_shared_zomato_sheet")));
    const QVariant result = co_await std::move(shown);
    // A sheet closed without a result gives an invalid QVariant, which toBool() turns into false,
    // so a dismissed import leaves the other sheets alone.
    if (result.toBool()) {
        // The order exists now: an add sheet left open under the import has nothing more to do.
        auto& navigator = ui::Navigator::root();
        for (const ui::RouteId id : navigator.routeIds()) {
            // The cast gives null for routes that are not bottom sheets, and the route name then
            // picks out the add sheet among the rest.
            auto* other = qobject_cast<ui::BottomSheet*>(navigator.widgetOf(id));
            if (other && other->options().name == AddZomatoOrderSheet::kRouteName) {
                navigator.removeRoute(id);
            }
        }
    }
    co_return result.toBool();
}

} // namespace velmora
