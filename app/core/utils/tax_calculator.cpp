#include "app/core/utils/tax_calculator.h"

#include <cmath>

namespace velmora {

namespace {

// std::llround rounds halves away from zero.
qint64 roundRupees(double value) {
    return static_cast<qint64>(std::llround(value));
}

} // namespace

TaxBreakdown TaxCalculator::calculate(double subtotal, double cgstPercentage,
                                      double sgstPercentage) {
    const qint64 cgstAmount = roundRupees(subtotal * cgstPercentage / 100.0);
    const qint64 sgstAmount = roundRupees(subtotal * sgstPercentage / 100.0);
    return TaxBreakdown(cgstPercentage, sgstPercentage, cgstAmount, sgstAmount);
}

QString TaxCalculator::formatPercent(double rate) {
    if (rate == 0.0) {
        return QStringLiteral("0");
    }
    if (rate == std::round(rate)) {
        return QString::number(rate, 'f', 0);
    }
    QString text = QString::number(rate, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

} // namespace velmora
