/*
 * Runs the billing steps as routes on the root navigator. runBillingFlow() covers the screen with
 * a loading card while the order is prepared, then opens the billing dialog with the prepared data
 * and returns what was confirmed there. Around it are the return to the dashboard, receipt
 * delivery in detached tasks, a progress indicator that exists at most once, and a dialog for
 * choosing the delivery. Dialog outcomes come back through a shared optional or the route's own
 * value, and an empty result means that nothing was chosen or billed.
 */
#include "app/features/transactions/views/table_billing_sheet.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/shell_pages.h"
#include "app/core/utils/order_name_utils.h"
#include "app/core/widgets/app_messenger.h"
#include "app/features/settings/repositories/bill_customer_contacts_repository.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/transactions/services/food_bill_pdf_service.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "app/records/zomato_order_utils.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("TableBillingSheet");

// Arguments are taken by value because the task runs detached and outlives its caller. A missing
// repository is skipped and a failure is only logged, so the receipt goes out regardless.
[[nodiscard]] QCoro::Task<void> saveCustomerContactSafely(QString mobile, QString name) {
    try {
        if (auto* contacts = ui::Registry::tryFind<BillCustomerContactsRepository>()) {
            auto save = contacts->upsertContact(mobile, name);
            co_await std::move(save);
        }
    } catch (...) {
        debugLog(kTag, QStringLiteral("Saving the customer failed: ") + currentErrorMessage());
    }
}

// The progress indicator's own route, so that hide() closes it and nothing else.
ui::RouteId& progressRoute() {
    // Zero stands for no indicator. The static is shared by show(), hide() and isOpen(), so there
    // is one for the whole process.
    static ui::RouteId id = 0;
    return id;
}

QWidget* loadingCard(const QString& message) {
    auto* content = new QWidget();
    auto* h = new QHBoxLayout(content);
    auto* bar = new QProgressBar(content);
    // An empty range makes the bar show endless motion instead of a percentage.
    bar->setRange(0, 0);
    bar->setFixedWidth(60);
    h->addWidget(bar);
    auto* text = new QLabel(message, content);
    MyFont::semiBold(AppColors::navy, 14).applyTo(text);
    h->addWidget(text);
    return ui::makeDialogCard(content, 260);
}

} // namespace

