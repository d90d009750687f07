#pragma once

#include "app/core/exports/export_files.h"

#include <QDate>
#include <QString>

namespace velmora::inventory {

enum class QuickDateFilter { today, yesterday, last7Days, last30Days, thisMonth, custom };
QString quickDateFilterLabel(QuickDateFilter filter);

// The range of a quick choice on the given day, in whole calendar days (midnight to
// 23:59:59.999 local time, whatever the zone's daylight-saving changes).
ExportDateRange inventoryQuickDateRange(QuickDateFilter filter, const QDate& today);
// The same on the device clock's current local date.
ExportDateRange inventoryQuickDateRange(QuickDateFilter filter);

// A whole number without decimals (12, -3), any other value with exactly two (2.50).
QString formatInventoryQuantity(double value);

} // namespace velmora::inventory
