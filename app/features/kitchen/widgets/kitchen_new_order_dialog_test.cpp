/*
 * Runs the pop-up through the real root navigator with a manual clock in place of waiting. Each
 * fixture test pushes a home route first, opens cards through show() and then looks at the route
 * stack and at child widgets found by object name. Advancing m_clock is what makes a card's five
 * seconds pass, while processEvents() lets queued opening and closing work finish before a check.
 * The age texts are tested apart, since ageText() is static and takes both times as arguments.
 */
#include "app/features/kitchen/widgets/kitchen_new_order_dialog.h"

#include "platform/common/detached_task.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

// Mid-afternoon, so that two hours earlier is still the same day and reads as a PM time.
const QDateTime kNow(QDate(2026, 12, 19), QTime(15, 35));

OrderLine named(const QString& name, qint64 qty = 1) {
    return OrderLine(docstore::Map{{QStringLiteral("name"), name}, {QStringLiteral("qty"), qty}});
}

// The round is dated 30 seconds before kNow, and a caller that passes no lines gets a single named
// one.
KitchenNewOrderAlert alertFor(const QString& name, QList<OrderLine> lines = {named("Dal Fry")}) {
    KitchenNewOrderAlert alert;
    alert.orderName = name;
    alert.lines = std::move(lines);
    alert.roundTime = kNow.addSecs(-30);
    return alert;
}

class KitchenNewOrderDialogTest : public ::testing::Test {
protected:
    // The home route gives the stack something to fall back to once a pop-up has closed.
    void SetUp() override {
        m_host.resize(1000, 700);
        m_host.show();
        ui::RouteSpec home;
        home.name = QStringLiteral("home");
        home.build = [] { return new QWidget; };
        ui::Navigator::root().push(home);
    }
    // The root navigator outlives the fixture, so its routes are cleared here and pending events
    // run before the host is destroyed.
    void TearDown() override {
        ui::Navigator::root().clear();
        QCoreApplication::processEvents();
    }

    // Opens a pop-up without waiting for it to close.
    static void open(KitchenNewOrderAlert alert) {
        // show() completes when the card closes, so waiting for it here would hold up the test; it
        // runs detached instead.
        runDetached(KitchenNewOrderDialog::show(std::move(alert)), QStringLiteral("test"));
        QCoreApplication::processEvents();
    }
    // Counts by object name over the whole stack, so a pop-up left beneath another route is found
    // too.
    static int popupCount() {
        int count = 0;
        for (ui::RouteId id : ui::Navigator::root().routeIds()) {
            QWidget* widget = ui::Navigator::root().widgetOf(id);
            if (widget && widget->objectName() == QLatin1String("kitchenNewOrderDialog")) {
                ++count;
            }
        }
        return count;
    }
    static KitchenNewOrderDialog* current() {
        return qobject_cast<KitchenNewOrderDialog*>(ui::Navigator::root().currentWidget());
    }

    // The order of these members matters: the timer backend is built from the clock, so the clock
    // must come first.
    testing::ManualClock m_clock{kNow};
    ui::testing::ManualTimerBackend m_timers{m_clock};
    ui::NavigatorHost m_host;
};

// The second card opens at 3000 ms. The first one's deadline, 5000 ms, falls 2000 ms into the
// second's life, so a timer left running would show up in the check after 4900 ms. The last 100 ms
// complete the second card's own 5000.
TEST_F(KitchenNewOrderDialogTest, ANewPopupReplacesTheOldOneAndStaysItsFiveSeconds) {
    open(alertFor(QStringLiteral("Table 4")));
    ASSERT_EQ(popupCount(), 1);
    EXPECT_EQ(current()->geometry(), m_host.rect()) << "the pop-up draws its own backdrop";

    m_clock.advance(3000);
    open(alertFor(QStringLiteral("Take Away 7")));
    EXPECT_EQ(popupCount(), 1);
    EXPECT_EQ(current()->findChild<QLabel*>("newOrderName")->text(), "Take Away 7");

    // The first card's timer is gone with it: the second stays its full five seconds.
    m_clock.advance(4900);
    EXPECT_EQ(popupCount(), 1);
    m_clock.advance(100);
    EXPECT_EQ(popupCount(), 0);
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "home");
}

