#pragma once

#include <QDate>
#include <QTime>

#include <QCoro/QCoroTask>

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

} // namespace velmora
