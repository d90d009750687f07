#pragma once

#include "app/features/transactions/models/edit_transaction_model.h"
#include "platform/common/lifetime_guard.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class EditableTotalRow;

// "Edit Transaction": a stored bill's line quantities, lines added from the cached menu, the
// discount, the payment split or the total itself, checked by its EditTransactionModel and
// stored with TransactionsRepository::updateTransaction (which moves the aggregates). Closes
// with the bill as stored; leaving without saving changes nothing.
class EditTransactionPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "edit_transaction";

    EditTransactionPage(QString documentId, docstore::Map bill, QWidget* parent = nullptr);

    // Pushes the editor and waits: the stored bill after a save, nothing otherwise.
    [[nodiscard]] static QCoro::Task<std::optional<docstore::Map>> open(QString documentId,
                                                                        docstore::Map bill);

    EditTransactionModel& model() { return m_model; }
    bool isSaving() const { return m_saving; }

    [[nodiscard]] QCoro::Task<void> saveChanges();
    [[nodiscard]] QCoro::Task<void> openAddFromMenu();
    // Redraws everything from the model.
    void refresh();

private:
    void build();
    void rebuildLines();
    void showMessage(const QString& text);
    void close(std::optional<docstore::Map> saved);
    QCoro::Task<void> loadTaxSettingsIfNeeded();

    EditTransactionModel m_model;
    bool m_saving = false;
    std::function<void()> m_closeRoute;
    std::shared_ptr<std::optional<docstore::Map>> m_shared;

    QVBoxLayout* m_lines = nullptr;
    QWidget* m_linesBody = nullptr;
    QLabel* m_subtotal = nullptr;
    QVBoxLayout* m_taxHolder = nullptr;
    QWidget* m_taxRows = nullptr;
    QWidget* m_extraRow = nullptr;
    QLineEdit* m_discount = nullptr;
    QLineEdit* m_cash = nullptr;
    QLineEdit* m_online = nullptr;
    EditableTotalRow* m_total = nullptr;
    QToolButton* m_saveAction = nullptr;
    QPushButton* m_saveButton = nullptr;
    QWidget* m_savingSpinner = nullptr;
    LifetimeGuard m_guard;
};

} // namespace velmora
