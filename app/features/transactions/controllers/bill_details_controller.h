#pragma once

#include "app/core/utils/tax_calculator.h"
#include "app/features/transactions/models/billing_types.h"
#include "app/features/transactions/models/food_bill_pdf_data.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/value.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

inline constexpr auto kDeleteNotAdminMessage = "Only Admin can delete transactions.";

// The messages of the bill history for the user: work done, or a failure or a refusal. The
// screens show them in their message bar; tests record them.
struct BillNotices {
    std::function<void(const QString& message, int durationMs)> success;
    std::function<void(const QString& message, int durationMs)> failure;
};

// One line of a stored bill as the details show it.
struct BillDetailsLine {
    QString name;
    QString remark;
    qint64 quantity = 0;
    qint64 amount = 0;
};

// The amounts of a stored bill as the details show them.
struct BillDetailsSummary {
    qint64 subtotal = 0;
    TaxBreakdown tax;
    qint64 discount = 0;
    qint64 extra = 0;
    qint64 total = 0;
    qint64 cash = 0;
    qint64 online = 0;
};

// "Transaction Details" apart from its widgets: one stored bill with what the page shows of it,
// its receipt delivered again (with the bill's own date), its edit and, for admins, its
// deletion. The dialogs it needs are injected, so that tests answer them. GUI thread only.
class BillDetailsController : public QObject {
    Q_OBJECT

public:
    // After at least one saved edit: the bill's id and its current state; after a deletion:
    // deleted. Leaving without either gives no result.
    struct Result {
        QString transactionId;
        std::optional<docstore::Map> transaction;
        bool deleted = false;
    };

    struct Dialogs {
        // The bill editor: the bill as saved, nothing when left without saving.
        std::function<QCoro::Task<std::optional<docstore::Map>>(QString documentId,
                                                                docstore::Map bill)>
            edit;
        // How to deliver the receipt; nothing when cancelled.
        std::function<QCoro::Task<std::optional<BillReceiptAction>>(std::optional<QString> billId)>
            chooseReceipt;
        // "Delete transaction?": true on "Delete".
        std::function<QCoro::Task<bool>(QString billLabel, QString orderName)> confirmDelete;
        // Delivers a receipt (FoodBillPdfService by default).
        std::function<QCoro::Task<void>(FoodBillPdfData receipt, BillReceiptAction action)> deliver;
    };

    BillDetailsController(QString documentId, docstore::Map bill, Dialogs dialogs,
                          BillNotices notices, QObject* parent = nullptr);

    const QString& documentId() const { return m_documentId; }
    const docstore::Map& bill() const { return m_bill; }
    const std::optional<Result>& result() const { return m_result; }

    QString tableName() const;                  // "Unknown" when the bill names none
    QString billLabel() const;                  // the bill number, else the document id
    QString completedBy() const;                // empty when none
    std::optional<QDateTime> createdAt() const; // local time
    QList<BillDetailsLine> lines() const;
    BillDetailsSummary summary() const;
    // Only admins delete bills.
    static bool canDelete();

    // The receipt data of the current bill; nothing for a bill without lines.
    std::optional<FoodBillPdfData> receiptData() const;

    // The editor; a saved edit becomes the bill shown ("Transaction updated successfully.").
    [[nodiscard]] QCoro::Task<void> edit();
    // The receipt options, then the delivery; a bill without lines says so.
    [[nodiscard]] QCoro::Task<void> shareReceipt();
    // Admins only: the confirmation, then TransactionDeleteService::deleteTransaction, then
    // "Bill \"<label>\" deleted." or "Could not delete transaction: …". True only when the bill
    // was deleted; finished() follows.
    [[nodiscard]] QCoro::Task<bool> remove();

signals:
    void changed();
    // The bill is gone: the page leaves.
    void finished();

private:
    QString m_documentId;
    docstore::Map m_bill;
    Dialogs m_dialogs;
    BillNotices m_notices;
    std::optional<Result> m_result;
    LifetimeGuard m_guard;
};

} // namespace velmora