// Gives nothing when the screen is gone, there are no lines to bill, the preparation refuses, or
// the dialog closes without a result.
QCoro::Task<std::optional<BillingFlowResult>>
TableBillingSheet::runBillingFlow(QWidget* screen, QList<OrderLine> lines, SubmitCallback onSubmit,
                                  QString tableName, std::optional<QString> addedByUserName,
                                  bool hidePaidOption, BillingFlowOptions options) {
    // The screen may be destroyed while the preparation is awaited; the pointer then turns null
    // and is checked again before the dialog opens.
    QPointer<QWidget> caller(screen);
    if (!caller || lines.isEmpty()) {
        co_return std::nullopt;
    }
    ui::Navigator& navigator = ui::Navigator::root();
    ui::RouteSpec loadingSpec;
    loadingSpec.name = QStringLiteral("billing_loading");
    loadingSpec.kind = ui::RouteKind::dialog;
    loadingSpec.barrierDismissible = false;
    loadingSpec.build = [] { return loadingCard(QString::fromUtf8("Loading order\u2026")); };
    const ui::RouteId loading = navigator.push(loadingSpec);

    // The table name is copied while the other arguments are moved, because it is needed again for
    // the dialog's inputs.
    QCoro::Task<BillingPreparation> preparing = BillingFlowController::prepare(
        std::move(lines), tableName, std::move(addedByUserName), std::move(options));
    const BillingPreparation prepared = co_await std::move(preparing);
    // Comes before the checks below, so that neither a refusal nor an early return leaves the
    // loading card up.
    navigator.removeRoute(loading);
    // Handled ahead of the caller check, so the reason is shown even if the screen has closed
    // meanwhile.
    if (prepared.refusal) {
        ui::MessageBar::showText(*prepared.refusal);
        co_return std::nullopt;
    }
    if (!caller || prepared.lines.isEmpty()) {
        co_return std::nullopt;
    }
    const SettleLines& settle = prepared.settle;

    UnifiedBillingDialog::Inputs inputs;
    inputs.tableName = tableName;
    // From here on the prepared lines count, not the ones passed in; the user name and the order
    // id are taken from the preparation as well.
    inputs.lines = prepared.lines;
    inputs.cgstPercentage = prepared.rates.cgstPercentage;
    inputs.sgstPercentage = prepared.rates.sgstPercentage;
    inputs.hidePaidOption = hidePaidOption;
    inputs.onSubmit = std::move(onSubmit);
    inputs.addedByUserName = prepared.addedByUserName;
    inputs.orderDocId = prepared.orderDocId;
    inputs.withdrawn = settle.withdrawn;
    // True for a take-away name unless it is also a Zomato order name; the decision rests on the
    // name alone.
    inputs.deleteWhenEnded =
        isTakeAwayOrderName(tableName) && !ZomatoOrderUtils::isZomatoOrderName(tableName);
    inputs.addedByOtherDevices = settle.addedElsewhere;
    inputs.goneElsewhere = settle.goneElsewhere;

    // Shared by this coroutine, the builder and the close callback, so it stays valid whichever of
    // them ends last.
    auto result = std::make_shared<std::optional<BillingFlowResult>>();
    ui::RouteSpec spec;
    spec.name = QStringLiteral("unified_billing_dialog");
    spec.kind = ui::RouteKind::dialog;
    spec.barrierDismissible = true;
    spec.build = [inputs, result]() -> QWidget* {
        // Read inside the builder, when the dialog's own route is the current one, so that closing
        // removes exactly this route.
        const ui::RouteId id = ui::Navigator::root().currentRouteId();
        // The close callback needs the dialog, but has to be passed to its constructor. The holder
        // bridges that: it is null during construction and filled right after. It does not own the
        // dialog.
        auto holder = std::make_shared<UnifiedBillingDialog*>(nullptr);
        auto* dialog = new UnifiedBillingDialog(inputs, [id, result, holder] {
            // The result is copied out before the route is removed, because removal ends the wait
            // below and may take the dialog with it.
            if (*holder && (*holder)->result()) {
                *result = (*holder)->result();
            }
            ui::Navigator::root().removeRoute(id);
        });
        *holder = dialog;
        return dialog;
    };
    co_await navigator.pushForResult(spec);
    co_return *result;
}

// Selects the dashboard tab first, then uncovers it by popping the routes above the bottom one.
// Without a shell, or with the dashboard tab hidden, only the popping happens.
void TableBillingSheet::popToDashboard(QWidget* screen) {
    Q_UNUSED(screen);
    if (auto* shell = ui::Registry::tryFind<ShellController>()) {
        const QList<ShellTab> tabs = shell->visibleTabs();
        // The position among the visible tabs is what counts, not the enum value: a dashboard that
        // is second in the list gives 1.
        const qsizetype index = tabs.indexOf(ShellTab::dashboard);
        if (index >= 0) {
            shell->changeTab(static_cast<int>(index));
        }
    }
    ui::Navigator& navigator = ui::Navigator::root();
    const QList<ui::RouteId> routes = navigator.routeIds();
    if (!routes.isEmpty()) {
        const ui::RouteId first = routes.first();
        // The predicate matches the bottom route, so that one stays.
        navigator.popUntil([first](ui::RouteId id, const QString&) { return id == first; });
    }
}

