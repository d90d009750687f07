#pragma once

#include "app/core/utils/tax_calculator.h"
#include "app/features/transactions/models/payment_split.h"
#include "app/records/table_order.h"

#include <QList>
#include <QString>

namespace velmora {

// The arithmetic of the final billing page: the lines with their quantities, subtotal, taxes at
// the restaurant's rates, a discount as a percentage of the subtotal or an amount, a total that
// can be typed, and a cash/online split. Only the lines reach the bill; the rest is a preview.
class FinalBillingController {
public:
    using PaymentMode = velmora::PaymentMode;

    explicit FinalBillingController(QList<OrderLine> lines);

    const QList<OrderLine>& lines() const { return m_lines; }
    // The quantity of each line before its latest change (the direction of its animation).
    qint64 lastQuantity(int index) const { return m_lastQtys.value(index); }

    void setTaxRates(double cgst, double sgst);
    double subtotal() const;
    TaxBreakdown taxBreakdown() const;
    qint64 computedTotal() const;
    qint64 total() const;
    double discountPercent() const { return m_discountPercent; }
    double discountAmount() const { return m_discountAmount; }
    bool isEditingTotal() const { return m_isEditingTotal; }
    bool isManualTotal() const { return m_manualTotal; }
    PaymentMode paymentMode() const { return m_mode; }

    QString percentText;
    QString amountText;
    QString cashText;
    QString onlineText;
    QString totalText;

    void increment(int index);
    void decrement(int index);
    // The lines the ordering screen returned in selection mode.
    void replaceLines(QList<OrderLine> lines);
    void setPercentText(const QString& text);
    void setAmountText(const QString& text);
    void startEditingTotal();
    // False (editing stays on) when the typed total is not a whole number of at least 0.
    bool applyManualTotal();
    void setPaymentMode(PaymentMode mode);
    void setCashText(const QString& text);
    void setOnlineText(const QString& text);

private:
    void resetTotalOverride();
    void updateDiscountFromPercent();
    void updateDiscountFromAmount();
    void updatePaymentAmounts();

    QList<OrderLine> m_lines;
    QList<qint64> m_lastQtys;
    double m_cgst = 0;
    double m_sgst = 0;
    double m_discountPercent = 0;
    double m_discountAmount = 0;
    bool m_isEditingTotal = false;
    bool m_manualTotal = false;
    PaymentMode m_mode = PaymentMode::cash;
};

} // namespace velmora
