/*
 * Works out the two taxes of a bill in whole rupees, from a subtotal and rates or from a stored
 * bill, and writes rates as text. For a stored bill the sources are tried in a fixed order: stored
 * amounts, then a lone total, then calculation, so the first usable one decides.
 */
#include "app/core/utils/tax_calculator.h"

#include "app/records/bill.h"

#include <cmath>
#include <optional>

namespace velmora {

namespace {

// std::llround rounds halves away from zero.
qint64 roundRupees(double value) {
    return static_cast<qint64>(std::llround(value));
}

// A stored number (integer or decimal); anything else counts as missing.
std::optional<double> storedNumber(const docstore::Map& map, const QString& key) {
    const docstore::Value value = map.value(key);
    if (!value.isNumber()) {
        return std::nullopt;
    }
    return value.toDouble();
}

} // namespace

TaxBreakdown TaxCalculator::calculate(double subtotal, double cgstPercentage,
                                      double sgstPercentage) {
    // Rounding each amount separately can differ from rounding the sum: 10 at 5 and 5 percent
    // gives 0.5 twice, so 1 + 1 = 2 and not 1.
    const qint64 cgstAmount = roundRupees(subtotal * cgstPercentage / 100.0);
    const qint64 sgstAmount = roundRupees(subtotal * sgstPercentage / 100.0);
    return TaxBreakdown(cgstPercentage, sgstPercentage, cgstAmount, sgstAmount);
}

TaxBreakdown TaxCalculator::fromTransaction(const docstore::Map& transaction) {
    const double subtotal = storedNumber(transaction, BillFields::subtotal).value_or(0.0);
    const double cgstPercentage =
        storedNumber(transaction, BillFields::cgstPercentage).value_or(0.0);
    const double sgstPercentage =
        storedNumber(transaction, BillFields::sgstPercentage).value_or(0.0);
    const std::optional<double> cgstAmount = storedNumber(transaction, BillFields::cgstAmount);
    const std::optional<double> sgstAmount = storedNumber(transaction, BillFields::sgstAmount);

    // One stored amount is enough, even a 0; the other then counts as 0 and is not computed from
    // its rate.
    if (cgstAmount.has_value() || sgstAmount.has_value()) {
        return TaxBreakdown(cgstPercentage, sgstPercentage, roundRupees(cgstAmount.value_or(0.0)),
                            roundRupees(sgstAmount.value_or(0.0)));
    }
    // Older bills kept only the total tax; without rates it is shown as one amount.
    const qint64 tax = roundRupees(storedNumber(transaction, BillFields::tax).value_or(0.0));
    // The total is already rounded, so 0.5 qualifies as 1, while 0.4 becomes 0 and falls through
    // to the calculation. The whole total goes into the CGST amount.
    if (tax >= 1 && cgstPercentage == 0.0 && sgstPercentage == 0.0) {
        return TaxBreakdown(0.0, 0.0, tax, 0);
    }
    return calculate(subtotal, cgstPercentage, sgstPercentage);
}

QString TaxCalculator::formatPercent(double rate) {
    // Also catches -0.0, which compares equal to 0.0.
    if (rate == 0.0) {
        return QStringLiteral("0");
    }
    if (rate == std::round(rate)) {
        return QString::number(rate, 'f', 0);
    }
    QString text = QString::number(rate, 'f', 2);
    // Only text with a decimal point gets here, so the loop stops at the point at the latest:
    // "100.00" becomes "100." and then "100".
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

} // namespace velmora
