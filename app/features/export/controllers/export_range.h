#pragma once

#include "app/core/exports/export_files.h"
#include "app/core/services/notice.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// Asks for the start (From) or the end (To) of a range: a day from firstDay to today, then a
// time of day starting at current's; nothing when no day was picked.
using RangeBoundPicker = std::function<QCoro::Task<std::optional<QDateTime>>(
    bool forFrom, QDateTime current, QDate firstDay)>;

// The From and To date-times of an export screen: the first of the month 00:00 to today
// 23:59:59.999 at first. GUI thread.
class ExportRangeFields {
public:
    static const QDate kFirstPickableDay;
    static constexpr auto kFieldFormat = "dd-MM-yyyy hh:mm a";

    ExportRangeFields();

    const std::optional<QDateTime>& from() const { return m_from; }
    const std::optional<QDateTime>& to() const { return m_to; }
    QString fromText() const;
    QString toText() const;

    // Asks for From or To; true when a value was picked (and so the range changed).
    [[nodiscard]] QCoro::Task<bool> pick(bool forFrom, RangeBoundPicker picker);
    // The range to export, or nothing (with "Date required") when From is empty.
    std::optional<ExportDateRange> build(const NoticeSink& notify) const;

private:
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
};

// What an export says once it ran: "Export saved" with `saved` (what was saved to where, and
// the warning when the file could not be shown), or "Export failed" with why.
[[nodiscard]] QCoro::Task<Notice> exportOutcome(QCoro::Task<ExportDelivery> exporting,
                                                QString savedTo, QString hint);

} // namespace velmora
