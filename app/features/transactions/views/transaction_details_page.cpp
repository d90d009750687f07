#include "app/features/transactions/views/transaction_details_page.h"

#include "app/core/utils/tax_calculator.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/settings/services/staff_order_edit_permission.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/food_bill_pdf_service.h"
#include "app/features/transactions/services/transaction_bill_service.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "app/features/transactions/views/bill_history_messages.h"
#include "app/features/transactions/views/bill_summary_rows.h"
#include "app/features/transactions/views/edit_transaction_page.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/records/bill.h"
#include "app/records/stored_text.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("TransactionDetailsPage");

QString textOr(const docstore::Map& bill, const char* field, const QString& fallback) {
    const QString text = storedText(bill.value(QString::fromLatin1(field))).value_or(QString());
    return text.isEmpty() ? fallback : text;
}

} // namespace

TransactionDetailsPage::TransactionDetailsPage(QString documentId, docstore::Map bill,
                                               QWidget* parent)
    : QWidget(parent)
    , m_documentId(std::move(documentId))
    , m_bill(std::move(bill)) {
    setObjectName(QStringLiteral("transactionDetailsPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#transactionDetailsPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const PageAppBar appBar = makePageAppBar(QStringLiteral("Transaction Details"), this);
    appBar.layout->setContentsMargins(8, 0, 8, 0);
    connect(appBar.back, &QToolButton::clicked, this, [this] { close(); });
    if (StaffOrderEditPermission::isAdmin()) {
        QToolButton* remove =
            addPageBarAction(appBar, AppIcon::deleteBin, QColor(0xEF, 0x53, 0x50),
                             QStringLiteral("Delete transaction"), QStringLiteral("deleteButton"));
        connect(remove, &QToolButton::clicked, this,
                [this] { runDetached(deleteTransaction(), kLog, QStringLiteral("Deleting")); });
    }
    QToolButton* pdf =
        addPageBarAction(appBar, AppIcon::menuBook, Qt::white, QStringLiteral("Generate Bill PDF"),
                         QStringLiteral("pdfButton"));
    connect(pdf, &QToolButton::clicked, this,
            [this] { runDetached(generateBillPdf(), kLog, QStringLiteral("Bill PDF")); });
    QToolButton* edit = addPageBarAction(appBar, AppIcon::edit, Qt::white, QStringLiteral("Edit"),
                                         QStringLiteral("editButton"));
    connect(edit, &QToolButton::clicked, this,
            [this] { runDetached(openEdit(), kLog, QStringLiteral("Editing")); });
    layout->addWidget(appBar.bar);

    QScrollArea* scroll = makePageScrollArea(this);
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("detailsContent"));
    host->setStyleSheet(QStringLiteral("QWidget#detailsContent { background: %1; }")
                            .arg(AppColors::background.name()));
    m_content = new QVBoxLayout(host);
    m_content->setContentsMargins(16, 16, 16, 16);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);
    rebuild();
}

QCoro::Task<std::optional<TransactionDetailsPage::Result>>
TransactionDetailsPage::open(QString documentId, docstore::Map bill) {
    auto result = std::make_shared<std::optional<Result>>();
    ui::RouteSpec spec;
    spec.name = QString::fromLatin1(kRouteName);
    spec.build = [documentId, bill, result]() -> QWidget* {
        const ui::RouteId id = ui::Navigator::root().currentRouteId();
        auto* page = new TransactionDetailsPage(documentId, bill);
        page->m_shared = result;
        page->m_closeRoute = [id] { ui::Navigator::root().removeRoute(id); };
        return page;
    };
    QCoro::Task<QVariant> pushed = ui::Navigator::root().pushForResult(spec);
    co_await std::move(pushed);
    const std::optional<Result> outcome = *result;
    co_return outcome;
}

void TransactionDetailsPage::close() {
    if (m_shared) {
        *m_shared = m_result;
    }
    if (m_closeRoute) {
        m_closeRoute();
    }
}

