/*
 * Asks for a day or a time in a modal dialog and combines both into one end of a date-time range.
 * pickDay and pickTime each hand showDialog a builder that wraps its input widget in pickerCard;
 * the buttons close the dialog through the root navigator, and the value given to back comes out
 * of the awaited task as a QVariant. pickRangeBound awaits a day picker and then a time picker,
 * and sets the seconds according to which end is wanted.
 */
#include "app/core/widgets/date_time_picker.h"

#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace velmora {

namespace {

// A dialog card: a title, the picker, then "Cancel" and "OK"; "OK" closes the dialog with the
// picked value, "Cancel" without a value.
QWidget* pickerCard(const QString& title, QWidget* picker, int width,
                    std::function<QVariant()> picked) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    heading->setStyleSheet(MyFont::bold(AppColors::navy, 17).styleSheet());
    layout->addWidget(heading);
    layout->addWidget(picker);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setStyleSheet(AppStyle::textButton(AppColors::navy));
    cancel->setCursor(Qt::PointingHandCursor);
    auto* ok = new QPushButton(QStringLiteral("OK"), content);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Closing without a value is what the awaiting picker later turns into nullopt.
    QObject::connect(cancel, &QPushButton::clicked, content, [] { ui::Navigator::root().back(); });
    // The value is read at the click, before the navigator is told to close the dialog, so the
    // input widget that the function points to still exists.
    QObject::connect(ok, &QPushButton::clicked, content,
                     [picked = std::move(picked)] { ui::Navigator::root().back(picked()); });
    return ui::makeDialogCard(content, width);
}

QString calendarStyle() {
    // The arguments are all strings, so arg fills the four places in one pass and a percent sign
    // inside a font style would not be taken for a place. %2 is the font of the navigation bar's
    // buttons, %3 that of the menu, year box and day cells, and %4 the selection colour. The
    // navigation bar is addressed by the object name Qt gives it.
    return QStringLiteral(
               "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1;"
               " border-top-left-radius: 10px; border-top-right-radius: 10px; }"
               "QCalendarWidget QToolButton { color: white; background: transparent; border: none;"
               " padding: 6px 10px; %2 }"
               "QCalendarWidget QToolButton:hover { background: rgba(255,255,255,40);"
               " border-radius: 6px; }"
               "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
               "QCalendarWidget QMenu { background: white; %3 }"
               "QCalendarWidget QMenu::item:selected { background: %4; color: white; }"
               "QCalendarWidget QSpinBox { %3 background: white; border: none; }"
               "QCalendarWidget QAbstractItemView { %3 background: white;"
               " selection-background-color: %4; selection-color: white; outline: 0; }"
               "QCalendarWidget QAbstractItemView:disabled { color: #C2C7D0; }")
        .arg(AppColors::navy.name(), MyFont::bold(Qt::white, 15).styleSheet(),
             MyFont::regular(14, AppColors::ink).styleSheet(), AppColors::accent.name());
}

} // namespace

[[nodiscard]] QCoro::Task<std::optional<QDate>> pickDay(QDate initialDay, QDate firstDay,
                                                        QDate lastDay) {
    // The builder and the options are named before the wait: g++ 12 destroys temporaries of an
    // awaited call expression twice.
    std::function<QWidget*()> build = [=]() -> QWidget* {
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("dayCalendar"));
        // The limits are set before the selection, which QCalendarWidget keeps inside them. If
        // firstDay is later than lastDay, setting the maximum pulls the minimum down with it, and
        // lastDay is the one day left to pick.
        calendar->setMinimumDate(firstDay);
        calendar->setMaximumDate(lastDay);
        calendar->setSelectedDate(initialDay);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
        calendar->setGridVisible(false);
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setStyleSheet(calendarStyle());
        calendar->setMinimumHeight(300);
        // Qt creates these buttons inside the calendar, so they can be reached only as its
        // children.
        for (auto* button : calendar->findChildren<QToolButton*>()) {
            button->setCursor(Qt::PointingHandCursor);
        }
        // The arrows are found by Qt's internal object names; if a name is not found, the calendar
        // keeps its own icon.
        if (auto* previous =
                calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
            previous->setIcon(AppStyle::icon(AppIcon::chevronLeft, Qt::white, 24));
            previous->setIconSize(QSize(24, 24));
        }
        if (auto* next =
                calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
            next->setIcon(AppStyle::icon(AppIcon::chevronRight, Qt::white, 24));
            next->setIconSize(QSize(24, 24));
        }
        QTextCharFormat header;
        header.setForeground(AppColors::muted);
        header.setFont(MyFont::semiBold(AppColors::muted, 12).font());
        calendar->setHeaderTextFormat(header);
        // Qt draws weekends in red by default; this gives them the colour of the other days.
        for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
            QTextCharFormat weekend;
            weekend.setForeground(AppColors::ink);
            calendar->setWeekdayTextFormat(day, weekend);
        }
        QTextCharFormat today;
        today.setForeground(AppColors::accent);
        today.setFont(MyFont::bold(AppColors::accent, 14).font());
        today.setFontUnderline(true);
        // Today comes from the application's clock and not from the system date, so a test with a
        // manual clock decides which cell is marked.
        calendar->setDateTextFormat(Clock::instance().now().date(), today);
        return pickerCard(QStringLiteral("Select date"), calendar, 360,
                          [calendar] { return QVariant(calendar->selectedDate()); });
    };
    const ui::DialogOptions options{QStringLiteral("date_picker"), true};
    QCoro::Task<QVariant> shown = ui::showDialog(std::move(build), options);
    const QVariant result = co_await std::move(shown);
    // An invalid value means that the dialog was cancelled or dismissed. The conversion test also
    // turns a value of an unrelated type into no choice.
    if (!result.isValid() || !result.canConvert<QDate>()) {
        co_return std::nullopt;
    }
    co_return result.toDate();
}

