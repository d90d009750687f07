/*
 * Drives small bills through discounts, typed totals and payment splits, checking that texts,
 * amounts and total agree along the way. The first three cases are sequences on one controller
 * with a taxable total of 1049, so later expectations depend on the calls before them. The last
 * case has no tax and a line with missing fields.
 */
#include "app/features/transactions/controllers/billing_dialog_controller.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using Mode = BillingDialogController::PaymentMode;

// One line of 999 at 2.5 % + 2.5 %: CGST 25, SGST 25, taxable total 1049.
BillingDialogController order999() {
    return BillingDialogController({OrderLine(Map{{"name", "Thali"}, {"qty", 1}, {"price", 999}})},
                                   2.5, 2.5);
}

TEST(BillingDialogControllerTest, DiscountByPercentageAndByAmount) {
    BillingDialogController c = order999();
    EXPECT_EQ(c.taxBreakdown().cgstAmount(), 25);
    EXPECT_EQ(c.taxBreakdown().sgstAmount(), 25);
    EXPECT_EQ(c.taxableTotal(), 1049);
    EXPECT_EQ(c.manualTotalText, "1049");
    EXPECT_EQ(c.cashText, "1049");

    c.applyDiscountPercent("10");
    EXPECT_DOUBLE_EQ(c.discount(), 104.9);
    // Only the shown text is rounded; the total comes from 1049 - 104.9 = 944.1.
    EXPECT_EQ(c.discountAmountText, "105");
    EXPECT_EQ(c.total(), 944);
    EXPECT_EQ(BillingDialogController::roundHalfAway(c.discount()), 105);

    c.applyDiscountPercent("12.5");
    EXPECT_DOUBLE_EQ(c.discount(), 131.125);
    EXPECT_EQ(c.discountAmountText, "131");
    EXPECT_EQ(c.total(), 918);

    // The percentage is clamped to 100 and its field rewritten, so the discount is the whole 1049
    // and nothing is left to pay.
    c.applyDiscountPercent("150");
    EXPECT_EQ(c.discountPercentText, "100");
    EXPECT_EQ(c.total(), 0);

    c.applyDiscountAmount("2000");
    EXPECT_EQ(c.discountAmountText, "1049");

    // Clearing a field: discount 0, the field stays empty.
    c.applyDiscountAmount("");
    EXPECT_EQ(c.discount(), 0);
    EXPECT_EQ(c.discountAmountText, "");
    // Not a number: ignored.
    c.applyDiscountPercent("5");
    c.applyDiscountPercent("abc");
    EXPECT_EQ(c.discountPercentText, "5");
    // Still 5 % of 1049, from the last entry that could be read.
    EXPECT_NEAR(c.discount(), 52.45, 1e-9);
}

TEST(BillingDialogControllerTest, ManualTotalBecomesADiscountOrAnExtra) {
    BillingDialogController c = order999();
    c.startEditingTotal();
    c.setManualTotalText("1000");
    c.applyManualTotal();
    EXPECT_FALSE(c.isEditingTotal());
    EXPECT_EQ(c.discount(), 49);
    EXPECT_EQ(c.extra(), 0);
    // 49 / 1049 is about 4.671 %, and a value that is not whole is shown with two decimals.
    EXPECT_EQ(c.discountPercentText, "4.67");
    EXPECT_EQ(c.total(), 1000);

    c.setManualTotalText("1100");
    c.applyManualTotal();
    EXPECT_EQ(c.discount(), 0);
    EXPECT_EQ(c.extra(), 51);
    EXPECT_EQ(c.discountPercentText, "0");
    EXPECT_EQ(c.total(), 1100);

    // Invalid entries change nothing.
    c.setManualTotalText("-5");
    // total() cannot use this text, so it computes 1049 + 51 from the amounts the entry of 1100
    // left behind.
    EXPECT_EQ(c.total(), 1100);
    c.setManualTotalText("abc");
    EXPECT_EQ(c.extra(), 51);

    // A discount after a manual total drops it and the extra charge.
    c.applyDiscountAmount("10");
    EXPECT_FALSE(c.useManualTotal());
    EXPECT_EQ(c.extra(), 0);
    EXPECT_EQ(c.total(), 1039);
}

TEST(BillingDialogControllerTest, PaymentSplitStaysWithinTheTotal) {
    BillingDialogController c = order999();
    c.setPaymentMode(Mode::both);
    EXPECT_EQ(c.cashText, "1049");
    EXPECT_EQ(c.onlineText, "0");
    // Passing through online sets the cash text to 0, and the following switch to both splits from
    // that text instead of returning to all cash.
    c.setPaymentMode(Mode::online);
    c.setPaymentMode(Mode::both);
    EXPECT_EQ(c.cashText, "0");
    EXPECT_EQ(c.onlineText, "1049");

    c.setCashText("5000");
    EXPECT_EQ(c.cashText, "1049");
    EXPECT_EQ(c.onlineText, "0");
    c.setCashText("200");
    EXPECT_EQ(c.onlineText, "849");
    // A negative part is refused (0), the other part takes the total.
    c.setOnlineText("-300");
    EXPECT_EQ(c.onlineText, "0");
    EXPECT_EQ(c.cashText, "1049");
    EXPECT_EQ(c.cashAmount() + c.onlineAmount(), 1049);
}

TEST(BillingDialogControllerTest, NoTaxAndOddLines) {
    // The first line has no price and is worth 0, so the subtotal is 3 * 10.5 = 31.5.
    BillingDialogController c(
        {OrderLine(Map{{"qty", 2}}), OrderLine(Map{{"name", "Chai"}, {"qty", 3}, {"price", 10.5}})},
        0, 0);
    EXPECT_FALSE(c.taxBreakdown().hasTax());
    EXPECT_EQ(c.taxableTotal(), 32); // 31.5 rounds away from zero
    EXPECT_EQ(BillingDialogController::formatPercent(33.333), "33.33");
    EXPECT_EQ(BillingDialogController::formatPercent(12.5), "12.50");
    EXPECT_EQ(BillingDialogController::formatPercent(50), "50");
}

} // namespace
} // namespace velmora
