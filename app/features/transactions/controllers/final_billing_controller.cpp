/*
 * Keeps the quantities, the two forms of the discount, the total and the cash and online texts in
 * step while any of them is edited. A change of quantity or discount drops a typed total, derives
 * one discount form from the other against the current subtotal, and then splits the resulting
 * total again. Typing a total runs the other way: the discount is worked back from it. Sums stay
 * in double until computedTotal() rounds them to whole units.
 */
#include "app/features/transactions/controllers/final_billing_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora {

namespace {

double decimalOr0(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

qint64 roundHalfAway(double x) {
    return static_cast<qint64>(std::round(x));
}

} // namespace

FinalBillingController::FinalBillingController(QList<OrderLine> lines) {
    replaceLines(std::move(lines));
}

void FinalBillingController::replaceLines(QList<OrderLine> lines) {
    m_lines = std::move(lines);
    m_lastQtys.clear();
    // m_lastQtys runs parallel to m_lines, index by index, so each change to one list's length has
    // to be made to the other.
    for (const OrderLine& line : m_lines) {
        m_lastQtys.append(line.quantity());
    }
    updatePaymentAmounts();
}

void FinalBillingController::setTaxRates(double cgst, double sgst) {
    m_cgst = cgst;
    m_sgst = sgst;
    m_manualTotal = false;
    m_isEditingTotal = false;
}

double FinalBillingController::subtotal() const {
    double sum = 0;
    for (const OrderLine& line : m_lines) {
        sum += static_cast<double>(line.quantity()) * line.price();
    }
    return sum;
}

TaxBreakdown FinalBillingController::taxBreakdown() const {
    return TaxCalculator::calculate(subtotal(), m_cgst, m_sgst);
}

qint64 FinalBillingController::computedTotal() const {
    const TaxBreakdown tax = taxBreakdown();
    // Tax is taken on the subtotal before the discount, and rounding happens once at the end: 105
    // without tax less 10.5 is 94.5, which gives 95.
    return roundHalfAway(subtotal() + static_cast<double>(tax.cgstAmount() + tax.sgstAmount()) -
                         m_discountAmount);
}

qint64 FinalBillingController::total() const {
    if (m_manualTotal) {
        // totalText is public and is parsed again on each call, so text that no longer reads as a
        // whole amount falls back to the computed total.
        if (const std::optional<qint64> typed = wholeAmountOf(totalText)) {
            return *typed;
        }
    }
    return computedTotal();
}

void FinalBillingController::resetTotalOverride() {
    m_manualTotal = false;
    m_isEditingTotal = false;
}

void FinalBillingController::increment(int index) {
    if (index < 0 || index >= m_lines.size()) {
        return;
    }
    resetTotalOverride();
    m_lastQtys[index] = m_lines[index].quantity();
    m_lines[index].setQuantity(m_lines[index].quantity() + 1);
    updateDiscountFromPercent();
}

void FinalBillingController::decrement(int index) {
    if (index < 0 || index >= m_lines.size()) {
        return;
    }
    resetTotalOverride();
    const qint64 qty = m_lines[index].quantity();
    if (qty > 1) {
        m_lastQtys[index] = qty;
        m_lines[index].setQuantity(qty - 1);
    } else {
        // The last unit takes the whole line with it, and every later line moves down one index.
        m_lines.removeAt(index);
        m_lastQtys.removeAt(index);
    }
    updateDiscountFromPercent();
}

void FinalBillingController::setPercentText(const QString& text) {
    percentText = text;
    m_discountPercent = decimalOr0(text);
    updateDiscountFromPercent();
}

void FinalBillingController::setAmountText(const QString& text) {
    amountText = text;
    m_discountAmount = decimalOr0(text);
    updateDiscountFromAmount();
}

void FinalBillingController::updateDiscountFromPercent() {
    resetTotalOverride();
    // At 0 the amount is left as it stands; otherwise the percentage is fixed and the amount
    // follows the subtotal.
    if (m_discountPercent > 0) {
        m_discountAmount = subtotal() * m_discountPercent / 100;
        amountText = QString::number(m_discountAmount, 'f', 0);
    }
    updatePaymentAmounts();
}

void FinalBillingController::updateDiscountFromAmount() {
    resetTotalOverride();
    const double sub = subtotal();
    // Besides avoiding a division by zero, this turns a typed amount into a rate that later
    // quantity changes follow: 20 off 200 becomes 10 %, so at a subtotal of 300 the discount is
    // 30.
    if (m_discountAmount > 0 && sub > 0) {
        m_discountPercent = m_discountAmount / sub * 100;
        percentText = QString::number(m_discountPercent, 'f', 2);
    }
    updatePaymentAmounts();
}

void FinalBillingController::startEditingTotal() {
    totalText = QString::number(total());
    m_isEditingTotal = true;
}

bool FinalBillingController::applyManualTotal() {
    const std::optional<qint64> typed = wholeAmountOf(totalText);
    // Rejection comes before the first write, so the discount, the split and an earlier typed
    // total survive it.
    if (!typed || *typed < 0) {
        return false;
    }
    const qint64 t = *typed;
    m_manualTotal = true;
    m_isEditingTotal = false;
    const TaxBreakdown tax = taxBreakdown();
    const double sub = subtotal();
    // With a subtotal of 100 and no tax, typing 80 gives a discount of 20, while typing 150 gives
    // -50, held at 0. No discount can express that higher total, so total() has to return the
    // typed value itself.
    m_discountAmount =
        std::max(0.0, sub + static_cast<double>(tax.cgstAmount() + tax.sgstAmount()) -
                          static_cast<double>(t));
    m_discountPercent = sub > 0 ? m_discountAmount / sub * 100 : 0;
    amountText = QString::number(m_discountAmount, 'f', 0);
    percentText = QString::number(m_discountPercent, 'f', 2);
    totalText = QString::number(t);
    updatePaymentAmounts();
    return true;
}

void FinalBillingController::setPaymentMode(PaymentMode mode) {
    m_mode = mode;
    updatePaymentAmounts();
}

void FinalBillingController::updatePaymentAmounts() {
    // The present cash text is an input and is then overwritten, so each split starts from the
    // result of the one before.
    PaymentParts parts = paymentPartsFor(m_mode, total(), cashText);
    cashText = std::move(parts.cash);
    onlineText = std::move(parts.online);
}

void FinalBillingController::setCashText(const QString& text) {
    // A discount larger than subtotal plus tax makes the total negative, and std::clamp requires
    // its upper bound not to lie below its lower one.
    const qint64 t = std::max<qint64>(total(), 0);
    const qint64 a = std::clamp(wholeAmountOf(text).value_or(0), qint64(0), t);
    cashText = QString::number(a);
    onlineText = QString::number(t - a);
}

void FinalBillingController::setOnlineText(const QString& text) {
    const qint64 t = std::max<qint64>(total(), 0);
    // Mirrors setCashText(): the edited side is held within 0 and the total, and the other side
    // takes the remainder, so the two always add up to it.
    const qint64 a = std::clamp(wholeAmountOf(text).value_or(0), qint64(0), t);
    onlineText = QString::number(a);
    cashText = QString::number(t - a);
}

} // namespace velmora
