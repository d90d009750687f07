/*
 * Turns the quick date choices into labels and date ranges and formats quantities for display. The
 * one-argument range reads the clock and hands over to the one that takes a day, which depends on
 * its arguments alone.
 */
#include "app/features/inventory_reports/models/inventory_date_utils.h"

#include "platform/common/clock.h"

#include <QTime>

#include <cmath>

namespace velmora::inventory {

namespace {

QDateTime startOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0));
}

QDateTime endOf(const QDate& day) {
    return QDateTime(day, QTime(23, 59, 59, 999));
}

} // namespace

QString quickDateFilterLabel(QuickDateFilter filter) {
    switch (filter) {
    case QuickDateFilter::today:
        return QStringLiteral("Today");
    case QuickDateFilter::yesterday:
        return QStringLiteral("Yesterday");
    case QuickDateFilter::last7Days:
        return QStringLiteral("Last 7 Days");
    case QuickDateFilter::last30Days:
        return QStringLiteral("Last 30 Days");
    case QuickDateFilter::thisMonth:
        return QStringLiteral("This Month");
    case QuickDateFilter::custom:
        return QStringLiteral("Custom");
    }
    return {};
}

ExportDateRange inventoryQuickDateRange(QuickDateFilter filter, const QDate& today) {
    switch (filter) {
    case QuickDateFilter::yesterday:
        return {startOf(today.addDays(-1)), endOf(today.addDays(-1))};
    // placeholder
    case QuickDateFilter::last7Days:
        // Today counts as one of the days, so seven days reach back six: on 5 May the range starts
        // on 29 April. The 30-day range goes back 29 for the same reason.
        return {startOf(today.addDays(-6)), endOf(today)};
    case QuickDateFilter::last30Days:
        return {startOf(today.addDays(-29)), endOf(today)};
    case QuickDateFilter::thisMonth:
        return {startOf(QDate(today.year(), today.month(), 1)), endOf(today)};
    case QuickDateFilter::today:
    // A custom choice carries no dates of its own here, so it gets today's range.
    case QuickDateFilter::custom:
        break;
    }
    return {startOf(today), endOf(today)};
}

ExportDateRange inventoryQuickDateRange(QuickDateFilter filter) {
    return inventoryQuickDateRange(filter, Clock::instance().now().toLocalTime().date());
}

QString formatInventoryQuantity(double value) {
    // Infinity equals its own truncation, so the finite check keeps it away from the integer cast.
    if (std::isfinite(value) && value == std::trunc(value)) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'f', 2);
}

} // namespace velmora::inventory
