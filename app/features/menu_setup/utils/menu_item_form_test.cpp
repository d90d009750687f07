/*
 * Checks the menu item form without any user interface or database, from typed text to written
 * fields and from stored fields back to text. The small functions for price errors, price display
 * and variant names are tested through tables or single values. The form tests then switch one
 * form object between modes, since a switch must keep the other texts while changing what is
 * validated and written. The last test feeds in stored maps, including incomplete and malformed
 * ones.
 */
#include "app/features/menu_setup/utils/menu_item_form.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;

// A delete is stored in the map as a transform value, not as a missing key. The kind is read only
// after isTransform has confirmed that there is a transform to look at.
bool isDelete(const Value& value) {
    return value.isTransform() && value.transform()->kind == docstore::TransformKind::deleteField;
}

TEST(MenuItemFormTest, PriceValidation) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Blank text asks for a price, while text that is present but unusable is called invalid.
    // "inf" and "nan" are listed because the number parser accepts them and only the finite check
    // turns them away.
    const QList<Case> cases{
        {" 250 ", ""},
        {"0", ""},
        {"12.5", ""},
        {"", "Enter price"},
        {"   ", "Enter price"},
        {"-5", "Enter a valid price"},
        {"abc", "Enter a valid price"},
        {"1,5", "Enter a valid price"},
        {"inf", "Enter a valid price"},
        {"nan", "Enter a valid price"},
    };
    // The typed text is printed on failure to show which row of the table broke.
    for (const auto& c : cases) {
        EXPECT_EQ(menuPriceError(QString::fromLatin1(c.text), "price"),
                  QString::fromLatin1(c.error))
            << c.text;
    }
    EXPECT_EQ(menuPriceError("", "half price"), "Enter half price");
    EXPECT_EQ(menuPriceError("x", "full price"), "Enter a valid full price");
}

TEST(MenuItemFormTest, FormatsPrices) {
    EXPECT_EQ(formatMenuPrice(Value()), "");
    // A whole double and an integer take different branches but must look the same in the field,
    // without a decimal point.
    EXPECT_EQ(formatMenuPrice(Value(250.0)), "250");
    EXPECT_EQ(formatMenuPrice(Value(120)), "120");
    EXPECT_EQ(formatMenuPrice(Value(120.5)), "120.5");
    EXPECT_EQ(formatMenuPrice(Value(0.1)), "0.1");
}

TEST(MenuItemFormTest, ValidatesOnlyTheCurrentForm) {
    MenuItemForm form;
    form.name = "  ";
    // Unreadable text in a form that is not current must not block saving, so no half price error
    // is expected while the mode is single.
    form.halfPrice = "abc";
    auto errors = form.validate();
    EXPECT_EQ(errors.name, "Enter item name");
    EXPECT_EQ(errors.singlePrice, "Enter price");
    EXPECT_TRUE(errors.halfPrice.isEmpty());

    form.name = "Dal";
    form.singlePrice = "90";
    EXPECT_FALSE(form.validate().hasAny());

    // The "abc" typed earlier was kept and is now reported, next to the full price that was never
    // filled in.
    form.selectPricingMode(PricingMode::halfFull);
    errors = form.validate();
    EXPECT_EQ(errors.halfPrice, "Enter a valid half price");
    EXPECT_EQ(errors.fullPrice, "Enter full price");

    form.selectPricingMode(PricingMode::variants);
    ASSERT_EQ(form.variants.size(), 1) << "the first switch to variants adds an empty row";
    errors = form.validate();
    EXPECT_EQ(errors.variantTitles, QStringList{"Enter title"});
    EXPECT_EQ(errors.variantPrices, QStringList{"Enter price"});
}

TEST(MenuItemFormTest, SwitchingFormsKeepsEveryText) {
    MenuItemForm form;
    form.selectPricingMode(PricingMode::variants);
    // Fills the row that the switch itself added; addVariantRow then makes the second.
    form.variants[0] = {"Cup", "20"};
    form.addVariantRow();
    form.selectPricingMode(PricingMode::single);
    form.singlePrice = "30";
    // There are rows already, so this switch adds none and the count stays at 2.
    form.selectPricingMode(PricingMode::variants);
    EXPECT_EQ(form.variants.size(), 2);
    EXPECT_EQ(form.variants[0].title, "Cup");
    EXPECT_EQ(form.singlePrice, "30");
    form.removeVariantRow(1);
    form.removeVariantRow(0);
    EXPECT_TRUE(form.variants.isEmpty()) << "every row can be removed";
    // The mode is variants already, so the call returns before the step that would add an empty
    // row.
    form.selectPricingMode(PricingMode::variants);
    EXPECT_TRUE(form.variants.isEmpty()) << "selecting the current form changes nothing";
}

