#include "app/features/orders/widgets/portion_aware_name.h"

#include "platform/testing/test_support.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A name with a portion wraps like a plain one in a narrow card instead of widening it.
TEST(PortionAwareNameTest, NamesWithAPortionWrapInANarrowCard) {
    ui::TextStyle style;
    style.size = 14;
    for (const QString& name : {QStringLiteral("Paneer Butter Masala Special Thali (Half)"),
                                QStringLiteral("Chicken Dum Biryani Family Pack (Full) Extra")}) {
        QWidget card;
        auto* layout = new QVBoxLayout(&card);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* shown = buildPortionAwareName(name, style, &card);
        layout->addWidget(shown);
        card.setFixedWidth(150);
        card.show();
        velmora::testing::spinFor(10);
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(shown->width(), 150);
        const int lineHeight = shown->findChild<QLabel*>()->sizeHint().height();
        EXPECT_GT(shown->height(), lineHeight) << "wrapped onto more lines";
        for (const QWidget* part : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_LE(part->geometry().right(), 150) << "nothing runs past the card";
        }
        // With room enough it stays on one line.
        card.setFixedWidth(900);
        velmora::testing::spinFor(10);
        EXPECT_LE(shown->height(), lineHeight + 6);
    }
}

} // namespace
} // namespace velmora
