/*
 * Checks that a click reaches covered content only once the busy layer is off, and that a click
 * beside a dialog closes it only when the dialog allows that. The dialog test works on the shared
 * root navigator, so it clears it before and after.
 */
#include "platform/ui/busy_overlay.h"

#include "platform/testing/test_support.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(BusyOverlayTest, ContentTakesNoClicksWhileBusy) {
    QWidget page;
    page.resize(300, 200);
    auto* layout = new QVBoxLayout(&page);
    auto* button = new QPushButton(QStringLiteral("Bill"), &page);
    layout->addWidget(button);
    BusyOverlay overlay(&page);
    page.show();
    QSignalSpy clicks(button, &QPushButton::clicked);

    overlay.setBusy(true);
    EXPECT_EQ(overlay.geometry(), page.rect());
    const QPoint centre = button->mapTo(&page, button->rect().center());
    // childAt finds the topmost visible child, as a real click would: the layer or its spinner
    // while busy, the button once the layer is hidden.
    QTest::mouseClick(page.childAt(centre), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);

    overlay.setBusy(false);
    QTest::mouseClick(page.childAt(centre), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(DialogBarrierTest, TapOutsideDismissesOnlyDismissibleDialogs) {
    Navigator::root().clear();
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    Navigator::root().push({QStringLiteral("home"), [] { return new QWidget; }});
    for (bool dismissible : {true, false}) {
        std::optional<bool> answer;
        ConfirmDialogOptions options;
        options.title = QStringLiteral("Clear table?");
        options.barrierDismissible = dismissible;
        // A coroutine lambda reads its captures from the closure object, so the closure is named
        // to outlive the suspended task.
        auto ask = [&]() -> QCoro::Task<void> { answer = co_await showConfirmDialog(options); };
        auto task = ask();
        QWidget* dialog = Navigator::root().currentWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        velmora::testing::spinFor(10);
        EXPECT_EQ(Navigator::root().isDialogOpen(), !dismissible);
        if (dismissible) {
            // Dismissal ends as false, not as an unset optional, which shows that the waiting
            // coroutine ran to its end.
            EXPECT_EQ(answer, std::optional<bool>(false));
        } else {
            // The barrier left this dialog open; closing it lets the coroutine finish while the
            // locals it refers to still exist.
            Navigator::root().back(false);
        }
        velmora::testing::spinFor(10);
    }
    Navigator::root().clear();
}

} // namespace
} // namespace velmora::ui
