/*
 * Checks the tax arithmetic, the test for any tax, the text form of rates and the reading of
 * stored bills, each with literal expected values. The stored bill cases walk through the order in
 * which fromTransaction picks its source, so a change to that order shows up there.
 */
#include "app/core/utils/tax_calculator.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TaxCalculatorTest, CalculateRoundsEachAmountHalfAwayFromZero) {
    struct Case {
        double subtotal, cgst, sgst;
        qint64 cgstAmount, sgstAmount;
    };
    // The half cases matter most: 10 * 5 / 100 is 0.5 and must give 1, and -10 must give -1, which
    // rounding to even or always upwards would not.
    const Case cases[] = {
        {1000, 2.5, 2.5, 25, 25}, // exact
        {150, 2.5, 2.5, 4, 4},    // 3.75 each, rounded separately (sum 7.5 would give 8)
        {30, 2.5, 2.5, 1, 1},     // 0.75 each
        {10, 5, 0, 1, 0},         // 0.5 goes up
        {30, 5, 5, 2, 2},         // 1.5 goes up
        {-10, 5, 5, -1, -1},      // -0.5 goes away from zero
        {0, 2.5, 2.5, 0, 0},      {99.99, 9, 9, 9, 9}, // decimal subtotal: 8.9991
    };
    for (const Case& c : cases) {
        const TaxBreakdown b = TaxCalculator::calculate(c.subtotal, c.cgst, c.sgst);
        EXPECT_EQ(b.cgstAmount(), c.cgstAmount) << c.subtotal << " @ " << c.cgst;
        EXPECT_EQ(b.sgstAmount(), c.sgstAmount) << c.subtotal << " @ " << c.sgst;
        // The rates must come back exactly as given, since only the amounts are rounded.
        EXPECT_EQ(b.cgstPercentage(), c.cgst);
        EXPECT_EQ(b.sgstPercentage(), c.sgst);
    }
}

TEST(TaxCalculatorTest, HasTaxWhenTheAmountsAddUpToMoreThanZero) {
    EXPECT_FALSE(TaxCalculator::calculate(0, 2.5, 2.5).hasTax());
    EXPECT_FALSE(TaxCalculator::calculate(1000, 0, 0).hasTax());
    EXPECT_TRUE(TaxBreakdown(0, 0, 1, 0).hasTax());
    // Amounts of 1 and -1 cancel out, so it is the sum that counts and not whether one of them
    // differs from zero.
    EXPECT_FALSE(TaxBreakdown(0, 0, 1, -1).hasTax());
}

TEST(TaxCalculatorTest, FormatPercent) {
    struct Case {
        double rate;
        const char* text;
    };
    // 2.999 is not whole, so it passes through "3.00" before its zeros are dropped, and 0.001
    // likewise through "0.00". 18.125 is exact in binary, which makes it a true tie, expected to
    // go up.
    const Case cases[] = {
        {0.0, "0"},     {-0.0, "0"},    {9.0, "9"},       {12, "12"},
        {2.50, "2.5"},  {2.25, "2.25"}, {2.999, "3"},     {0.001, "0"},
        {-2.5, "-2.5"}, {10.5, "10.5"}, {100.001, "100"}, {18.125, "18.13"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaxCalculator::formatPercent(c.rate), QString::fromUtf8(c.text)) << c.rate;
    }
}

TEST(TaxCalculatorTest, FromTransactionReadsStoredBills) {
    using docstore::Map;
    struct Case {
        const char* what;
        Map bill;
        TaxBreakdown expected;
    };
    // Field names are written out here, so the rows also pin the names behind BillFields. In the
    // second row the total of 99 is ignored because amounts are stored; in the old bill with a
    // rate, 1000 * 2.5 / 100 = 25 replaces the total of 50. In the last row the text "7" is no
    // stored amount, so the bill falls through to a calculation from zeros.
    const Case cases[] = {
        {"stored amounts win, nothing recomputed",
         Map{{"subtotal", 1000}, {"cgstPercentage", 2.5}, {"cgstAmount", 24.6}},
         TaxBreakdown(2.5, 0, 25, 0)},
        {"integer amounts and rates",
         Map{{"subtotal", 200},
             {"cgstPercentage", 9},
             {"sgstPercentage", 9},
             {"cgstAmount", 18},
             {"sgstAmount", 18},
             {"tax", 99}},
         TaxBreakdown(9, 9, 18, 18)},
        {"only sgstAmount", Map{{"sgstAmount", 2.5}}, TaxBreakdown(0, 0, 0, 3)},
        {"old bill with a tax total and no rates", Map{{"subtotal", 1000}, {"tax", 50}},
         TaxBreakdown(0, 0, 50, 0)},
        {"old bill with a rate is recomputed",
         Map{{"subtotal", 1000}, {"tax", 50}, {"cgstPercentage", 2.5}},
         TaxBreakdown(2.5, 0, 25, 0)},
        {"tax below one rupee", Map{{"subtotal", 10}, {"tax", 0.4}}, TaxBreakdown(0, 0, 0, 0)},
        {"tax 0.5 rounds to one rupee", Map{{"subtotal", 10}, {"tax", 0.5}},
         TaxBreakdown(0, 0, 1, 0)},
        {"rates only", Map{{"subtotal", 150}, {"cgstPercentage", 2.5}, {"sgstPercentage", 2.5}},
         TaxBreakdown(2.5, 2.5, 4, 4)},
        {"empty bill", Map{}, TaxBreakdown(0, 0, 0, 0)},
        {"non-numbers count as missing",
         Map{{"subtotal", "100"}, {"cgstAmount", "7"}, {"cgstPercentage", "5"}, {"tax", nullptr}},
         TaxBreakdown(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Equality covers the rates as well as the amounts, so each expected value has to state
        // the rates read from the bill too.
        EXPECT_EQ(TaxCalculator::fromTransaction(c.bill), c.expected) << c.what;
    }
}

} // namespace
} // namespace velmora