// Returns at once; saving the contact and delivering the receipt run on as separate tasks, and
// neither waits for the other. The withoutPrint action also goes on to deliverReceiptByAction()
// after its notice.
void TableBillingSheet::deliverReceiptInBackground(BillingFlowResult result) {
    if (result.receiptAction == BillReceiptAction::withoutPrint) {
        // Nothing is printed or sent: the bill's number says that it was stored.
        const QString id = result.pdfData.billId.value_or(QString()).trimmed();
        FoodBillPdfService::notify()(QStringLiteral("Bill"),
                                     id.isEmpty()
                                         ? QStringLiteral("Bill saved.")
                                         : QStringLiteral("Bill ") + id + QStringLiteral(" saved."),
                                     AppMessenger::kDefaultDurationMs);
    }
    if (isWhatsAppAction(result.receiptAction) && result.whatsappPhone) {
        runDetached(saveCustomerContactSafely(result.customerMobile, result.customerName), kTag);
    }
    runDetached(FoodBillPdfService::deliverReceiptByAction(result.pdfData, result.receiptAction,
                                                           result.whatsappPhone),
                kTag);
}

// A call while the indicator is open does nothing, so the first message and subtitle stay.
void BillingProgressDialog::show(const QString& message, const QString& subtitle) {
    ui::Navigator& navigator = ui::Navigator::root();
    // The navigator is asked as well, because a remembered id may belong to a route that was
    // closed by other means; such an id must not block a new indicator.
    if (progressRoute() != 0 && navigator.contains(progressRoute())) {
        return;
    }
    ui::RouteSpec spec;
    spec.name = QStringLiteral("billing_progress");
    spec.kind = ui::RouteKind::dialog;
    spec.barrierDismissible = false;
    spec.build = [message, subtitle] {
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("billingProgress"));
        auto* v = new QVBoxLayout(content);
        auto* text = new QLabel(message, content);
        text->setAlignment(Qt::AlignCenter);
        MyFont::semiBold(AppColors::navy, 15).applyTo(text);
        auto* sub = new QLabel(subtitle, content);
        sub->setAlignment(Qt::AlignCenter);
        MyFont::regular(12, QColor(0x80, 0x80, 0x80)).applyTo(sub);
        auto* bar = new QProgressBar(content);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        v->addWidget(text);
        v->addWidget(sub);
        v->addWidget(bar);
        return ui::makeDialogCard(content, 300);
    };
    // Kept for hide(), which finds the route through this id alone.
    progressRoute() = navigator.push(spec);
}

void BillingProgressDialog::hide() {
    const ui::RouteId id = progressRoute();
    // Cleared before the removal, so isOpen() is already false while the route goes away. Calling
    // hide() with nothing open has no effect.
    progressRoute() = 0;
    if (id != 0) {
        ui::Navigator::root().removeRoute(id);
    }
}

bool BillingProgressDialog::isOpen() {
    return progressRoute() != 0 && ui::Navigator::root().contains(progressRoute());
}

namespace {

// A button whose look is its layout: it takes the size its rows need at the width it gets.
class LayoutButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // A push button measures its own text and icon, which are both unset here, so the sizes come
    // from the layout. Without a layout the size is invalid, meaning no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // Lets the row grow when a narrow width wraps the explanation onto more lines; -1 means that
    // height does not depend on width.
    int heightForWidth(int width) const override {
        return layout() ? layout()->totalHeightForWidth(width) : -1;
    }
};

// One choice of the receipt-options dialog: the symbol, the bold label, a one-line explanation
// and a chevron, the whole row one button.
QPushButton* receiptModeButton(const QString& label, const QString& explanation, AppIcon icon,
                               QWidget* parent) {
    auto* button = new LayoutButton(parent);
    button->setObjectName(QStringLiteral("option_") + label);
    button->setCursor(Qt::PointingHandCursor);
    // The label is drawn by a child widget, so the button itself has no text that assistive tools
    // could read.
    button->setAccessibleName(label);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid #E2E6EC; "
                       "border-radius: 10px; text-align: left; }"
                       "QPushButton:hover { background: #F5F7FA; }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(12);
    auto* symbol = new QLabel(button);
    symbol->setPixmap(AppStyle::iconPixmap(icon, AppColors::accent, 22));
    // Mouse events pass through the child labels to the button, so the whole row reacts to a
    // click.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new QLabel(label, button);
    title->setTextFormat(Qt::PlainText);
    MyFont::bold(AppColors::navy, 14).applyTo(title);
    auto* line = new QLabel(explanation, button);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // The explanation's natural width is ignored, so a long text wraps instead of widening the
    // dialog.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    MyFont::regular(12, AppColors::muted).applyTo(line);
    for (QLabel* text : {title, line}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(button);
    chevron->setPixmap(AppStyle::iconPixmap(AppIcon::chevronRight, AppColors::muted, 20));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    // Replaces the fixed height policy of a push button, which would not suit a row whose height
    // follows its width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    button->setSizePolicy(policy);
    return button;
}

} // namespace