std::optional<FoodBillPdfData> TransactionDetailsPage::buildBillPdfData() const {
    FoodBillPdfData receipt;
    for (const docstore::Value& line : m_bill.value(QStringLiteral("items")).toArray()) {
        if (line.isMap()) {
            receipt.items.append(line.toMap());
        }
    }
    if (receipt.items.isEmpty()) {
        return std::nullopt;
    }
    const Bill stored = Bill::decode(QString(), m_bill);
    receipt.subtotal = static_cast<int>(stored.subtotal);
    receipt.discount = static_cast<int>(stored.discount);
    receipt.total = static_cast<int>(stored.total);
    receipt.cashAmount = static_cast<int>(stored.cashAmount);
    receipt.onlineAmount = static_cast<int>(stored.onlineAmount);
    const TaxBreakdown tax = TaxCalculator::fromTransaction(m_bill);
    receipt.cgstPercentage = tax.cgstPercentage();
    receipt.sgstPercentage = tax.sgstPercentage();
    receipt.cgstAmount = static_cast<int>(tax.cgstAmount());
    receipt.sgstAmount = static_cast<int>(tax.sgstAmount());
    receipt.extra = static_cast<int>(TransactionBillService::extraCharge(m_bill));
    receipt.table = textOr(m_bill, "table", QStringLiteral("Unknown"));
    receipt.billId = TransactionBillService::displayBillId(m_bill, m_documentId);
    const docstore::Value createdAt = m_bill.value(BillFields::createdAt);
    if (createdAt.isTimestamp()) {
        receipt.createdAt = createdAt.toDateTime().toLocalTime();
    }
    return receipt;
}

QCoro::Task<void> TransactionDetailsPage::openEdit() {
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<docstore::Map>> editing =
        EditTransactionPage::open(m_documentId, m_bill);
    const std::optional<docstore::Map> changed = co_await std::move(editing);
    if (!alive || !changed) {
        co_return;
    }
    m_bill = *changed;
    m_result = Result{m_documentId, m_bill, false};
    if (m_shared) {
        *m_shared = m_result;
    }
    rebuild();
    showBillSuccess(QStringLiteral("Transaction updated successfully."), 3000);
}

