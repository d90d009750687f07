#pragma once

#include <QString>

namespace velmora::dates {

// Money in a locale's currency format, rounded half away from zero to `decimals` digits. The
// default is what the screens show: en_IN with "₹" directly before the amount and Indian digit
// grouping: 123456.5 gives "₹1,23,456.50"; with 0 decimals "₹1,23,457".
// An empty symbol keeps the locale's own currency symbol.
QString formatCurrency(double amount, int decimals = 2, const QString& locale = "en_IN",
                       const QString& symbol = QStringLiteral("\u20B9"));

// A number by an ICU decimal pattern ("#,##0.00", "0.##") with the locale's symbols, rounded
// half away from zero.
QString formatNumber(double value, const QString& pattern, const QString& locale = "en_US");

} // namespace velmora::dates
