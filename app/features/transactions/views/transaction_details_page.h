#pragma once

#include "app/features/transactions/models/food_bill_pdf_data.h"
#include "platform/common/lifetime_guard.h"
#include "platform/docstore/value.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace velmora {

// "Transaction Details": one bill with its lines, taxes, amounts and payment split; its receipt
// printed or shared again (with the bill's own date), the bill editor, and, for admins, the
// bill's deletion. Tells the page that opened it what changed.
class TransactionDetailsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "transaction_details";

    // After at least one saved edit: the bill's id and its current state; after a deletion:
    // deleted. Leaving without either gives no result.
    struct Result {
        QString transactionId;
        std::optional<docstore::Map> transaction;
        bool deleted = false;
    };

    TransactionDetailsPage(QString documentId, docstore::Map bill, QWidget* parent = nullptr);

    // Pushes the page and waits until it leaves.
    [[nodiscard]] static QCoro::Task<std::optional<Result>> open(QString documentId,
                                                                 docstore::Map bill);

    const docstore::Map& bill() const { return m_bill; }
    const std::optional<Result>& result() const { return m_result; }

    // The receipt data of the current bill; nothing for a bill without lines.
    std::optional<FoodBillPdfData> buildBillPdfData() const;

    [[nodiscard]] QCoro::Task<void> openEdit();
    [[nodiscard]] QCoro::Task<void> generateBillPdf();
    [[nodiscard]] QCoro::Task<void> deleteTransaction();

private:
    void rebuild();
    void close();

    QString m_documentId;
    docstore::Map m_bill;
    std::optional<Result> m_result;
    std::function<void()> m_closeRoute;
    std::shared_ptr<std::optional<Result>> m_shared;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_body = nullptr;
    LifetimeGuard m_guard;
};

} // namespace velmora