TEST(MenuItemFormTest, VariantLineNames) {
    struct Case {
        QList<VariantRow> rows;
        QStringList names;
    };
    // In the second case the titles differ only in letter case, so both names carry a price and no
    // number is needed. In the last case "20.50" is shown as 20.5, which sets the third row apart
    // from the two at 20, so only the second gets " #2".
    const QList<Case> cases{
        {{{"Cup", "20"}, {"Mug", "30"}}, {"Tea (Cup)", "Tea (Mug)"}},
        {{{"Small", "100"}, {"small", "150"}}, {"Tea (Small — ₹100)", "Tea (small — ₹150)"}},
        {{{"Cup", "20"}, {"Cup", "20"}}, {"Tea (Cup — ₹20)", "Tea (Cup — ₹20) #2"}},
        {{{"Cup", "20"}, {"Cup", "20"}, {"Cup", "20.50"}},
         {"Tea (Cup — ₹20)", "Tea (Cup — ₹20) #2", "Tea (Cup — ₹20.5)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variantLineNames("Tea", c.rows), c.names) << c.names.join(" | ").toStdString();
    }
}

// All three forms are filled in from the start, so each payload shows that the mode alone decides
// which texts are written and which stored fields are deleted.
TEST(MenuItemFormTest, PayloadOfEachForm) {
    MenuItemForm form;
    form.name = "Paneer";
    form.singlePrice = " 250 ";
    form.halfPrice = "150";
    form.fullPrice = "280";
    form.variants = {{" Half ", "150"}, {"Full", "280.5"}};

    Map single = form.fieldsForUpdate("Paneer");
    EXPECT_EQ(single.value("priceType"), Value("single"));
    EXPECT_EQ(single.value("price"), Value(250.0)) << "stored as a decimal number";
    EXPECT_EQ(single.value("name"), Value("Paneer"));
    EXPECT_TRUE(isDelete(single.value("halfPrice")));
    EXPECT_TRUE(isDelete(single.value("fullPrice")));
    EXPECT_TRUE(isDelete(single.value("variants")));

    form.selectPricingMode(PricingMode::halfFull);
    Map halfFull = form.fieldsForUpdate("Paneer");
    EXPECT_EQ(halfFull.value("priceType"), Value("half_full"));
    EXPECT_EQ(halfFull.value("halfPrice"), Value(150.0));
    EXPECT_EQ(halfFull.value("fullPrice"), Value(280.0));
    // In half/full mode the plain price follows the full price, 280, not the half price.
    EXPECT_EQ(halfFull.value("price"), Value(280.0));
    EXPECT_TRUE(isDelete(halfFull.value("variants")));

    form.selectPricingMode(PricingMode::variants);
    Map variants = form.fieldsForUpdate("Paneer");
    EXPECT_EQ(variants.value("priceType"), Value("variants"));
    // With variants the plain price is that of the first row, 150.
    EXPECT_EQ(variants.value("price"), Value(150.0));
    EXPECT_TRUE(isDelete(variants.value("halfPrice")));
    const Array list = variants.value("variants").toArray();
    // An ASSERT rather than an EXPECT, so the test stops here instead of indexing a list that is
    // too short.
    ASSERT_EQ(list.size(), 2);
    // The title was typed as " Half "; both the label and the order-line name must use the trimmed
    // text.
    EXPECT_EQ(list[0], Value(Map{{"label", "Half"}, {"price", 150.0}, {"name", "Paneer (Half)"}}));
    EXPECT_EQ(list[1]["price"], Value(280.5));

    // Without rows the price falls back to 0. fieldsForWrite adds no delete markers, so the half
    // price key is absent altogether, unlike in fieldsForUpdate.
    form.variants.clear();
    EXPECT_EQ(form.fieldsForWrite("Paneer").value("price"), Value(0.0));
    EXPECT_FALSE(form.fieldsForWrite("Paneer").contains("halfPrice"));
}

// The first map has three variant entries but gives two rows: the plain text is skipped, while the
// map without a label is kept with an empty title.
TEST(MenuItemFormTest, EditModeStartsFromTheStoredForm) {
    // Non-empty variants win over priceType.
    MenuItemForm variants =
        MenuItemForm::fromItemData({{"name", "Momos"},
                                    {"priceType", "single"},
                                    {"halfPrice", 1.0},
                                    {"variants", Array{Map{{"label", "Steamed"}, {"price", 90.0}},
                                                       Value("junk"), Map{{"price", 110.5}}}}});
    EXPECT_EQ(variants.mode, PricingMode::variants);
    ASSERT_EQ(variants.variants.size(), 2);
    EXPECT_EQ(variants.variants[0].title, "Steamed");
    EXPECT_EQ(variants.variants[0].price, "90");
    EXPECT_EQ(variants.variants[1].title, "");
    EXPECT_EQ(variants.variants[1].price, "110.5");

    // The list is not empty, so variants mode is chosen even though its one entry yields no row.
    MenuItemForm onlyJunk = MenuItemForm::fromItemData({{"variants", Array{Value(1)}}});
    EXPECT_EQ(onlyJunk.mode, PricingMode::variants);
    EXPECT_TRUE(onlyJunk.variants.isEmpty());

    // A preset half/full item (no priceType, price = half price) reopens as half/full and saves
    // with price = full price.
    MenuItemForm preset = MenuItemForm::fromItemData(
        {{"name", "Dal Makhani"}, {"price", 130.0}, {"halfPrice", 130.0}, {"fullPrice", 220.0}});
    EXPECT_EQ(preset.mode, PricingMode::halfFull);
    EXPECT_EQ(preset.halfPrice, "130");
    Map saved = preset.fieldsForWrite(preset.name);
    EXPECT_EQ(saved.value("priceType"), Value("half_full"));
    EXPECT_EQ(saved.value("price"), Value(220.0));

    // The price type alone is enough for half/full. The missing half price shows as an empty
    // field, not as 0, and the plain price of 5 is not used in its place.
    MenuItemForm byType = MenuItemForm::fromItemData({{"priceType", "half_full"}, {"price", 5}});
    EXPECT_EQ(byType.mode, PricingMode::halfFull);
    EXPECT_EQ(byType.halfPrice, "");

    EXPECT_EQ(MenuItemForm::fromItemData({{"price", 120.5}}).singlePrice, "120.5");
    EXPECT_EQ(MenuItemForm::fromItemData({{"price", 120.0}}).singlePrice, "120");
    // An empty variants list does not count as variants, so the item opens with its single price.
    EXPECT_EQ(MenuItemForm::fromItemData({{"variants", Array{}}, {"price", 40.0}}).mode,
              PricingMode::single);
    EXPECT_EQ(MenuItemForm::fromItemData({}).name, "");
}

} // namespace
} // namespace velmora
