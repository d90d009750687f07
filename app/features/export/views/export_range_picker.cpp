/*
 * Maps the forFrom flag to the bound that pickRangeBound() expects: true gives the start, false
 * the end.
 */
#include "app/features/export/views/export_range_picker.h"

#include "app/core/widgets/date_time_picker.h"

namespace velmora {

QCoro::Task<std::optional<QDateTime>> pickExportRangeBound(bool forFrom, QDateTime current,
                                                           QDate firstDay) {
    return pickRangeBound(forFrom ? RangeBound::start : RangeBound::end, current, firstDay);
}

} // namespace velmora
