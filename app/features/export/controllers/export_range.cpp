/*
 * Keeps the two optional bounds of an export range, changes them through a picker coroutine, and
 * turns them into an ExportDateRange or a notice. A caller awaits pick for one bound at a time and
 * calls build when it needs the range. Once an export has started, exportOutcome awaits it and
 * folds its result or its exception into a single Notice, so the caller has one value to show
 * either way.
 */
#include "app/features/export/controllers/export_range.h"

#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"

namespace velmora {

const QDate ExportRangeFields::kFirstPickableDay(2023, 1, 1);

ExportRangeFields::ExportRangeFields() {
    const QDate today = Clock::instance().now().toLocalTime().date();
    m_from = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0));
    m_to = QDateTime(today, QTime(23, 59, 59, 999));
}

QString ExportRangeFields::fromText() const {
    return m_from ? dates::formatDate(*m_from, QString::fromLatin1(kFieldFormat)) : QString();
}

QString ExportRangeFields::toText() const {
    return m_to ? dates::formatDate(*m_to, QString::fromLatin1(kFieldFormat)) : QString();
}

QCoro::Task<bool> ExportRangeFields::pick(bool forFrom, RangeBoundPicker picker) {
    const QDateTime now = Clock::instance().now();
    // An unset To opens the picker at From, and at the present moment only when From is unset too.
    const QDateTime current = forFrom ? m_from.value_or(now) : m_to.value_or(m_from.value_or(now));
    const QDate firstDay =
        forFrom ? kFirstPickableDay : (m_from ? m_from->date() : kFirstPickableDay);
    // Neither bound is written until the picker answers, so a cancelled pick leaves both as they
    // were.
    const std::optional<QDateTime> picked = co_await picker(forFrom, current, firstDay);
    if (!picked) {
        co_return false;
    }
    if (forFrom) {
        m_from = *picked;
        if (!m_to) {
            m_to = QDateTime(Clock::instance().now().toLocalTime().date(), QTime(23, 59, 59, 999));
        }
    } else {
        // Picking 5 June 14:30 as To while From is unset makes From 5 June 00:00, so the range
        // covers that day up to the picked time.
        if (!m_from) {
            m_from = QDateTime(picked->date(), QTime(0, 0));
        }
        m_to = *picked;
    }
    co_return true;
}

std::optional<ExportDateRange> ExportRangeFields::build(const NoticeSink& notify) const {
    if (!m_from) {
        notify({QStringLiteral("Date required"), QStringLiteral("Please select a From date."),
                false, 4000});
        return std::nullopt;
    }
    return buildExportDateRange(*m_from, m_to);
}

QCoro::Task<Notice> exportOutcome(QCoro::Task<ExportDelivery> exporting, QString savedTo,
                                  QString hint) {
    try {
        const ExportDelivery delivery = co_await std::move(exporting);
        QString text = savedTo + QStringLiteral(" saved to:\n") + delivery.path +
                       QStringLiteral("\n\n") + hint;
        if (!delivery.warning.isEmpty()) {
            text += QStringLiteral("\n\n") + delivery.warning;
        }
        co_return Notice{QStringLiteral("Export saved"), text, true, 5000};
    } catch (...) {
        // The message is taken inside the handler, while the exception is still the current one.
        co_return Notice{QStringLiteral("Export failed"), currentErrorMessage(), false, 4000};
    }
}

} // namespace velmora
