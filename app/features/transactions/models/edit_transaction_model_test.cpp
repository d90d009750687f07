/*
 * Checks the bill editor's arithmetic on small bills whose results can be worked out by hand. Each
 * test builds a model from a stored map, applies edits as the editor would, and compares the field
 * texts, the total and often the map from prepareSave. Together they cover the payment split, the
 * manual total, kept taxes and extra charges, menu items and refused saves.
 */
#include "app/features/transactions/models/edit_transaction_model.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;

Map line(const char* name, int qty, const Value& price) {
    return Map{{"name", name}, {"qty", qty}, {"price", price}};
}

// Two lines of 450 and 50, no tax: lowering the second line to 0 makes the total 450.
Map billOf500(int cash, int online) {
    // No tax rates are given, so the model starts with the stored tax of 0 kept. After a line
    // change the rates are still 0, and the tax stays 0.
    return Map{{"billId", "BILL-20260309-0007"},
               {"table", "Table 2"},
               {"items", Array{line("Thali", 1, 450), line("Lassi", 1, 50)}},
               {"subtotal", 500},
               {"tax", 0},
               {"discount", 0},
               {"total", 500},
               {"cashAmount", cash},
               {"onlineAmount", online}};
}

TEST(EditTransactionModelTest, ThePaymentSplitFollowsTheTotal) {
    struct Case {
        int cash, online, expectedCash, expectedOnline;
    };
    // One case for each way the payment is fitted to 450: cash only, online only, and both, where
    // online keeps its 200 and cash drops from 300 to 250.
    for (const Case& c : {Case{500, 0, 450, 0}, Case{0, 500, 0, 450}, Case{300, 200, 250, 200}}) {
        EditTransactionModel model("t1", billOf500(c.cash, c.online));
        EXPECT_FALSE(model.useManualTotal());
        model.updateItemQty(1, -1);
        EXPECT_EQ(model.total(), 450);
        EXPECT_EQ(model.cashText, QString::number(c.expectedCash)) << c.cash << "/" << c.online;
        EXPECT_EQ(model.onlineText, QString::number(c.expectedOnline)) << c.cash << "/" << c.online;
        const auto saved = model.prepareSave();
        ASSERT_TRUE(saved.changed) << saved.message.toStdString();
        EXPECT_EQ(saved.changed->value("items").toArray().size(), 1); // the line at 0 is dropped
        EXPECT_EQ(model.items().size(), 2);                           // but stays listed
    }
}

TEST(EditTransactionModelTest, AManualTotalSetsTheDiscount) {
    Map bill{{"items", Array{line("Biryani", 2, 210)}},
             {"subtotal", 420},
             {"tax", 20},
             {"discount", 0},
             {"total", 440},
             {"cashAmount", 440},
             {"onlineAmount", 0}};
    EditTransactionModel model("t1", bill);
    model.startEditingTotal();
    EXPECT_EQ(model.totalText, "440");
    // A refused text must leave both the edit mode and the discount as they were.
    for (const char* refused : {"-5", "abc", ""}) {
        model.setTotalText(refused);
        EXPECT_FALSE(model.applyManualTotal()) << refused;
        EXPECT_TRUE(model.isEditingTotal());
        EXPECT_EQ(model.discountText, "0");
    }
    // The spaces are trimmed before the text is read. Subtotal 420 and tax 20 make 440, so 400
    // means a discount of 40.
    model.setTotalText(" 400 ");
    ASSERT_TRUE(model.applyManualTotal());
    EXPECT_EQ(model.discountText, "40");
    EXPECT_EQ(model.total(), 400);
    EXPECT_EQ(model.cashText, "400");
    model.startEditingTotal();
    // The discount is worked out from 440 again, not from the earlier 400. As 500 is above it, the
    // discount stops at 0 and the total stands only because it was set by hand.
    model.setTotalText("500");
    ASSERT_TRUE(model.applyManualTotal());
    EXPECT_EQ(model.discountText, "0");
    EXPECT_EQ(model.total(), 500);
    // A change of the discount ends the total set by hand.
    model.setDiscountText("10");
    EXPECT_FALSE(model.useManualTotal());
    EXPECT_EQ(model.total(), 430);
}

