#pragma once

#include "app/features/ordering/models/order_confirmation.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class TextHolder;

// The cart: the side panel of the ordering screen. It shows the lines already sent (read-only,
// collapsible) above the new lines of this round (stepper, remark per line), asks for take-away
// details while the order still has an automatic take-away name, and hands the round over
// through onConfirm ("Send to Kitchen") or starts billing for an admin. It writes nothing to the
// database; a round the dashboard could not take comes back to the user through RoundHandOff,
// and the lines of rounds that wait for the server are shown apart, under "Waiting for the
// server".
//
// The ordering screen builds it once and calls setInputs() on every redraw.
class CartPage : public QWidget {
    Q_OBJECT

public:
    struct Arguments {
        QString tableName; // the ordering screen's current name
        bool canEditName = true;
        TextHolder* tableNameController = nullptr; // shared with the ordering screen, not owned
        // The last non-empty name the order had: used when the name field is empty, so an order
        // is never renamed to "".
        QString lastNonEmptyName;
        QList<OrderLine> cartItems; // the new lines
        QList<OrderLine> pastItems; // lines already sent
        // Lines sent from this device that the store has not acknowledged yet: shown under
        // "Waiting for the server" (or, when the server refused them, its reason).
        QList<OrderLine> waitingItems;
        QString waitingError;
        // The order's document id when the opener knows it (handed on to billing).
        std::optional<QString> orderDocId;
        bool showBilling = false;
        QSet<QString> namesInUse;
        QString overallRemarks;
        OnConfirm onConfirm;
        bool embedded = true;
        std::function<void(QList<OrderLine>)> onCartUpdated;
        // Told when an edit of the name in the cart's title begins and ends.
        std::function<void(bool editing)> onNameEditing;
        // Closes the ordering screen after a round was sent (default: the root navigator's back).
        std::function<void()> closeAfterOrder;
    };

    explicit CartPage(Arguments arguments, QWidget* parent = nullptr);
    ~CartPage() override;

    void setInputs(Arguments arguments);

    // The rule for asking take-away details: no answer confirmed yet, and the effective name
    // (the field's text trimmed, else the opening name) is a take-away name while both it and
    // the opening name are automatic take-away names.
    static bool needsTakeAwayNamePrompt(bool answerConfirmed, const QString& tableName,
                                        const QString& fieldText);
    // "<name>:<qty>:<remarks>" per line, joined with "|".
    static QString cartSignature(const QList<OrderLine>& lines);

    [[nodiscard]] QCoro::Task<void> sendToKitchen();
    [[nodiscard]] QCoro::Task<void> openBillingSheet();
    void incrementQty(int index);
    void decrementQty(int index);
    [[nodiscard]] QCoro::Task<void> showCommentSheet(int index);

    // State, for the ordering screen and tests.
    QList<OrderLine> cartItems() const;
    const QStringList& remarkTexts() const { return m_remarks; }
    void setRemarkText(int index, const QString& text);
    bool pastExpanded() const { return m_pastExpanded; }
    void togglePast();
    bool takeAwayConfirmed() const { return m_takeAwayConfirmed; }
    QList<OrderLine> allBillableItems() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void syncItemRemarksFromControllers();
    void notifyCartUpdated();
    [[nodiscard]] QCoro::Task<bool> ensureTakeAwayName();
    QString effectiveName() const;
    void placeBillingButton();
    QWidget* buildPastSection(QWidget* parent);
    QWidget* buildWaitingSection(QWidget* parent);
    QWidget* buildNewLineRow(int index, QWidget* parent);

    Arguments m_args;
    QList<docstore::Map> m_cartItems;
    QList<docstore::Map> m_pastItems;
    QStringList m_remarks;
    QString m_inputSignature;
    bool m_pastExpanded = false;
    bool m_takeAwayConfirmed = false;
    bool m_isFutureOrder = false;
    std::optional<QDateTime> m_scheduledAt;

    QWidget* m_titleBar = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_listContent;
    QWidget* m_sendBar = nullptr;
    QLabel* m_sendSubtotal = nullptr;
    QPushButton* m_billing = nullptr;
};

} // namespace velmora
