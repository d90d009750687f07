/*
 * Runs the same stored values through two readers that turn them into text, storedText and
 * menuValueText, and pins where they agree and where they differ. Neither trims; dropping blanks
 * is the job of trimmedNonBlank, tested on its own.
 */
#include "app/records/stored_text.h"

#include "app/core/services/menu_cache_item.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::FieldValue;
using docstore::Value;

// The lenient reader and the menu's reader agree except on nulls, pending transforms and reals.
TEST(StoredTextTest, LenientAndMenuReadersAgreeButForNullTransformsAndReals) {
    struct Case {
        Value value;
        std::optional<QString> stored;
        QString menu;
    };
    // A null is nothing to one reader and empty text to the other. For 1234567.25 storedText keeps
    // six significant digits, while the menu's reader writes the number out; 12.5 is short enough
    // to look alike in both.
    const Case cases[] = {
        {Value(), std::nullopt, QString()},
        {Value(QStringLiteral(" Paneer ")), QStringLiteral(" Paneer "), QStringLiteral(" Paneer ")},
        {Value(true), QStringLiteral("true"), QStringLiteral("true")},
        {Value(42), QStringLiteral("42"), QStringLiteral("42")},
        {Value(12.5), QStringLiteral("12.5"), QStringLiteral("12.5")},
        {Value(1234567.25), QStringLiteral("1.23457e+06"), QStringLiteral("1234567.25")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedText(c.value), c.stored) << c.value.debugString().toStdString();
        EXPECT_EQ(menuValueText(c.value), c.menu) << c.value.debugString().toStdString();
    }
    const Value transform = FieldValue::serverTimestamp();
    EXPECT_EQ(menuValueText(transform), QString());
    // Only the presence of a text is checked here, not its wording.
    EXPECT_TRUE(storedText(transform).has_value());
}

TEST(StoredTextTest, TrimmedNonBlankDropsBlankText) {
    EXPECT_EQ(trimmedNonBlank(std::nullopt), std::nullopt);
    EXPECT_EQ(trimmedNonBlank(QString()), std::nullopt);
    EXPECT_EQ(trimmedNonBlank(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(trimmedNonBlank(QStringLiteral("  Ravi ")), QStringLiteral("Ravi"));
}

} // namespace
} // namespace velmora
