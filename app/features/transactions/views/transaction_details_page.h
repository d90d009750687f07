#pragma once

#include "app/features/transactions/controllers/bill_details_controller.h"
#include "app/features/transactions/models/food_bill_pdf_data.h"
#include "platform/docstore/value.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace velmora {

// "Transaction Details": draws what its BillDetailsController holds of one bill (its lines,
// taxes, amounts and payment split) and forwards the receipt, edit and, for admins, delete
// buttons to it. Tells the page that opened it what changed.
class TransactionDetailsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "transaction_details";

    using Result = BillDetailsController::Result;

    TransactionDetailsPage(QString documentId, docstore::Map bill, QWidget* parent = nullptr);

    // Pushes the page and waits until it leaves.
    [[nodiscard]] static QCoro::Task<std::optional<Result>> open(QString documentId,
                                                                 docstore::Map bill);

    BillDetailsController& controller() { return *m_controller; }
    const docstore::Map& bill() const { return m_controller->bill(); }
    const std::optional<Result>& result() const { return m_controller->result(); }

    // The receipt data of the current bill; nothing for a bill without lines.
    std::optional<FoodBillPdfData> buildBillPdfData() const { return m_controller->receiptData(); }

    [[nodiscard]] QCoro::Task<void> openEdit();
    [[nodiscard]] QCoro::Task<void> generateBillPdf();
    [[nodiscard]] QCoro::Task<void> deleteTransaction();

private:
    void rebuild();
    void close();

    BillDetailsController* m_controller = nullptr;
    std::function<void()> m_closeRoute;
    std::shared_ptr<std::optional<Result>> m_shared;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace velmora