QCoro::Task<void> TransactionDetailsPage::generateBillPdf() {
    const std::optional<FoodBillPdfData> receipt = buildBillPdfData();
    if (!receipt) {
        showBillFailure(QStringLiteral("No items to print on this bill."), 4000);
        co_return;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<BillReceiptAction>> asking =
        showBillReceiptOptionsDialog(this, receipt->billId);
    const std::optional<BillReceiptAction> action = co_await std::move(asking);
    if (!alive || !action) {
        co_return;
    }
    QCoro::Task<void> delivering = FoodBillPdfService::deliverReceiptByAction(*receipt, *action);
    co_await std::move(delivering);
}

QCoro::Task<void> TransactionDetailsPage::deleteTransaction() {
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<bool> asking = showDeleteTransactionDialog(
        this, TransactionBillService::displayBillId(m_bill, m_documentId),
        textOr(m_bill, "table", QStringLiteral("Unknown")), m_documentId);
    const bool deleted = co_await std::move(asking);
    if (!alive || !deleted) {
        co_return;
    }
    m_result = Result{m_documentId, std::nullopt, true};
    close();
}

void TransactionDetailsPage::rebuild() {
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(m_content->parentWidget());
    auto* v = new QVBoxLayout(m_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto* header = new QFrame(m_body);
    header->setObjectName(QStringLiteral("detailsHeader"));
    header->setStyleSheet(
        QStringLiteral("QFrame#detailsHeader { background: white; border-radius: 12px; }"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 16, 12);
    auto* who = new QVBoxLayout;
    who->setSpacing(4);
    auto* table = AppStyle::label(textOr(m_bill, "table", QStringLiteral("Unknown")),
                                  MyFont::bold(AppColors::navy, 18), header);
    table->setObjectName(QStringLiteral("orderName"));
    who->addWidget(table);
    auto* number = AppStyle::label(QStringLiteral("Bill ID: ") +
                                       TransactionBillService::displayBillId(m_bill, m_documentId),
                                   MyFont::regular(13, AppColors::muted), header);
    number->setObjectName(QStringLiteral("billNumber"));
    who->addWidget(number);
    const QString completedBy = textOr(m_bill, "completedBy", QString()).trimmed();
    if (!completedBy.isEmpty()) {
        auto* by = AppStyle::label(QStringLiteral("Completed By: ") + completedBy,
                                   MyFont::regular(13, AppColors::bodyText), header);
        by->setObjectName(QStringLiteral("completedBy"));
        who->addWidget(by);
    }
    h->addLayout(who, 1);
    const docstore::Value createdAt = m_bill.value(BillFields::createdAt);
    if (createdAt.isTimestamp()) {
        auto* when = AppStyle::label(dates::formatDate(createdAt.toDateTime().toLocalTime(),
                                                       QStringLiteral("dd MMM yyyy  hh:mm a")),
                                     MyFont::regular(13, AppColors::muted), header);
        when->setObjectName(QStringLiteral("billTime"));
        h->addWidget(when, 0, Qt::AlignTop);
    }
    v->addWidget(header);

    auto* lines = new QFrame(m_body);
    lines->setObjectName(QStringLiteral("detailsLines"));
    lines->setStyleSheet(
        QStringLiteral("QFrame#detailsLines { background: white; border-radius: 12px; }"));
    auto* l = new QVBoxLayout(lines);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(8);
    const docstore::Array items = m_bill.value(QStringLiteral("items")).toArray();
    if (items.isEmpty()) {
        l->addWidget(AppStyle::label(QStringLiteral("No items in this transaction"),
                                     MyFont::regular(14, AppColors::muted), lines));
    }
    for (const docstore::Value& item : items) {
        const docstore::Map line = item.toMap();
        const qint64 qty = transactionAsInt(line.value(QStringLiteral("qty")));
        const docstore::Value price = line.value(QStringLiteral("price"));
        const double each =
            price.isNumber() ? price.toDouble() : static_cast<double>(transactionAsInt(price));
        l->addWidget(
            billLineRow(textOr(line, "name", QStringLiteral("-")),
                        textOr(line, "remarks", QString()), QStringLiteral("\u00D7%1").arg(qty),
                        static_cast<qint64>(std::llround(static_cast<double>(qty) * each)), lines));
    }
    v->addWidget(lines);

    const Bill stored = Bill::decode(QString(), m_bill);
    BillSummaryValues summary;
    summary.subtotal = stored.subtotal;
    summary.tax = TaxCalculator::fromTransaction(m_bill);
    summary.discount = stored.discount;
    summary.extra = TransactionBillService::extraCharge(m_bill);
    summary.total = stored.total;
    summary.cash = stored.cashAmount;
    summary.online = stored.onlineAmount;
    auto* panel = new QFrame(m_body);
    panel->setObjectName(QStringLiteral("detailsSummary"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#detailsSummary { background: white; border-radius: 12px; }"));
    auto* p = new QVBoxLayout(panel);
    p->setContentsMargins(16, 12, 16, 12);
    p->setSpacing(8);
    addBillSummaryRows(p, summary, panel);
    p->addWidget(paymentPills(summary.cash, summary.online, panel));
    auto* generate = new QPushButton(QStringLiteral("Generate Bill PDF"), panel);
    generate->setObjectName(QStringLiteral("generatePdfButton"));
    generate->setMinimumHeight(44);
    generate->setEnabled(!items.isEmpty());
    generate->setCursor(Qt::PointingHandCursor);
    generate->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    connect(generate, &QPushButton::clicked, this,
            [this] { runDetached(generateBillPdf(), kLog, QStringLiteral("Bill PDF")); });
    p->addWidget(generate);
    v->addWidget(panel);
    v->addStretch(1);
    m_content->addWidget(m_body);
}

} // namespace velmora
