/*
 * Turns order lines, two tax rates and the user's typing into a bill total, its discount or extra
 * charge, and a cash/online split. The discount handlers cancel a typed total and compute forward
 * from the lines, while a typed total is worked backwards into a discount or an extra. Both paths
 * rewrite the related fields and call updatePaymentAmounts() last, because the split is cut from
 * total(). Unreadable discount or total text leaves the previous amounts in force.
 */
#include "app/features/transactions/controllers/billing_dialog_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora {

namespace {

std::optional<double> decimalOf(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Qt reads "inf" and "nan" as valid doubles; a NaN would pass through std::clamp into the
    // discount.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

BillingDialogController::BillingDialogController(QList<OrderLine> lines, double cgstPercentage,
                                                 double sgstPercentage)
    : m_lines(std::move(lines))
    , m_cgst(cgstPercentage)
    , m_sgst(sgstPercentage) {
    discountAmountText = QStringLiteral("0");
    discountPercentText = QStringLiteral("0");
    manualTotalText = QString::number(computedTotal());
    updatePaymentAmounts();
}

qint64 BillingDialogController::roundHalfAway(double x) {
    return static_cast<qint64>(std::round(x));
}

double BillingDialogController::subtotal() const {
    double sum = 0;
    for (const OrderLine& line : m_lines) {
        const docstore::Value qty = line.field(QStringLiteral("qty"));
        const docstore::Value price = line.field(QStringLiteral("price"));
        // A quantity counts only its whole part (2.9 counts as 2), and a missing or non-numeric
        // quantity or price makes the line worth 0.
        const double q = qty.isNumber() ? std::trunc(qty.toDouble()) : 0;
        const double p = price.isNumber() ? price.toDouble() : 0;
        sum += q * p;
    }
    return sum;
}

TaxBreakdown BillingDialogController::taxBreakdown() const {
    return TaxCalculator::calculate(subtotal(), m_cgst, m_sgst);
}

// Ignores m_discount and m_extra: this is the ceiling for a discount and the figure a typed total
// is measured against.
qint64 BillingDialogController::taxableTotal() const {
    const TaxBreakdown tax = taxBreakdown();
    return roundHalfAway(subtotal() + static_cast<double>(tax.cgstAmount() + tax.sgstAmount()));
}

qint64 BillingDialogController::computedTotal() const {
    const TaxBreakdown tax = taxBreakdown();
    // The taxes come from the undiscounted subtotal, so a discount does not lower them, and
    // rounding happens once, after the discount and the extra.
    return roundHalfAway(subtotal() + static_cast<double>(tax.cgstAmount() + tax.sgstAmount()) -
                         m_discount + m_extra);
}

qint64 BillingDialogController::total() const {
    if (m_useManualTotal) {
        const std::optional<qint64> typed = wholeAmountOf(manualTotalText);
        // While the field holds something unusable, the total falls back to the discount and extra
        // left by the last valid entry.
        if (typed && *typed >= 0) {
            return *typed;
        }
    }
    return computedTotal();
}

double BillingDialogController::discountPercent() const {
    const qint64 taxable = taxableTotal();
    if (taxable > 0 && m_discount > 0) {
        return m_discount / static_cast<double>(taxable) * 100;
    }
    return 0;
}

QString BillingDialogController::formatPercent(double x) {
    const double r = std::round(x);
    // The tolerance lets a floating-point result such as 49.99999 print as "50".
    if (std::abs(x - r) < 0.0001) {
        return QString::number(static_cast<qint64>(r));
    }
    return QString::number(x, 'f', 2);
}

void BillingDialogController::applyDiscountAmount(const QString& text) {
    if (m_isSyncing) {
        return;
    }
    const QString trimmed = text.trimmed();
    const std::optional<double> parsed = decimalOf(trimmed);
    // Empty text goes on as a discount of 0; other unreadable text returns before anything
    // changes.
    if (!trimmed.isEmpty() && !parsed) {
        return;
    }
    discountAmountText = text;
    const double a = std::clamp(parsed.value_or(0), 0.0, static_cast<double>(taxableTotal()));
    m_useManualTotal = false;
    m_discount = a;
    m_extra = 0;
    m_isSyncing = true;
    // The text stays as typed unless the clamp changed its value: 2000 on a bill of 1049 becomes
    // "1049".
    if (parsed && *parsed != a) {
        discountAmountText = QString::number(roundHalfAway(a));
    }
    discountPercentText = formatPercent(discountPercent());
    manualTotalText = QString::number(computedTotal());
    m_isSyncing = false;
    updatePaymentAmounts();
}

void BillingDialogController::applyDiscountPercent(const QString& text) {
    if (m_isSyncing) {
        return;
    }
    const QString trimmed = text.trimmed();
    const std::optional<double> parsed = decimalOf(trimmed);
    if (!trimmed.isEmpty() && !parsed) {
        return;
    }
    discountPercentText = text;
    const double p = std::clamp(parsed.value_or(0), 0.0, 100.0);
    m_useManualTotal = false;
    // Kept unrounded: 12.5 % of 1049 is 131.125, shown as 131, and the total is rounded from
    // 917.875 to 918.
    m_discount = static_cast<double>(taxableTotal()) * p / 100;
    m_extra = 0;
    m_isSyncing = true;
    if (parsed && *parsed != p) {
        discountPercentText = formatPercent(p);
    }
    discountAmountText = QString::number(roundHalfAway(m_discount));
    manualTotalText = QString::number(computedTotal());
    m_isSyncing = false;
    updatePaymentAmounts();
}

// Without commit, a half-typed number already moves the discount and the split, but the field
// itself is not rewritten during typing.
void BillingDialogController::setManualTotalText(const QString& text) {
    manualTotalText = text;
    recalculateFromFinalAmount(false);
}

void BillingDialogController::applyManualTotal() {
    recalculateFromFinalAmount(true);
}

void BillingDialogController::startEditingTotal() {
    manualTotalText = QString::number(total());
    m_isEditingTotal = true;
}

void BillingDialogController::recalculateFromFinalAmount(bool commit) {
    const std::optional<qint64> typed = wholeAmountOf(manualTotalText);
    if (!typed || *typed < 0) {
        return;
    }
    const qint64 t = *typed;
    m_useManualTotal = true;
    if (commit) {
        // Cleared before the sync below, which rewrites the total field only once editing has
        // ended.
        m_isEditingTotal = false;
        manualTotalText = QString::number(t);
    }
    const qint64 taxable = taxableTotal();
    // At most one of the two amounts is non-zero afterwards: against 1049, typing 1000 gives a
    // discount of 49, and 1100 an extra of 51.
    if (t < taxable) {
        m_discount = static_cast<double>(taxable - t);
        m_extra = 0;
    } else if (t > taxable) {
        m_discount = 0;
        m_extra = static_cast<double>(t - taxable);
    } else {
        m_discount = 0;
        m_extra = 0;
    }
    syncDiscountFieldsFromState(commit);
    updatePaymentAmounts();
}

void BillingDialogController::syncDiscountFieldsFromState(bool commit) {
    if (m_isSyncing) {
        return;
    }
    m_isSyncing = true;
    discountAmountText = QString::number(roundHalfAway(m_discount));
    discountPercentText = formatPercent(discountPercent());
    if (commit && !m_isEditingTotal) {
        manualTotalText = QString::number(total());
    }
    m_isSyncing = false;
}

void BillingDialogController::setPaymentMode(PaymentMode mode) {
    m_paymentMode = mode;
    updatePaymentAmounts();
}

void BillingDialogController::updatePaymentAmounts() {
    // The current cash text goes in and is then replaced, so a switch from online to both starts
    // with cash at 0.
    PaymentParts parts = paymentPartsFor(m_paymentMode, total(), cashText);
    cashText = std::move(parts.cash);
    onlineText = std::move(parts.online);
}

void BillingDialogController::setCashText(const QString& text) {
    // std::clamp needs an upper bound not below the lower one, so a negative total is raised to 0
    // first.
    const qint64 t = std::max<qint64>(total(), 0);
    // A negative or unreadable part counts 0; a part above the total is the total.
    const qint64 a = std::clamp(wholeAmountOf(text).value_or(0), qint64(0), t);
    // Text that already spells the accepted amount is kept, surrounding spaces included. The other
    // part is the remainder, so 200 of 1049 leaves 849.
    cashText = QString::number(a) == text.trimmed() ? text : QString::number(a);
    onlineText = QString::number(t - a);
}

void BillingDialogController::setOnlineText(const QString& text) {
    const qint64 t = std::max<qint64>(total(), 0);
    const qint64 a = std::clamp(wholeAmountOf(text).value_or(0), qint64(0), t);
    onlineText = QString::number(a) == text.trimmed() ? text : QString::number(a);
    cashText = QString::number(t - a);
}

qint64 BillingDialogController::cashAmount() const {
    return std::max<qint64>(wholeAmountOf(cashText).value_or(0), 0);
}

qint64 BillingDialogController::onlineAmount() const {
    return std::max<qint64>(wholeAmountOf(onlineText).value_or(0), 0);
}

} // namespace velmora