// The chosen action travels back as the route's value, an enum turned into an integer. Cancel goes
// back without a value, which gives the caller nothing.
QCoro::Task<std::optional<BillReceiptAction>>
showBillReceiptOptionsDialog(QWidget* screen, std::optional<QString> billId) {
    Q_UNUSED(screen);
    // A missing id and one made of spaces both become empty, and the id line is then left out.
    const QString id = billId.value_or(QString()).trimmed();
    // The builder and the options are named before the wait: g++ 12 destroys temporaries of an
    // awaited call expression twice.
    std::function<QWidget*()> build = [id]() -> QWidget* {
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("billReceiptOptions"));
        auto* v = new QVBoxLayout(content);
        auto* title = new QLabel(QStringLiteral("Bill"), content);
        MyFont::bold(AppColors::navy, 17).applyTo(title);
        v->addWidget(title);
        if (!id.isEmpty()) {
            auto* line = new QLabel(QStringLiteral("Bill ID: ") + id, content);
            line->setObjectName(QStringLiteral("billIdLine"));
            v->addWidget(line);
        }
        v->addWidget(new QLabel(QStringLiteral("Choose how to deliver the bill:"), content));
        // Rows appear in this order, and an action can be chosen only if it is listed here;
        // withoutPrint is not.
        const std::tuple<QString, QString, AppIcon, BillReceiptAction> options[] = {
            {QStringLiteral("Send bill link"),
             QStringLiteral("WhatsApp with ImageKit PDF link to any mobile number"), AppIcon::share,
             BillReceiptAction::shareWhatsApp},
            {QStringLiteral("WhatsApp & Print"),
             QStringLiteral("Print the bill and send WhatsApp PDF link"), AppIcon::mobile,
             BillReceiptAction::printAndShareWhatsApp},
            {QStringLiteral("Print"), QStringLiteral("Print the bill directly"), AppIcon::print,
             BillReceiptAction::print},
            {QStringLiteral("Save PDF"),
             QStringLiteral("Save the bill as a PDF file to open or keep"), AppIcon::pictureAsPdf,
             BillReceiptAction::savePdf}};
        for (const auto& [label, explanation, icon, action] : options) {
            QPushButton* b = receiptModeButton(label, explanation, icon, content);
            // Copied into a plain variable because C++17 lambdas cannot capture structured
            // bindings; an integer also fits a QVariant directly.
            const int value = static_cast<int>(action);
            QObject::connect(b, &QPushButton::clicked, b,
                             [value] { ui::Navigator::root().back(QVariant(value)); });
            v->addWidget(b);
        }
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        QObject::connect(cancel, &QPushButton::clicked, cancel,
                         [] { ui::Navigator::root().back(); });
        v->addWidget(cancel);
        return ui::makeDialogCard(content, 440);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("bill_receipt_options"), true};
    QCoro::Task<QVariant> pending = ui::showDialog(std::move(build), dialogOptions);
    const QVariant chosen = co_await std::move(pending);
    // Has to come before the conversion: an invalid value converts to 0 and would pass for
    // whichever action has that number.
    if (!chosen.isValid()) {
        co_return std::nullopt;
    }
    co_return static_cast<BillReceiptAction>(chosen.toInt());
}

} // namespace velmora
