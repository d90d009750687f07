/*
 * Holds one stored bill as a document map and derives from it what the details page and the
 * receipt show. Reads decode the map afresh, so replacing it after a saved edit is enough to
 * update every derived value. Editing, sharing and deleting are coroutines that wait on injected
 * dialogs; each takes a lifetime watch first, because the controller may be destroyed while a
 * dialog is open. Outcomes reach the page through the notices, the stored result and the two
 * signals, with the result set before the signal.
 */
#include "app/features/transactions/controllers/bill_details_controller.h"

#include "app/features/settings/services/staff_order_edit_permission.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/food_bill_pdf_service.h"
#include "app/features/transactions/services/transaction_bill_service.h"
#include "app/features/transactions/services/transaction_delete_service.h"
#include "app/records/bill.h"
#include "app/records/stored_text.h"
#include "platform/common/app_error.h"

#include <cmath>

namespace velmora {

namespace {

// A missing field and an empty text both give the fallback. A text of blanks is not empty and is
// returned as it stands, which is why completedBy() trims afterwards.
QString textOr(const docstore::Map& map, const char* field, const QString& fallback) {
    const QString text = storedText(map.value(QString::fromLatin1(field))).value_or(QString());
    return text.isEmpty() ? fallback : text;
}

} // namespace

BillDetailsController::BillDetailsController(QString documentId, docstore::Map bill,
                                             Dialogs dialogs, BillNotices notices, QObject* parent)
    : QObject(parent)
    , m_documentId(std::move(documentId))
    , m_bill(std::move(bill))
    , m_dialogs(std::move(dialogs))
    , m_notices(std::move(notices)) {
    // Delivery is the one dialog with a default. The edit, chooseReceipt and confirmDelete
    // functions must be set by the creator, since calling an empty std::function throws.
    if (!m_dialogs.deliver) {
        m_dialogs.deliver = [](FoodBillPdfData receipt,
                               BillReceiptAction action) -> QCoro::Task<void> {
            QCoro::Task<void> delivering =
                FoodBillPdfService::deliverReceiptByAction(std::move(receipt), action);
            co_await std::move(delivering);
        };
    }
}

QString BillDetailsController::tableName() const {
    return textOr(m_bill, "table", QStringLiteral("Unknown"));
}

QString BillDetailsController::billLabel() const {
    return TransactionBillService::displayBillId(m_bill, m_documentId);
}

QString BillDetailsController::completedBy() const {
    return textOr(m_bill, "completedBy", QString()).trimmed();
}

std::optional<QDateTime> BillDetailsController::createdAt() const {
    const docstore::Value createdAt = m_bill.value(BillFields::createdAt);
    // A date stored as anything but a timestamp counts as no date, so the receipt then carries
    // none either.
    if (!createdAt.isTimestamp()) {
        return std::nullopt;
    }
    return createdAt.toDateTime().toLocalTime();
}

QList<BillDetailsLine> BillDetailsController::lines() const {
    QList<BillDetailsLine> lines;
    for (const docstore::Value& item : m_bill.value(QStringLiteral("items")).toArray()) {
        const docstore::Map line = item.toMap();
        const qint64 qty = transactionAsInt(line.value(QStringLiteral("qty")));
        const docstore::Value price = line.value(QStringLiteral("price"));
        // A numeric price keeps its fraction, while a price stored as text goes through the
        // integer conversion, so "20" counts as 20.
        const double each =
            price.isNumber() ? price.toDouble() : static_cast<double>(transactionAsInt(price));
        // Rounding happens once, on the product: 3 at 33.5 make 100.5, shown as 101. Rounding the
        // price first would give 102.
        lines.append(BillDetailsLine{
            textOr(line, "name", QStringLiteral("-")), textOr(line, "remarks", QString()), qty,
            static_cast<qint64>(std::llround(static_cast<double>(qty) * each))});
    }
    return lines;
}

BillDetailsSummary BillDetailsController::summary() const {
    // The id is left empty because the summary reads nothing but amounts from the decoded bill.
    const Bill stored = Bill::decode(QString(), m_bill);
    BillDetailsSummary summary;
    summary.subtotal = stored.subtotal;
    summary.tax = TaxCalculator::fromTransaction(m_bill);
    summary.discount = stored.discount;
    summary.extra = TransactionBillService::extraCharge(m_bill);
    summary.total = stored.total;
    summary.cash = stored.cashAmount;
    summary.online = stored.onlineAmount;
    return summary;
}

bool BillDetailsController::canDelete() {
    return StaffOrderEditPermission::isAdmin();
}

std::optional<FoodBillPdfData> BillDetailsController::receiptData() const {
    FoodBillPdfData receipt;
    for (const docstore::Value& line : m_bill.value(QStringLiteral("items")).toArray()) {
        // Entries that are not maps are skipped, so a bill holding just such entries also ends up
        // without a receipt.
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
    receipt.table = tableName();
    // A name made of blanks leaves the receipt's customer name unset instead of printing an empty
    // one.
    if (!stored.customerName.trimmed().isEmpty()) {
        receipt.customerName = stored.customerName.trimmed();
    }
    receipt.billId = billLabel();
    receipt.createdAt = createdAt();
    return receipt;
}

QCoro::Task<void> BillDetailsController::edit() {
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<docstore::Map>> editing = m_dialogs.edit(m_documentId, m_bill);
    const std::optional<docstore::Map> saved = co_await std::move(editing);
    // The watch is tested before any member is touched: after the await the controller may be
    // gone, and then even m_bill is out of reach.
    if (!alive || !saved) {
        co_return;
    }
    // The new bill and the result are in place before changed() is emitted, so a slot that reads
    // the controller sees the saved state. A later edit overwrites the result with the newer bill.
    m_bill = *saved;
    m_result = Result{m_documentId, m_bill, false};
    emit changed();
    m_notices.success(QStringLiteral("Transaction updated successfully."), 3000);
}

QCoro::Task<void> BillDetailsController::shareReceipt() {
    // The receipt is built before the options are asked for and kept in this frame, so what is
    // delivered is the bill as it was when sharing began.
    const std::optional<FoodBillPdfData> receipt = receiptData();
    if (!receipt) {
        m_notices.failure(QStringLiteral("No items to print on this bill."), 4000);
        co_return;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<BillReceiptAction>> asking = m_dialogs.chooseReceipt(receipt->billId);
    const std::optional<BillReceiptAction> action = co_await std::move(asking);
    if (!alive || !action) {
        co_return;
    }
    QCoro::Task<void> delivering = m_dialogs.deliver(*receipt, *action);
    co_await std::move(delivering);
}

QCoro::Task<bool> BillDetailsController::remove() {
    // The role is checked before the confirmation, so a user who may not delete is never asked.
    if (!canDelete()) {
        m_notices.failure(QString::fromLatin1(kDeleteNotAdminMessage), 4000);
        co_return false;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    // Label and id are copied into locals because they are needed after awaits, when the members
    // may no longer exist.
    const QString label = billLabel();
    const QString id = m_documentId;
    QCoro::Task<bool> asking = m_dialogs.confirmDelete(label, tableName());
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) {
        co_return false;
    }
    try {
        co_await TransactionDeleteService::deleteTransaction(id);
    } catch (...) {
        // The message is fetched inside the handler, while the exception is still the current one.
        const QString message = currentErrorMessage();
        if (alive) {
            m_notices.failure(QStringLiteral("Could not delete transaction: Exception: ") + message,
                              4000);
        }
        co_return false;
    }
    // The deletion has gone through even though the page has left, so the caller still gets true,
    // but without a notice, a result or a signal.
    if (!alive) {
        co_return true;
    }
    m_notices.success(QStringLiteral("Bill \"") + label + QStringLiteral("\" deleted."), 3000);
    // The result is set before finished(), since the page leaves on that signal. No member is used
    // after the emit, so a slot may destroy the controller.
    m_result = Result{id, std::nullopt, true};
    emit finished();
    co_return true;
}

} // namespace velmora
