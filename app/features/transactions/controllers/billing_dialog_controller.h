#pragma once

#include "app/core/utils/tax_calculator.h"
#include "app/features/transactions/models/payment_split.h"
#include "app/records/table_order.h"

#include <QList>
#include <QString>

namespace velmora {

// The arithmetic of the billing dialog, apart from its widgets: subtotal and taxes of the lines,
// a discount as an amount or a percentage, a total typed by hand (a discount or an extra
// charge), and the cash/online split. The dialog's text fields are mirrored here as texts; each
// handler leaves the discount, the extra charge, the fields and the split consistent.
//
// Money shown or stored is whole rupees (halves away from zero); the discount and the extra
// charge are kept as decimals. Cash and online parts are never negative and never above the
// total.
class BillingDialogController {
public:
    using PaymentMode = velmora::PaymentMode;

    BillingDialogController(QList<OrderLine> lines, double cgstPercentage, double sgstPercentage);

    const QList<OrderLine>& lines() const { return m_lines; }
    double cgstPercentage() const { return m_cgst; }
    double sgstPercentage() const { return m_sgst; }

    double subtotal() const;
    TaxBreakdown taxBreakdown() const;
    qint64 taxableTotal() const;
    qint64 computedTotal() const;
    qint64 total() const;
    double discountPercent() const;
    double discount() const { return m_discount; }
    double extra() const { return m_extra; }
    bool isEditingTotal() const { return m_isEditingTotal; }
    bool useManualTotal() const { return m_useManualTotal; }
    PaymentMode paymentMode() const { return m_paymentMode; }

    // The field texts.
    QString discountAmountText;
    QString discountPercentText;
    QString manualTotalText;
    QString cashText;
    QString onlineText;

    // Handlers of the fields and buttons.
    void applyDiscountAmount(const QString& text);
    void applyDiscountPercent(const QString& text);
    void setManualTotalText(const QString& text); // every change of the manual-total field
    void applyManualTotal();                      // Enter or "Apply total"
    void startEditingTotal();                     // "Edit total"
    void setPaymentMode(PaymentMode mode);
    void setCashText(const QString& text);
    void setOnlineText(const QString& text);

    // The cash and online parts as they will be stored.
    qint64 cashAmount() const;
    qint64 onlineAmount() const;

    // "50" for a whole number, else two decimals ("33.33", "12.50").
    static QString formatPercent(double x);
    static qint64 roundHalfAway(double x);

private:
    void recalculateFromFinalAmount(bool commit);
    void syncDiscountFieldsFromState(bool commit);
    void updatePaymentAmounts();

    QList<OrderLine> m_lines;
    double m_cgst;
    double m_sgst;
    double m_discount = 0;
    double m_extra = 0;
    bool m_isEditingTotal = false;
    bool m_useManualTotal = false;
    bool m_isSyncing = false;
    PaymentMode m_paymentMode = PaymentMode::cash;
};

} // namespace velmora
