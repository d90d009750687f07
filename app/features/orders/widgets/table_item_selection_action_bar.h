#pragma once

#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QWidget>

class QToolButton;
class QLabel;

namespace velmora {

class TableItemSelectionController;

enum class TableItemSelectionAction { serve, markPending };

// The bar under an order card's lines while the card selects: Delete (optional), Cancel and the
// main action (Serve, or Pending to serve on the kitchen's served view). Each button shows only an
// icon; its text is the tooltip. Rebuilt whenever the document's notifier fires; hidden while the
// card is not selecting.
class TableItemSelectionActionBar : public QWidget {
    Q_OBJECT

public:
    TableItemSelectionActionBar(QString docId, TableItemSelectionController* selectionController,
                                TableItemSelectionAction action, bool showDelete,
                                QWidget* parent = nullptr);
    ~TableItemSelectionActionBar() override;

    bool isBusy() const { return m_busy; }
    QToolButton* deleteButton() const { return m_deleteButton; }
    QToolButton* cancelButton() const { return m_cancelButton; }
    QToolButton* mainButton() const { return m_mainButton; }

    // What the buttons do (public so that screens and tests can drive them without a mouse).
    // A confirmed delete removes the lines named in its dialog, also when the bar was hidden or
    // rebuilt while the dialog was open.
    void pressMain();
    void pressDelete();

private:
    void refresh();
    void setBusy(bool busy);
    [[nodiscard]] QCoro::Task<void> runMain();
    [[nodiscard]] QCoro::Task<void> runDelete();

    QString m_docId;
    TableItemSelectionController* m_controller;
    TableItemSelectionAction m_action;
    bool m_showDelete;
    bool m_busy = false;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_cancelButton = nullptr;
    QToolButton* m_mainButton = nullptr;
    QWidget* m_spinner = nullptr;
    ui::Subscription m_subscription;
};

} // namespace velmora