TEST(EditTransactionModelTest, TheExtraChargeAndTheBillsOwnTaxesAreKept) {
    // With rates of its own and an extra charge of 20.
    Map withRates{{"items", Array{line("Paneer", 2, 250)}},
                  {"subtotal", 500},
                  {"tax", 26},
                  {"cgstPercentage", 2.5},
                  {"sgstPercentage", 2.5},
                  {"cgstAmount", 13},
                  {"sgstAmount", 13},
                  {"discount", 0},
                  {"extra", 20},
                  {"total", 546},
                  {"cashAmount", 546},
                  {"onlineAmount", 0}};
    EditTransactionModel rated("t1", withRates);
    // The parts give 500 + 26 + 20 = 546, the stored total, so it is not taken for one set by
    // hand.
    EXPECT_FALSE(rated.useManualTotal());
    EXPECT_EQ(rated.total(), 546);
    rated.takeRestaurantRates(9, 9); // the restaurant's rates changed since: not this bill's
    rated.updateItemQty(0, +1);
    EXPECT_EQ(rated.taxText, "38"); // 750 at 2.5 % + 2.5 %: 19 + 19
    EXPECT_EQ(rated.total(), 750 + 38 + 20);
    const auto saved = rated.prepareSave();
    ASSERT_TRUE(saved.changed);
    EXPECT_EQ(saved.changed->value("extra"), Value(20));
    // Online is 0, so cash takes the whole new total of 808.
    EXPECT_EQ(saved.changed->value("total"), Value(808));
    EXPECT_EQ(saved.changed->value("cashAmount"), Value(808));

    // Without rates: the stored tax stands until a line changes, then the restaurant's rates.
    Map withoutRates{{"items", Array{line("Tea", 10, 50)}},
                     {"subtotal", 500},
                     {"tax", 50},
                     {"discount", 0},
                     {"total", 550},
                     {"cashAmount", 550},
                     {"onlineAmount", 0}};
    EditTransactionModel unrated("t2", withoutRates);
    // The rates are only remembered at this point, which is why the tax below is still 50.
    unrated.takeRestaurantRates(2.5, 2.5);
    EXPECT_EQ(unrated.taxText, "50");
    EXPECT_EQ(unrated.total(), 550);
    // The bill has no separate tax amounts, so the stored tax is held whole in one of them with
    // both rates 0.
    EXPECT_EQ(unrated.taxBreakdown(), TaxBreakdown(0, 0, 50, 0));
    // The first line change ends the kept tax: 8 × 50 = 400, taxed at 10 + 10.
    unrated.updateItemQty(0, -2);
    EXPECT_EQ(unrated.taxText, "20"); // 400 at 2.5 % + 2.5 %
    EXPECT_EQ(unrated.total(), 420);

    // A bill stored without `extra` whose total holds more than its parts: that stays in it.
    Map implied{{"items", Array{line("Tea", 10, 50)}},
                {"subtotal", 500},
                {"tax", 26},
                {"cgstPercentage", 2.5},
                {"sgstPercentage", 2.5},
                {"discount", 0},
                {"total", 546},
                {"cashAmount", 546},
                {"onlineAmount", 0}};
    EditTransactionModel older("t3", implied);
    // 546 - 500 - 26 leaves 20. The tax recalculated from the rates is 13 + 13 = 26 as well, so
    // the fields give the stored total.
    EXPECT_EQ(older.extra(), 20);
    EXPECT_FALSE(older.useManualTotal());
}

TEST(EditTransactionModelTest, MenuItemsAddOrRaiseALine) {
    EditTransactionModel model("t1", billOf500(500, 0));
    // The quantity goes from 1 to 2 at the stored price of 50, not the 80 passed in.
    model.addItemFromMenu(Value("Lassi"), Value(80)); // same name: its own price stays
    // A price that is not whole is rounded when the line is made, so 12.5 is stored as 13.
    model.addItemFromMenu(Value("Chai"), Value(12.5));
    // An item without a name is ignored, so the list ends with three lines.
    model.addItemFromMenu(Value(""), Value(10));
    ASSERT_EQ(model.items().size(), 3);
    EXPECT_EQ(model.items()[1].value("qty"), Value(2));
    EXPECT_EQ(model.items()[1].value("price"), Value(50));
    EXPECT_EQ(model.items()[2], (Map{{"name", "Chai"}, {"qty", 1}, {"price", 13}}));
    EXPECT_EQ(model.total(), 450 + 100 + 13);
}

TEST(EditTransactionModelTest, RefusedSaves) {
    struct Case {
        const char* what;
        QString documentId;
        // Runs on a fresh model just before prepareSave, to bring about the state that must be
        // refused.
        std::function<void(EditTransactionModel&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no id", " ", [](EditTransactionModel&) {},
         "Missing transaction id. Go back and open the transaction again."},
        {"every line at 0", "t1",
         [](EditTransactionModel& m) {
             // The total and the payment are both 0 here and agree, so only the check for
             // remaining lines can refuse this save.
             m.updateItemQty(0, -1);
             m.updateItemQty(1, -1);
         },
         "Keep at least one item with quantity greater than 0."},
        {"online above the total", "t1",
         [](EditTransactionModel& m) {
             // The line change lowers the total to 450. With both payment fields in use, cash
             // becomes 450 - 480 = -30, the amount the message shows.
             m.setCashText("100");
             m.setOnlineText("480");
             m.updateItemQty(1, -1);
         },
         "Cash (\u20B9-30) + Online (\u20B9480) must equal total (\u20B9450)."},
        {"a negative total", "t1",
         [](EditTransactionModel& m) {
             // The discount change ends the edit of the total just begun, so the total is computed
             // as 500 - 900 = -400.
             m.startEditingTotal();
             m.setDiscountText("900");
         },
         "Total cannot be negative."},
    };
    for (const Case& c : cases) {
        // The cases do not affect each other, as each gets its own model of the 500 bill paid in
        // cash.
        EditTransactionModel model(c.documentId, billOf500(500, 0));
        c.change(model);
        const auto saved = model.prepareSave();
        EXPECT_FALSE(saved.changed) << c.what;
        EXPECT_EQ(saved.message, QString::fromUtf8(c.message)) << c.what;
    }
}

} // namespace
} // namespace velmora
