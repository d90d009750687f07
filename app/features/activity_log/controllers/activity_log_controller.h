#pragma once

#include "app/features/activity_log/models/activity_log_entry.h"
#include "app/features/activity_log/repositories/activity_log_repository.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// What the activity log screen shows: the date-time range (today by default), the entries of
// that range loaded so far (newest first, a page at a time) and the search over them.
//
// Threading: GUI thread only.
class ActivityLogController {
public:
    // How close to the end of the list (px) scrolling loads the next page.
    static constexpr int kLoadMoreThreshold = 50;
    // The first day that can be picked.
    static const QDate kFirstPickableDay;

    // Asks for a day in [firstDay, lastDay], starting at initialDay; nothing when cancelled.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(
        QDate initialDay, QDate firstDay, QDate lastDay)>;
    // Asks for a time of day, starting at initialTime; nothing when cancelled.
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QTime initialTime)>;

    // Starts on today's range; nothing is loaded until reload().
    ActivityLogController(DatePicker datePicker, TimePicker timePicker);
    ActivityLogController(const ActivityLogController&) = delete;
    ActivityLogController& operator=(const ActivityLogController&) = delete;
    ~ActivityLogController();

    void setPickers(DatePicker datePicker, TimePicker timePicker);

    // After every change of what the screen shows (range, entries, busy, search).
    ui::Signal& changed() { return m_changed; }
    // With the text of a failed load ("Could not load activity logs: …").
    ui::Signal& loadFailed() { return m_loadFailed; }
    const QString& lastFailure() const { return m_lastFailure; }

    const std::optional<QDateTime>& rangeStart() const { return m_start; }
    const std::optional<QDateTime>& rangeEnd() const { return m_end; }
    bool isBusy() const { return m_busy; }
    bool hasMore() const { return m_hasMore; }
    int loadedCount() const { return static_cast<int>(m_docs.size()); }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // The loaded entries that match the search text (action, user, table, details, item names;
    // case-insensitive, trimmed; a blank search matches everything).
    QList<ActivityLogEntry> filteredEntries() const;

    // Drops what was loaded and loads the range's first page ("Go").
    [[nodiscard]] QCoro::Task<void> reload();
    // Loads the next page unless busy, at the end, or without a start.
    [[nodiscard]] QCoro::Task<void> fetchNextPage();
    // Whether a list scrolled to value of maximum should load the next page.
    bool wantsNextPage(int scrollValue, int scrollMaximum) const;

    // Asks for the day and then the time of the start (From) or the end (To) of the range. A
    // cancelled day changes nothing; a cancelled time takes the start (00:00) or the end
    // (23:59) of the day. The start takes seconds 0.000, the end 59.999. Nothing is reloaded.
    [[nodiscard]] QCoro::Task<void> pickDate(bool forStart);

private:
    void notify() { m_changed.emitNow(); }

    DatePicker m_datePicker;
    TimePicker m_timePicker;
    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    QList<docstore::DocumentSnapshot> m_docs;
    std::optional<docstore::DocumentSnapshot> m_cursor;
    bool m_busy = false;
    bool m_hasMore = true;
    QString m_searchText;
    QString m_lastFailure;
    ui::Signal m_changed;
    ui::Signal m_loadFailed;
    // Expires with the controller; a load still running checks it after every await.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velmora
