/*
 * Checks one label at two widths: too narrow, it shows a cut name with the whole one as tooltip;
 * wide enough, the whole name and no tooltip.
 */
#include "platform/ui/elided_label.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(ElidedLabelTest, CutsWhatDoesNotFitAndShowsItAllAgainWhenWider) {
    const QString name = QStringLiteral("The Grand Riverside Family Restaurant and Banquet Hall");
    ElidedLabel label;
    label.setFullText(name);
    label.resize(120, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, and that event refits
    // the text.
    label.show();

    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), 120);
    EXPECT_EQ(label.toolTip(), name);
    EXPECT_EQ(label.fullText(), name);

    label.resize(QFontMetrics(label.font()).horizontalAdvance(name) + 20, 30);
    EXPECT_EQ(label.text(), name);
    EXPECT_TRUE(label.toolTip().isEmpty());
}

} // namespace
} // namespace velmora::ui
