#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// The application's one date picker and one time picker, each a modal dialog of the root
// navigator with "Cancel" and "OK" (object names "confirmButton" and "cancelButton").

// A calendar (object name "dayCalendar") of the days [firstDay, lastDay] starting on initialDay,
// today marked; the picked day, or nothing when cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<QDate>> pickDay(QDate initialDay, QDate firstDay,
                                                        QDate lastDay);

// An hour and minute field (object name "timeEdit", 12-hour with AM/PM) starting at initialTime
// with the hour selected, so that typing replaces it at once; the picked time, or nothing when
// cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<QTime>> pickTime(QTime initialTime);

// The pickers as values, so that tests can answer them.
using DayPicker = std::function<QCoro::Task<std::optional<QDate>>(QDate initialDay, QDate firstDay,
                                                                  QDate lastDay)>;
using TimeOfDayPicker = std::function<QCoro::Task<std::optional<QTime>>(QTime initialTime)>;

// One end of a date-time range of the back office, picked as a day in [firstDay, today] and
// then a time starting at the current value's hour and minute. The start begins its minute
// (cancelling the time gives 00:00), the end is its minute's last millisecond (23:59:59.999
// when the time is cancelled). Nothing when no day was picked.
enum class RangeBound { start, end };
[[nodiscard]] QCoro::Task<std::optional<QDateTime>>
pickRangeBound(RangeBound bound, QDateTime current, QDate firstDay, DayPicker dayPicker = pickDay,
               TimeOfDayPicker timePicker = pickTime);

} // namespace velmora