TEST_F(KitchenNewOrderDialogTest, AnEarlyCloseNeverClosesAnotherRoute) {
    open(alertFor(QStringLiteral("Table 4")));
    m_clock.advance(2000);
    QTest::mouseClick(current()->findChild<QToolButton*>("newOrderClose"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(popupCount(), 0);

    ui::RouteSpec other;
    other.name = QStringLiteral("other_dialog");
    other.kind = ui::RouteKind::dialog;
    other.build = [] { return new QWidget; };
    ui::Navigator::root().push(other);
    // 2000 ms before the close and 3500 ms now make 5500, which is past the closed card's deadline
    // of 5000.
    m_clock.advance(3500);
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "other_dialog");

    // A tap on the backdrop closes a card too.
    ui::Navigator::root().back();
    open(alertFor(QStringLiteral("Table 4")));
    // The card is at most 420 wide in a host of 1000 by 700, so the point (5, 5) lies on the
    // backdrop.
    QTest::mouseClick(current(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(popupCount(), 0);
}

TEST_F(KitchenNewOrderDialogTest, ShowsLinesScreenshotOrPlaceholder) {
    KitchenNewOrderAlert screenshotOnly = alertFor(QStringLiteral("Zomato 31"), {});
    screenshotOnly.isZomato = true;
    screenshotOnly.screenshotUrl = QStringLiteral("file:///nowhere.png");
    open(screenshotOnly);
    EXPECT_NE(current()->findChild<QWidget*>("newOrderScreenshot"), nullptr);
    EXPECT_EQ(current()->findChild<QWidget*>("newOrderLines"), nullptr);

    // With both a screenshot and lines present, the lines win.
    KitchenNewOrderAlert withLines = screenshotOnly;
    withLines.lines = {named("Veg Biryani", 2)};
    open(withLines);
    EXPECT_EQ(current()->findChild<QWidget*>("newOrderScreenshot"), nullptr);
    EXPECT_EQ(current()->findChild<QLabel*>("newOrderQty")->text(), "2");

    // Names that are blank or only spaces count as no lines, which brings up the placeholder.
    open(alertFor(QStringLiteral("Table 2"), {named("  "), named("")}));
    EXPECT_EQ(current()->findChild<QLabel*>("newOrderPlaceholder")->text(),
              "Order details will appear shortly.");

    QList<OrderLine> many;
    for (int i = 0; i < 12; ++i) {
        many.append(named(QStringLiteral("Item %1").arg(i)));
    }
    open(alertFor(QStringLiteral("Table 9"), many));
    auto* lines = current()->findChild<QScrollArea*>("newOrderLines");
    ASSERT_NE(lines, nullptr);
    EXPECT_LE(lines->height(), KitchenNewOrderDialog::kMaxLinesHeight);
    EXPECT_EQ(current()->findChildren<QLabel*>("newOrderQty").size(), 12);
    EXPECT_LE(current()->findChild<QWidget*>("newOrderCard")->width(),
              KitchenNewOrderDialog::kMaxCardWidth);
}

TEST(KitchenNewOrderDialogAgeTest, AgeOfTheRound) {
    // Minutes are rounded down: 90 seconds give 1 and 59:59 gives 59. A negative age, a round
    // dated slightly ahead of the clock, reads as "just now".
    const std::pair<qint64, const char*> cases[] = {
        {30, "just now"},
        {-20, "just now"},
        {90, "1 min ago"},
        {30 * 60, "30 mins ago"},
        {59 * 60 + 59, "59 mins ago"},
        {2 * 3600, "01:35 PM"},
    };
    for (const auto& [secondsAgo, text] : cases) {
        EXPECT_EQ(KitchenNewOrderDialog::ageText(kNow.addSecs(-secondsAgo), kNow), text)
            << secondsAgo;
    }
}

} // namespace
} // namespace velmora
