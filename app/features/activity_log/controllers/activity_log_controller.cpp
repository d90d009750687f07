/*
 * Keeps the state behind the activity log screen and loads it page by page. reload() empties the
 * list and the cursor, then fetchNextPage() asks a repository for the next page of the range,
 * appends it and moves the cursor to its last document. Searching works on the loaded documents
 * alone, and picking a date only changes the range, so neither starts a query. Coroutines that
 * wait hold a weak reference to m_alive and check it before touching members again, because the
 * controller may be destroyed during the wait.
 */
#include "app/features/activity_log/controllers/activity_log_controller.h"

#include "app/core/widgets/date_time_picker.h"

#include "platform/common/clock.h"

#include <algorithm>
#include <exception>

namespace velmora {

namespace {

QDateTime startOfDay(const QDate& day) {
    return QDateTime(day, QTime(0, 0, 0, 0));
}
// The last millisecond of the day, since the query includes its upper bound.
QDateTime endOfDay(const QDate& day) {
    return QDateTime(day, QTime(23, 59, 59, 999));
}
QDate today() {
    return Clock::instance().now().date();
}

// Expects a query that is already lower-case; only the entry's side is lowered here.
bool matches(const ActivityLogEntry& entry, const QString& query) {
    if (entry.action.toLower().contains(query) || entry.userName.toLower().contains(query) ||
        entry.tableName.value_or(QString()).toLower().contains(query) ||
        entry.details.value_or(QString()).toLower().contains(query)) {
        return true;
    }
    return std::any_of(entry.items.begin(), entry.items.end(), [&](const docstore::Map& item) {
        const docstore::Value name = item.value(QStringLiteral("name"));
        // Item names are stored values of any type, so one that isn't a string is passed over.
        return name.isString() && name.toString().toLower().contains(query);
    });
}

} // namespace

const QDate ActivityLogController::kFirstPickableDay(2023, 1, 1);

ActivityLogController::ActivityLogController(DatePicker datePicker, TimePicker timePicker)
    : m_datePicker(std::move(datePicker))
    , m_timePicker(std::move(timePicker)) {
    const QDate day = today();
    m_start = startOfDay(day);
    m_end = endOfDay(day);
}

ActivityLogController::~ActivityLogController() = default;

void ActivityLogController::setPickers(DatePicker datePicker, TimePicker timePicker) {
    m_datePicker = std::move(datePicker);
    m_timePicker = std::move(timePicker);
}

void ActivityLogController::setSearchText(const QString& text) {
    if (text == m_searchText) {
        return;
    }
    m_searchText = text;
    notify();
}

QList<ActivityLogEntry> ActivityLogController::filteredEntries() const {
    // Decodes all loaded documents on each call, so the cost grows with the number of pages
    // loaded.
    const QList<ActivityLogEntry> entries = ActivityLogRepository::mapDocs(m_docs);
    const QString query = m_searchText.trimmed().toLower();
    if (query.isEmpty()) {
        return entries;
    }
    QList<ActivityLogEntry> found;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(found),
                 [&](const ActivityLogEntry& entry) { return matches(entry, query); });
    return found;
}

QCoro::Task<void> ActivityLogController::reload() {
    m_docs.clear();
    m_cursor.reset();
    m_hasMore = true;
    notify();
    co_await fetchNextPage();
}

bool ActivityLogController::wantsNextPage(int scrollValue, int scrollMaximum) const {
    // With the threshold of 50 and a maximum of 200, scrolling to 150 asks for a page and 149 does
    // not.
    return scrollValue >= scrollMaximum - kLoadMoreThreshold && !m_busy && m_hasMore;
}

QCoro::Task<void> ActivityLogController::fetchNextPage() {
    if (m_busy || !m_hasMore || !m_start.has_value()) {
        co_return;
    }
    m_busy = true;
    // Listeners see the busy state before the wait begins.
    notify();

    // Range and cursor are copied into the coroutine's frame, so a date picked during the wait
    // does not alter this query.
    const QDateTime from = *m_start;
    const QDateTime to = m_end.value_or(endOfDay(today()));
    const std::optional<docstore::DocumentSnapshot> cursor = m_cursor;
    const std::weak_ptr<int> alive = m_alive;
    ActivityLogPageResult page;
    std::optional<QString> failure;
    try {
        // A repository of this frame's own: the controller may go while this waits.
        ActivityLogRepository repository;
        page = co_await repository.fetchPage(from, cursor, to);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (alive.expired()) {
        co_return; // closed meanwhile
    }
    m_busy = false;
    if (failure.has_value()) {
        // Stops scrolling from repeating a failing load; reload() sets the flag again.
        m_hasMore = false;
        m_lastFailure = QStringLiteral("Could not load activity logs: ") + *failure;
        notify();
        m_loadFailed.emitNow();
        co_return;
    }
    m_docs.append(page.docs);
    // An empty page leaves the cursor on the last document that was loaded.
    if (!page.docs.isEmpty()) {
        m_cursor = page.docs.last();
    }
    m_hasMore = page.hasMore;
    notify();
}

QCoro::Task<void> ActivityLogController::pickDate(bool forStart) {
    const QDateTime now = Clock::instance().now();
    const QDateTime initial =
        forStart ? m_start.value_or(now) : m_end.value_or(m_start.value_or(now));
    // The end cannot be picked before the start's day: with a start on 1 March 2024, the picker
    // for the end opens from that day.
    const QDate firstDay =
        forStart ? kFirstPickableDay : (m_start.has_value() ? m_start->date() : kFirstPickableDay);
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<std::optional<QDateTime>> picking =
        pickRangeBound(forStart ? RangeBound::start : RangeBound::end, initial, firstDay,
                       m_datePicker, m_timePicker);
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (alive.expired() || !picked.has_value()) {
        co_return;
    }
    if (forStart) {
        m_start = *picked;
    } else {
        m_end = *picked;
    }
    notify();
}

} // namespace velmora
