#include "app/features/transactions/views/table_billing_sheet.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/shell_pages.h"
#include "app/core/utils/order_name_utils.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/settings/repositories/bill_customer_contacts_repository.h"
#include "app/features/settings/services/tax_settings_service.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/transactions/models/bill_settlement.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/food_bill_pdf_service.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "app/records/zomato_order_utils.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("TableBillingSheet");

QString keyOf(const OrderLine& line) {
    return line.name() + u'_' + line.categoryId();
}

// The stored order as billing reads it: by id when known, else the first order of that name.
struct FreshOrder {
    QString id;
    QList<OrderRound> rounds;
    QStringList addedByNames;
};

[[nodiscard]] QCoro::Task<std::optional<FreshOrder>> readOrder(QString tableName,
                                                               std::optional<QString> docId) {
    TablesRepository* registered = ui::Registry::tryFind<TablesRepository>();
    if (!registered) {
        throw AppError(QStringLiteral("TablesRepository is not registered."));
    }
    const TablesRepository repository = *registered;
    QString id = docId.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        const docstore::Query byName =
            repository.tables()
                .where(QStringLiteral("name"), docstore::Op::equal, tableName)
                .limit(1);
        std::optional<docstore::QuerySnapshot> found;
        try {
            found = co_await byName.get(docstore::Source::server);
        } catch (const std::exception&) {
        }
        if (!found) {
            found = co_await byName.get(docstore::Source::defaultSource);
        }
        if (found->empty()) {
            co_return std::nullopt;
        }
        id = found->docs().first().id();
    }
    const docstore::DocumentReference ref = repository.tables().doc(id);
    std::optional<docstore::DocumentSnapshot> snapshot;
    try {
        snapshot = co_await ref.get(docstore::Source::server);
    } catch (const std::exception&) {
    }
    if (!snapshot) {
        snapshot = co_await ref.get(docstore::Source::defaultSource);
    }
    if (!snapshot->exists()) {
        co_return std::nullopt;
    }
    const docstore::Map data = snapshot->data();
    co_return FreshOrder{id, decodeOrderRounds(data.value(QStringLiteral("items"))),
                         decodeAddedBy(data).names};
}

QString quantityText(const QString& name, qint64 quantity) {
    return QStringLiteral("%1 \u00D7%2").arg(name).arg(quantity);
}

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
    static ui::RouteId id = 0;
    return id;
}

QWidget* loadingCard(const QString& message) {
    auto* content = new QWidget();
    auto* h = new QHBoxLayout(content);
    auto* bar = new QProgressBar(content);
    bar->setRange(0, 0);
    bar->setFixedWidth(60);
    h->addWidget(bar);
    auto* text = new QLabel(message, content);
    MyFont::semiBold(AppColors::navy, 14).applyTo(text);
    h->addWidget(text);
    return ui::makeDialogCard(content, 260);
}

} // namespace

