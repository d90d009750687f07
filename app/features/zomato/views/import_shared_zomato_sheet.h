#pragma once

#include "app/features/zomato/models/zomato_order_refs.h"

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

// The sheet for a pasted screenshot: "Create new ZOMATO order", or, when open delivery orders
// without a screenshot exist, "Existing order without screenshot" with the chosen order (the
// first by name at first); "Import screenshot" uploads and creates or attaches.
class ImportSharedZomatoSheet : public QFrame {
    Q_OBJECT

public:
    ImportSharedZomatoSheet(QString fileName, QByteArray bytes, QWidget* parent = nullptr);

    // True when an order was created or the screenshot attached.
    [[nodiscard]] static QCoro::Task<bool> show(QString fileName, QByteArray bytes);

    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_submitting; }
    // Reads the open orders without a screenshot (when the sheet is first shown).
    [[nodiscard]] QCoro::Task<void> load();
    [[nodiscard]] QCoro::Task<void> submit();

private:
    void refresh();

    QString m_fileName;
    QByteArray m_bytes;
    bool m_loading = true;
    bool m_submitting = false;
    bool m_createNew = true;
    QList<ZomatoOrderRef> m_pending;
    QString m_selected;
    QWidget* m_loadingSpinner = nullptr;
    QWidget* m_choices = nullptr;
    QRadioButton* m_newChoice = nullptr;
    QRadioButton* m_existingChoice = nullptr;
    QComboBox* m_orders = nullptr;
    QLabel* m_ordersLabel = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace velmora
