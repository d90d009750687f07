/*
 * Runs the real pickers in a navigator host, operates their widgets with simulated input and
 * checks what the tasks return. Each test starts a picker without awaiting it, works on the open
 * dialog, and only then collects the result with runTask.
 */
#include "app/core/widgets/date_time_picker.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::runTask;
using velmora::testing::waitUntil;

class DateTimePickerTest : public ::testing::Test {
protected:
    DateTimePickerTest() {
        host.resize(800, 700);
        host.show();
    }
    // The body runs before the members are destroyed, so open dialogs are cleared while the host
    // still exists.
    ~DateTimePickerTest() override { ui::Navigator::root().clear(); }

    // Waits for a dialog to open before searching it. The result is null if the dialog has no
    // child of that type and name.
    template <typename T> T* dialogChild(const char* name) {
        EXPECT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        return ui::Navigator::root().currentWidget()->findChild<T*>(name);
    }

    // Fixes today as 5 March 2024, the day the calendar test expects to be underlined.
    velmora::testing::ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7))};
    ui::NavigatorHost host;
};

TEST_F(DateTimePickerTest, TypingReplacesTheHourAtOnce) {
    auto picking = pickTime(QTime(21, 30));
    auto* edit = dialogChild<QTimeEdit>("timeEdit");
    ASSERT_NE(edit, nullptr);
    // The field takes the focus and selects the hour in one deferred step, so keys sent before it
    // would not reliably replace the hour.
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    QTest::keyClicks(edit, "07");
    QTest::mouseClick(dialogChild<QPushButton>("confirmButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(picking)), QTime(19, 30)) << "07 of the PM half";

    auto cancelled = pickTime(QTime(9, 0));
    QTest::mouseClick(dialogChild<QPushButton>("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);
}

TEST_F(DateTimePickerTest, DayPickerOffersTheRangeAndMarksToday) {
    auto picking = pickDay(QDate(2024, 3, 1), QDate(2023, 1, 1), QDate(2024, 3, 5));
    auto* calendar = dialogChild<QCalendarWidget>("dayCalendar");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2023, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 5));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 1));
    EXPECT_TRUE(calendar->dateTextFormat(QDate(2024, 3, 5)).fontUnderline()) << "today";
    EXPECT_FALSE(calendar->dateTextFormat(QDate(2024, 3, 4)).fontUnderline());
    // A leap day inside the offered range, different from the initial day, shows that the new
    // selection is returned.
    calendar->setSelectedDate(QDate(2024, 2, 29));
    QTest::mouseClick(dialogChild<QPushButton>("confirmButton"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(picking)), QDate(2024, 2, 29));
}

} // namespace
} // namespace velmora