SettleLines TableBillingSheet::linesToSettle(const QList<OrderLine>& callerLines,
                                             const QList<OrderLine>& storedLinesSeen,
                                             const QList<OrderLine>& billable) {
    QMap<QString, qint64> seen;
    for (const OrderLine& line : storedLinesSeen) {
        seen[keyOf(line)] += line.quantity();
    }
    QMap<QString, qsizetype> storedIndex;
    for (qsizetype i = 0; i < billable.size(); ++i) {
        storedIndex.insert(keyOf(billable[i]), i);
    }
    // The stored lines of one name and category, up to `quantity`, oldest first.
    const auto take = [](const OrderLine& stored, qint64 quantity) {
        docstore::Array sources;
        for (const bill_settlement::SeenLine& source :
             bill_settlement::seenLinesOf(stored.fields())) {
            if (quantity <= 0) {
                break;
            }
            const qint64 part = std::min(quantity, source.quantity);
            sources.append(docstore::Value(
                docstore::Map{{QString::fromLatin1(bill_settlement::kLineId), source.lineId},
                              {QStringLiteral("qty"), part}}));
            quantity -= part;
        }
        return sources;
    };
    const QString sourcesKey = QString::fromLatin1(bill_settlement::kSourceLines);

    SettleLines result;
    QSet<QString> handled;
    for (const OrderLine& line : callerLines) {
        const QString key = keyOf(line);
        OrderLine shown = line;
        shown.removeField(sourcesKey);
        const qint64 wasSeen = handled.contains(key) ? 0 : seen.value(key, 0);
        handled.insert(key);
        const auto found = storedIndex.constFind(key);
        const qint64 stored = found == storedIndex.constEnd() ? 0 : billable[*found].quantity();
        const qint64 taken = std::min(wasSeen, stored);
        const qint64 gone = wasSeen - taken;
        if (gone > 0) {
            result.goneElsewhere.append(quantityText(line.name(), gone));
        }
        const qint64 billed = line.quantity() - gone;
        const docstore::Array sources =
            taken > 0 ? take(billable[*found], taken) : docstore::Array{};
        if (billed <= 0) {
            if (!sources.isEmpty()) {
                docstore::Map withdrawn = shown.fields();
                withdrawn.insert(sourcesKey, docstore::Value(sources));
                result.withdrawn.append(withdrawn);
            }
            continue;
        }
        shown.setQuantity(billed);
        if (!sources.isEmpty()) {
            shown.setField(sourcesKey, docstore::Value(sources));
        }
        result.lines.append(shown);
    }
    // Stored lines the caller saw and left out: taken off as seen. Beyond what it saw: stay.
    for (const OrderLine& stored : billable) {
        const QString key = keyOf(stored);
        const qint64 wasSeen = handled.contains(key) ? 0 : seen.value(key, 0);
        const qint64 taken = std::min(wasSeen, stored.quantity());
        if (taken > 0) {
            docstore::Map withdrawn = stored.fields();
            withdrawn.insert(sourcesKey, docstore::Value(take(stored, taken)));
            result.withdrawn.append(withdrawn);
        }
        const qint64 seenOfKey = seen.value(key, 0);
        if (stored.quantity() > seenOfKey) {
            result.addedElsewhere.append(
                quantityText(stored.name(), stored.quantity() - seenOfKey));
        }
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (!handled.contains(it.key()) && !storedIndex.contains(it.key()) && it.value() > 0) {
            for (const OrderLine& line : storedLinesSeen) {
                if (keyOf(line) == it.key()) {
                    result.goneElsewhere.append(quantityText(line.name(), it.value()));
                    break;
                }
            }
        }
    }
    return result;
}