[[nodiscard]] QCoro::Task<std::optional<QTime>> pickTime(QTime initialTime) {
    // Named before the wait, as in pickDay.
    std::function<QWidget*()> build = [=]() -> QWidget* {
        auto* edit = new QTimeEdit(initialTime);
        edit->setObjectName(QStringLiteral("timeEdit"));
        // With AP in the format the hour runs from 01 to 12, and typing it leaves the half of the
        // day as it was: 21:30 opens as 09:30 PM, and typing 07 gives 19:30.
        edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
        edit->setAlignment(Qt::AlignCenter);
        edit->setMinimumHeight(64);
        edit->setCurrentSection(QDateTimeEdit::HourSection);
        // %1 is the font, %2 the border colour, %3 the accent for selection and focus; %4 and %5
        // are icon files, since a style sheet takes its arrow images by url.
        edit->setStyleSheet(
            QStringLiteral("QTimeEdit { %1 border: 1px solid %2; border-radius: 10px;"
                           " padding: 4px 8px; background: white;"
                           " selection-background-color: %3; selection-color: white; }"
                           "QTimeEdit:focus { border: 2px solid %3; }"
                           "QTimeEdit::up-button, QTimeEdit::down-button { width: 28px;"
                           " border: none; background: transparent; }"
                           "QTimeEdit::up-arrow { image: url(%4); width: 20px; height: 20px; }"
                           "QTimeEdit::down-arrow { image: url(%5); width: 20px;"
                           " height: 20px; }")
                .arg(MyFont::bold(AppColors::navy, 30).styleSheet(), AppColors::border.name(),
                     AppColors::accent.name(), AppStyle::iconFile(AppIcon::expandLess),
                     AppStyle::iconFile(AppIcon::expandMore)));
        auto* hint = new QLabel(QStringLiteral("Type the hour and minute, or use the arrows"));
        hint->setStyleSheet(MyFont::regular(12, AppColors::muted).styleSheet());
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(edit);
        layout->addWidget(hint);
        // Typing replaces the hour at once: the field opens focused with the hour selected.
        QTimer::singleShot(0, edit, [edit] {
            // This runs from the event loop, after the builder has returned the field to be placed
            // in a dialog. With the field as the timer's context, the call is dropped if the field
            // is destroyed first. The focus is taken before the hour is selected, so that gaining
            // it cannot change the selection afterwards.
            edit->setFocus(Qt::OtherFocusReason);
            edit->setSelectedSection(QDateTimeEdit::HourSection);
        });
        return pickerCard(QStringLiteral("Select time"), box, 300,
                          [edit] { return QVariant(edit->time()); });
    };
    const ui::DialogOptions options{QStringLiteral("time_picker"), true};
    QCoro::Task<QVariant> shown = ui::showDialog(std::move(build), options);
    const QVariant result = co_await std::move(shown);
    if (!result.isValid() || !result.canConvert<QTime>()) {
        co_return std::nullopt;
    }
    co_return result.toTime();
}

// The arguments are taken by value because the coroutine outlives the call that starts it: the
// pickers and the current value must still exist after each wait.
QCoro::Task<std::optional<QDateTime>> pickRangeBound(RangeBound bound, QDateTime current,
                                                     QDate firstDay, DayPicker dayPicker,
                                                     TimeOfDayPicker timePicker) {
    const bool forStart = bound == RangeBound::start;
    // Today is the latest day for both ends. std::clamp needs its lower limit not to exceed the
    // upper one, hence the smaller of firstDay and today below: with today 5 March and firstDay 10
    // March both limits become 5 March, and so does the initial day.
    const QDate lastDay = Clock::instance().now().date();
    // A start later than the end would put the end's day outside what may be picked.
    const QDate initialDay = std::clamp(current.date(), std::min(firstDay, lastDay), lastDay);
    const std::optional<QDate> day = co_await dayPicker(initialDay, firstDay, lastDay);
    // Without a day the whole choice is dropped and the time is not asked for.
    if (!day.has_value()) {
        co_return std::nullopt;
    }
    // Seconds are left out, as the time field shows only hour and minute.
    const QTime initialTime(current.time().hour(), current.time().minute());
    const std::optional<QTime> time = co_await timePicker(initialTime);
    // Cancelling the time does not cancel the day already picked; the bound then widens to the
    // edge of that day.
    const QTime picked = time.value_or(forStart ? QTime(0, 0) : QTime(23, 59));
    // Picking 14:07 gives 14:07:00.000 for a start and 14:07:59.999 for an end, so a range whose
    // ends are both 14:07 still covers that full minute. The values are in local time.
    const QDateTime value = forStart
                                ? QDateTime(*day, QTime(picked.hour(), picked.minute(), 0, 0))
                                : QDateTime(*day, QTime(picked.hour(), picked.minute(), 59, 999));
    co_return value;
}

} // namespace velmora
