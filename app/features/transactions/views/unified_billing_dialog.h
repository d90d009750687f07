#pragma once

#include "app/features/transactions/controllers/billing_dialog_controller.h"
#include "app/features/transactions/models/billing_types.h"
#include "app/features/transactions/models/transaction_draft.h"
#include "app/features/transactions/views/table_billing_sheet.h"

#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmora {

// The billing dialog: the lines billed, subtotal, CGST/SGST, discount by amount or percentage,
// a total typed by hand, Cash/Online/Both, the customer and the receipt delivery, and the two
// confirmations. A confirmation stores the bill (with the stored order's change, in one store
// operation), hands the submission to the caller and closes with the receipt's data; a failure
// keeps the dialog open with "Billing failed: ...". A bill stored before the caller's part
// failed is kept: the next confirmation re-runs only the caller's part for it, and a bill whose
// answer was lost on the way is found again instead of being stored twice.
class UnifiedBillingDialog : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        QString tableName;
        QList<OrderLine> lines;
        double cgstPercentage = 0;
        double sgstPercentage = 0;
        bool hidePaidOption = false;
        TableBillingSheet::SubmitCallback onSubmit;
        std::optional<QString> addedByUserName;
        // The stored order billed (empty: the lines are on no stored order yet). The bill and
        // the order's change are one store operation (TransactionsRepository::settleBill).
        QString orderDocId;
        // Lines the caller showed as stored but took off before billing (lowered or removed).
        QList<docstore::Map> withdrawn;
        // "Confirm & Paid" deletes the order once nothing is left on it (a take-away order).
        bool deleteWhenEnded = false;
        // Lines another device stored since the caller read the order: they stay on it, unbilled.
        QStringList addedByOtherDevices;
        // Lines the caller showed that were billed or removed elsewhere meanwhile: not billed.
        QStringList goneElsewhere;
    };

    // Closes the dialog's route with the result; the caller reads it from result().
    using Close = std::function<void()>;

    UnifiedBillingDialog(Inputs inputs, Close close, QWidget* parent = nullptr);

    const std::optional<BillingFlowResult>& result() const { return m_result; }
    BillingDialogController& controller() { return m_controller; }

    // The confirmation of a button (public for tests that await it).
    [[nodiscard]] QCoro::Task<void> confirm(TableBillingMode mode);

private:
    void build();
    void refresh();
    void setField(QLineEdit* field, const QString& text);
    void setReceiptAction(BillReceiptAction action);
    void setSubmitting(bool submitting);

    Inputs m_inputs;
    Close m_close;
    BillingDialogController m_controller;
    BillReceiptAction m_receiptAction = BillReceiptAction::withoutPrint;
    bool m_isSubmitting = false;
    bool m_refreshing = false;
    std::optional<CreatedTransaction> m_stored;
    // The bill's document id, the same for every confirmation of this dialog.
    QString m_billDocumentId;
    std::optional<TransactionDraft> m_storedDraft;
    std::optional<BillingFlowResult> m_result;

    QLabel* m_totalChip = nullptr;
    QLineEdit* m_manualTotal = nullptr;
    QPushButton* m_editTotal = nullptr;
    QLabel* m_subtotal = nullptr;
    QWidget* m_taxRows = nullptr;
    QLabel* m_extra = nullptr;
    QLineEdit* m_discountAmount = nullptr;
    QLineEdit* m_discountPercent = nullptr;
    QLineEdit* m_customerName = nullptr;
    QLineEdit* m_mobile = nullptr;
    QWidget* m_splitRow = nullptr;
    QLineEdit* m_cash = nullptr;
    QLineEdit* m_online = nullptr;
    QButtonGroup* m_paymentGroup = nullptr;
    QButtonGroup* m_deliveryGroup = nullptr;
    QPushButton* m_confirmPaid = nullptr;
    QPushButton* m_saveWithoutServing = nullptr;
};

// The tax rows of a breakdown ("CGST (2.5%)", "SGST (2.5%)", or "Tax" for a stored bill that
// holds its whole tax as one amount); nothing when the taxes total less than 1.
QWidget* makeTaxSummaryRows(const TaxBreakdown& tax, int gap = 8, QWidget* parent = nullptr);

} // namespace velmora
