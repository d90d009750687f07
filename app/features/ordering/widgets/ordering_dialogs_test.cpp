/*
 * Shows the take-away dialog over an empty page and checks which names and pickup times it
 * accepts. Each opening starts a coroutine that stores the dialog's answer in a local optional, so
 * an empty optional means the dialog is still open. The clock is fixed and the time picker
 * replaced, which makes the limit between today and tomorrow exact to the second.
 */
#include "app/features/ordering/widgets/take_away_name_dialog.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::spinFor;
using velmora::testing::waitUntil;

class OrderingDialogsTest : public ::testing::Test {
protected:
    // The root navigator is shared, so it is emptied before this fixture's own page goes in.
    OrderingDialogsTest() {
        ui::Navigator::root().clear();
        host.resize(900, 700);
        host.show();
        ui::Navigator::root().push({"page", [] { return new QWidget; }});
    }
    // The replaced picker refers to a local of the test and is therefore removed before the
    // navigator is cleared.
    ~OrderingDialogsTest() override {
        TakeAwayNameDialog::setTimePickerForTesting(nullptr);
        ui::Navigator::root().clear();
        spinFor(5);
    }
    QWidget* dialog() {
        EXPECT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        return ui::Navigator::root().currentWidget();
    }
    void press(QWidget* parent, const char* name) {
        auto* button = parent->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        spinFor(5);
    }

    ui::NavigatorHost host;
};

TEST_F(OrderingDialogsTest, TakeAwayNamesAndPickupTimes) {
    velmora::testing::ManualClock clock(QDateTime(QDate(2024, 5, 2), QTime(18, 20, 30)));
    // The picker reads this at each call, so a step sets it before opening the picker; an empty
    // value acts as a cancelled pick.
    std::optional<QTime> nextPick;
    TakeAwayNameDialog::setTimePickerForTesting(
        [&nextPick](QTime) -> QCoro::Task<std::optional<QTime>> {
            std::optional<QTime> picked = nextPick;
            co_return picked;
        });
    std::optional<std::optional<TakeAwayOrderDetails>> result;
    auto open = [&] {
        // Clears the previous answer, which would otherwise end the wait for the second dialog at
        // once.
        result.reset();
        [](auto* out) -> QCoro::Task<void> {
            // The current name is also among the names in use, so accepting it unchanged shows
            // that it is exempt. These locals live in the coroutine's frame and last while the
            // dialog is open.
            const QSet<QString> inUse{QStringLiteral("Take Away 3"), QStringLiteral("Mirel")};
            const QString name = QStringLiteral("Take Away 3");
            *out = co_await TakeAwayNameDialog::show(name, inUse, name);
        }(&result);
        return dialog();
    };

    QWidget* d = open();
    auto* name = d->findChild<QLineEdit*>("orderNameField");
    auto* error = d->findChild<QLabel*>("orderNameError");
    auto* future = d->findChild<QAbstractButton*>("futureOrderSwitch");
    auto* time = d->findChild<QLineEdit*>("pickupTimeField");
    auto* timeError = d->findChild<QLabel*>("pickupTimeError");
    EXPECT_EQ(name->text(), "Take Away 3");
    EXPECT_FALSE(time->isVisible());

    name->setText("   ");
    press(d, "continueButton");
    EXPECT_EQ(error->text(), "Please enter a name");
    name->setText(" Mirel ");
    press(d, "continueButton");
    EXPECT_EQ(error->text(), "This name is already in use");
    name->setText("mirel"); // letter case counts

    // Switched on and the picker cancelled: the current minute is not in the future.
    nextPick.reset();
    future->setChecked(true);
    spinFor(5);
    EXPECT_EQ(time->text(), "06:20 PM");
    press(d, "continueButton");
    EXPECT_EQ(timeError->text(), "Please select a future date and time");
    EXPECT_FALSE(result.has_value());

    // The current hour and minute picked: the same time tomorrow, shown as a time only.
    nextPick = QTime(18, 20);
    // Clicking the field asks the picker again. 18:20:00 lies before the clock's 18:20:30, so the
    // pickup moves to 3 May, and the earlier error disappears.
    QTest::mouseClick(time, Qt::LeftButton);
    spinFor(5);
    EXPECT_EQ(time->text(), "06:20 PM");
    EXPECT_TRUE(timeError->isHidden());
    press(d, "continueButton");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->name, "mirel");
    EXPECT_TRUE((*result)->isFutureOrder);
    EXPECT_EQ((*result)->scheduledAt, QDateTime(QDate(2024, 5, 3), QTime(18, 20)));

    // The unchanged current name is accepted; a time chosen and the switch turned off again
    // gives no pickup time.
    d = open();
    nextPick = QTime(19, 0);
    d->findChild<QAbstractButton*>("futureOrderSwitch")->setChecked(true);
    spinFor(5);
    d->findChild<QAbstractButton*>("futureOrderSwitch")->setChecked(false);
    press(d, "continueButton");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->name, "Take Away 3");
    EXPECT_FALSE((*result)->isFutureOrder);
    EXPECT_FALSE((*result)->scheduledAt.has_value());
}

} // namespace
} // namespace velmora
