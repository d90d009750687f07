/*
 * Checks that the styles carry the intended families and colours, then that the bundled fonts
 * resolve to those families instead of a substitute. The second test registers the fonts itself
 * before it asks Qt for them.
 */
#include "app/styles/app_fonts.h"
#include "app/styles/my_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MyFontTest, StylesUseTheFamiliesAndOnlyRegularMayLackAColour) {
    const auto bold = MyFont::bold(Qt::white, 16);
    EXPECT_EQ(bold.family, QStringLiteral("Mulish Bold"));
    EXPECT_EQ(bold.color, QColor(Qt::white));
    EXPECT_EQ(bold.size, 16);
    EXPECT_EQ(MyFont::semiBold(Qt::red, 12).family, QStringLiteral("Mulish SemiBold"));
    const auto plain = MyFont::regular(14);
    EXPECT_EQ(plain.family, QStringLiteral("Mulish Regular"));
    EXPECT_FALSE(plain.color.has_value()) << "inherits the surrounding colour";
    // A style sheet that named a colour would override the inherited one, so the property has to
    // be absent.
    EXPECT_FALSE(plain.styleSheet().contains(QStringLiteral("color")));
    EXPECT_EQ(MyFont::regular(14, QColor(0x1A, 0x3A, 0x5C)).color, QColor(0x1A, 0x3A, 0x5C));
}

TEST(MyFontTest, BundledFontsAreRegisteredUnderTheExactFamilyNames) {
    const QStringList families = registerBundledFonts(QStringLiteral(VELMORA_SOURCE_DIR "/assets"));
    for (const char* family :
         {"Mulish Regular", "Mulish Medium", "Mulish SemiBold", "Mulish Bold", "Noto Sans"}) {
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
        EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(family))) << family;
    }
    // Naming the family alone gives that weight's own face.
    const QFont boldFont = MyFont::bold(Qt::black, 16).font();
    // QFont keeps whatever family was requested; QFontInfo reports the one matched, so a silent
    // fallback fails here.
    EXPECT_EQ(QFontInfo(boldFont).family(), QStringLiteral("Mulish Bold"));
    const QFont regularFont = MyFont::regular(16).font();
    EXPECT_EQ(QFontInfo(regularFont).family(), QStringLiteral("Mulish Regular"));
    const QString sample = QStringLiteral("Send to Kitchen");
    // Equal widths at the same size would suggest that both styles draw with one face.
    EXPECT_GT(QFontMetrics(boldFont).horizontalAdvance(sample),
              QFontMetrics(regularFont).horizontalAdvance(sample));
}

} // namespace
} // namespace velmora
