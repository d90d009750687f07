/*
 * Checks the billing arithmetic with small round numbers. No tax rates are set, so a computed
 * total is just the subtotal less the discount.
 */
#include "app/features/transactions/controllers/final_billing_controller.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using Mode = FinalBillingController::PaymentMode;

OrderLine line(const char* name, qint64 qty, double price) {
    return OrderLine(Map{{"name", name}, {"qty", qty}, {"price", price}});
}

TEST(FinalBillingControllerTest, QuantitiesAndTheDiscountThatFollowsThem) {
    FinalBillingController c({line("Tea", 1, 50), line("Toast", 1, 50)});
    c.setPercentText("10");
    EXPECT_EQ(c.amountText, "10");
    c.increment(0);
    EXPECT_EQ(c.lastQuantity(0), 1);
    EXPECT_EQ(c.lines()[0].quantity(), 2);
    EXPECT_EQ(c.amountText, "15"); // 10 % of the new subtotal 150
    // Clearing the percentage keeps the last discount amount in the total.
    c.setPercentText("");
    // The amount of 15 outlives its percentage: 150 - 15 = 135.
    EXPECT_EQ(c.total(), 135);

    c.decrement(1); // quantity 1: removed
    ASSERT_EQ(c.lines().size(), 1);
    // Tea stands at 2 after the increment, so the first call lowers it to 1 and the second removes
    // it.
    c.decrement(0);
    c.decrement(0);
    EXPECT_TRUE(c.lines().isEmpty());
}

TEST(FinalBillingControllerTest, TypedTotalsAndTheSplit) {
    FinalBillingController c({line("Thali", 1, 100)});
    c.startEditingTotal();
    c.totalText = "0";
    EXPECT_TRUE(c.applyManualTotal());
    EXPECT_EQ(c.discountAmount(), 100);
    EXPECT_EQ(c.percentText, "100.00");
    c.startEditingTotal();
    c.totalText = "150";
    EXPECT_TRUE(c.applyManualTotal());
    // 150 exceeds the subtotal of 100, so the discount stops at 0 and total() answers from the
    // typed text.
    EXPECT_EQ(c.discountAmount(), 0);
    EXPECT_EQ(c.total(), 150);
    c.startEditingTotal();
    c.totalText = "12.5";
    EXPECT_FALSE(c.applyManualTotal());
    EXPECT_TRUE(c.isEditingTotal());

    FinalBillingController split({line("Biryani", 2, 250)});
    split.setPaymentMode(Mode::both);
    split.setCashText("800");
    // 800 is cut to the total of 2 × 250, leaving nothing for the online side.
    EXPECT_EQ(split.cashText, "500");
    EXPECT_EQ(split.onlineText, "0");
    split.setCashText("200");
    EXPECT_EQ(split.onlineText, "300");
}

} // namespace
} // namespace velmora