QCoro::Task<std::optional<BillingFlowResult>>
TableBillingSheet::runBillingFlow(QWidget* screen, QList<OrderLine> lines, SubmitCallback onSubmit,
                                  QString tableName, std::optional<QString> addedByUserName,
                                  bool hidePaidOption, BillingFlowOptions options) {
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

    QList<OrderLine> working = lines;
    std::optional<QString> addedBy;
    if (addedByUserName) {
        addedBy = addedByUserName->trimmed();
    }
    SettleLines settle;
    QString orderDocId;
    // A stored order is only billed together with its change: when it cannot be read, or the
    // order the caller named is gone, nothing is billed (a bill without its order's change would
    // leave the lines on the order to be billed again).
    std::optional<QString> refusal;
    const bool knownOrder = !options.orderDocId.value_or(QString()).trimmed().isEmpty();
    try {
        std::optional<FreshOrder> fresh;
        if (!options.orderNotStored) {
            fresh = co_await readOrder(tableName, options.orderDocId);
        }
        if (!fresh && knownOrder) {
            refusal = QString::fromLatin1(TransactionsRepository::kOrderGoneMessage);
        }
        if (fresh) {
            orderDocId = fresh->id;
            settle = linesToSettle(lines, options.storedLinesSeen.value_or(lines),
                                   bill_settlement::billableLines(fresh->rounds));
            working = settle.lines;
        }
        if (!addedBy || addedBy->isEmpty()) {
            addedBy = fresh ? TableOrderSnapshot{{}, fresh->addedByNames}.addedByUserName()
                            : std::nullopt;
        }
    } catch (...) {
        debugLog(kTag, QStringLiteral("Fresh read of the order failed: ") + currentErrorMessage());
        refusal = QStringLiteral("Could not load the order: ") + currentErrorMessage();
    }
    if (refusal) {
        navigator.removeRoute(loading);
        ui::MessageBar::showText(*refusal);
        co_return std::nullopt;
    }

    TaxSettings rates;
    try {
        rates = co_await TaxSettingsService::load();
    } catch (...) {
        navigator.removeRoute(loading);
        ui::MessageBar::showText(QStringLiteral("Could not load tax rates: ") +
                                 currentErrorMessage());
        co_return std::nullopt;
    }
    navigator.removeRoute(loading);
    if (!caller || working.isEmpty()) {
        co_return std::nullopt;
    }

    UnifiedBillingDialog::Inputs inputs;
    inputs.tableName = tableName;
    inputs.lines = working;
    inputs.cgstPercentage = rates.cgstPercentage;
    inputs.sgstPercentage = rates.sgstPercentage;
    inputs.hidePaidOption = hidePaidOption;
    inputs.onSubmit = std::move(onSubmit);
    inputs.addedByUserName = addedBy;
    inputs.orderDocId = orderDocId;
    inputs.withdrawn = settle.withdrawn;
    inputs.deleteWhenEnded =
        isTakeAwayOrderName(tableName) && !ZomatoOrderUtils::isZomatoOrderName(tableName);
    inputs.addedByOtherDevices = settle.addedElsewhere;
    inputs.goneElsewhere = settle.goneElsewhere;

    auto result = std::make_shared<std::optional<BillingFlowResult>>();
    ui::RouteSpec spec;
    spec.name = QStringLiteral("unified_billing_dialog");
    spec.kind = ui::RouteKind::dialog;
    spec.barrierDismissible = true;
    spec.build = [inputs, result]() -> QWidget* {
        const ui::RouteId id = ui::Navigator::root().currentRouteId();
        auto holder = std::make_shared<UnifiedBillingDialog*>(nullptr);
        auto* dialog = new UnifiedBillingDialog(inputs, [id, result, holder] {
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

void TableBillingSheet::popToDashboard(QWidget* screen) {
    Q_UNUSED(screen);
    if (auto* shell = ui::Registry::tryFind<ShellController>()) {
        const QList<ShellTab> tabs = shell->visibleTabs();
        const qsizetype index = tabs.indexOf(ShellTab::dashboard);
        if (index >= 0) {
            shell->changeTab(static_cast<int>(index));
        }
    }
    ui::Navigator& navigator = ui::Navigator::root();
    const QList<ui::RouteId> routes = navigator.routeIds();
    if (!routes.isEmpty()) {
        const ui::RouteId first = routes.first();
        navigator.popUntil([first](ui::RouteId id, const QString&) { return id == first; });
    }
}

void TableBillingSheet::deliverReceiptInBackground(BillingFlowResult result) {
    if (isWhatsAppAction(result.receiptAction) && result.whatsappPhone) {
        runDetached(saveCustomerContactSafely(result.customerMobile, result.customerName), kTag);
    }
    runDetached(FoodBillPdfService::deliverReceiptByAction(result.pdfData, result.receiptAction,
                                                           result.whatsappPhone),
                kTag);
}

void BillingProgressDialog::show(const QString& message, const QString& subtitle) {
    ui::Navigator& navigator = ui::Navigator::root();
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
    progressRoute() = navigator.push(spec);
}

void BillingProgressDialog::hide() {
    const ui::RouteId id = progressRoute();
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
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    button->setSizePolicy(policy);
    return button;
}

} // namespace

QCoro::Task<std::optional<BillReceiptAction>>
showBillReceiptOptionsDialog(QWidget* screen, std::optional<QString> billId) {
    Q_UNUSED(screen);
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
        const std::tuple<QString, QString, AppIcon, BillReceiptAction> options[] = {
            {QStringLiteral("Send bill link"),
             QStringLiteral("WhatsApp with ImageKit PDF link to any mobile number"), AppIcon::share,
             BillReceiptAction::shareWhatsApp},
            {QStringLiteral("WhatsApp & Print"),
             QStringLiteral("Print the bill and send WhatsApp PDF link"), AppIcon::mobile,
             BillReceiptAction::printAndShareWhatsApp},
            {QStringLiteral("Print"), QStringLiteral("Print the bill directly"), AppIcon::print,
             BillReceiptAction::print}};
        for (const auto& [label, explanation, icon, action] : options) {
            QPushButton* b = receiptModeButton(label, explanation, icon, content);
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
    if (!chosen.isValid()) {
        co_return std::nullopt;
    }
    co_return static_cast<BillReceiptAction>(chosen.toInt());
}

} // namespace velmora
