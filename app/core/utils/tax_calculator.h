#pragma once

#include <QString>

#include "platform/docstore/value.h"

namespace velmora {

// The CGST and SGST of one bill: the two rates in percent and their amounts in whole rupees.
class TaxBreakdown {
public:
    constexpr TaxBreakdown() = default;
    constexpr TaxBreakdown(double cgstPercentage, double sgstPercentage, qint64 cgstAmount,
                           qint64 sgstAmount)
        : m_cgstPercentage(cgstPercentage)
        , m_sgstPercentage(sgstPercentage)
        , m_cgstAmount(cgstAmount)
        , m_sgstAmount(sgstAmount) {}

    double cgstPercentage() const { return m_cgstPercentage; }
    double sgstPercentage() const { return m_sgstPercentage; }
    qint64 cgstAmount() const { return m_cgstAmount; }
    qint64 sgstAmount() const { return m_sgstAmount; }

    bool hasTax() const { return m_cgstAmount + m_sgstAmount > 0; }

    bool operator==(const TaxBreakdown&) const = default;

private:
    double m_cgstPercentage = 0.0;
    double m_sgstPercentage = 0.0;
    qint64 m_cgstAmount = 0;
    qint64 m_sgstAmount = 0;
};

// How every screen and receipt taxes a bill, so a bill is taxed, shown and printed alike
// everywhere. Stateless.
class TaxCalculator {
public:
    // Each amount is subtotal * rate / 100 rounded on its own, halves away from zero.
    static TaxBreakdown calculate(double subtotal, double cgstPercentage, double sgstPercentage);

    // The taxes of a stored bill. Stored amounts are taken as they are (rounded to rupees);
    // an old bill with only a `tax` total and no rates shows that total as one amount; anything
    // else is computed from its subtotal and rates.
    static TaxBreakdown fromTransaction(const docstore::Map& transaction);

    // A rate for display: "5", "2.5", "2.25"; at most two decimals, no trailing zeros.
    static QString formatPercent(double rate);
};

} // namespace velmora
