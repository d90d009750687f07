#pragma once

#include <QDate>
#include <QDateTime>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// The application's picker of an export range's end: the day dialog, then the time dialog.
QCoro::Task<std::optional<QDateTime>> pickExportRangeBound(bool forFrom, QDateTime current,
                                                           QDate firstDay);

} // namespace velmora
