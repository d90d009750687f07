#pragma once

#include "app/features/zomato/controllers/import_shared_zomato_controller.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora {

// The sheet for a pasted screenshot: draws what its ImportSharedZomatoController holds ("Create
// new ZOMATO order", or, when open delivery orders without a screenshot exist, "Existing order
// without screenshot" with the chosen order) and forwards "Import screenshot" to it.
class ImportSharedZomatoSheet : public QFrame {
    Q_OBJECT

public:
    ImportSharedZomatoSheet(QString fileName, QByteArray bytes, QWidget* parent = nullptr);

    // True when an order was created or the screenshot attached.
    [[nodiscard]] static QCoro::Task<bool> show(QString fileName, QByteArray bytes);

    ImportSharedZomatoController& controller() { return *m_controller; }
    bool isLoading() const { return m_controller->loading(); }
    bool isSubmitting() const { return m_controller->submitting(); }
    // Reads the open orders without a screenshot (when the sheet is first shown).
    [[nodiscard]] QCoro::Task<void> load() { return m_controller->load(); }
    [[nodiscard]] QCoro::Task<void> submit() { return m_controller->submit(); }

private:
    void refresh();
    void showFailure(const QString& reason);

    ImportSharedZomatoController* m_controller = nullptr;
    QWidget* m_loadingSpinner = nullptr;
    QWidget* m_choices = nullptr;
    QRadioButton* m_newChoice = nullptr;
    QRadioButton* m_existingChoice = nullptr;
    QComboBox* m_orders = nullptr;
    QLabel* m_ordersLabel = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace velmora
