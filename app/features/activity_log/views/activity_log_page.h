#pragma once

#include "app/features/activity_log/models/activity_log_entry.h"
#include "app/features/activity_log/repositories/activity_log_repository.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

namespace ui {
class Spinner;
}

// The restaurant's activity log for a date-time range (today by default), newest first, 15
// entries at a time as the list is scrolled to its end, with a search over what has been loaded.
// Pushed by the settings screen (route()); takes no arguments and returns nothing.
class ActivityLogPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "activity_log";
    // How close to the end of the list (px) scrolling loads the next page.
    static constexpr int kLoadMoreThreshold = 50;
    static constexpr int kMaxChips = 6;

    // Asks for a day in [firstDay, lastDay], starting at initialDay; nothing when cancelled.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(
        QDate initialDay, QDate firstDay, QDate lastDay)>;
    // Asks for a time of day, starting at initialTime; nothing when cancelled.
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QTime initialTime)>;

    explicit ActivityLogPage(QWidget* parent = nullptr);
    ~ActivityLogPage() override;

    // The route the settings screen pushes.
    static ui::RouteSpec route();

    // Replaces the dialogs that ask for a day and a time (tests).
    void setPickers(DatePicker datePicker, TimePicker timePicker);

    // Opens the pickers for the start (From) or the end (To) of the range. The list is not
    // reloaded until "Go".
    QCoro::Task<void> pickDate(bool forStart);

    std::optional<QDateTime> rangeStart() const { return m_start; }
    std::optional<QDateTime> rangeEnd() const { return m_end; }
    bool isBusy() const { return m_busy; }
    bool hasMore() const { return m_hasMore; }
    int loadedCount() const { return static_cast<int>(m_docs.size()); }
    // The loaded entries that match the search text.
    QList<ActivityLogEntry> filteredEntries() const;

    // Date formats of the range fields and of the cards.
    static constexpr auto kFieldFormat = "dd-MM-yyyy hh:mm a";
    static constexpr auto kCardFormat = "dd MMM yyyy  hh:mm a";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void setDefaultTodayRange();
    void applyFilter();
    QCoro::Task<void> fetchPage();
    void onScroll();
    void rebuild();
    QWidget* logCard(const ActivityLogEntry& entry) const;
    void updateRangeFields();

    ActivityLogRepository m_repository;
    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    QList<docstore::DocumentSnapshot> m_docs;
    std::optional<docstore::DocumentSnapshot> m_cursor;
    bool m_busy = false;
    bool m_hasMore = true;

    DatePicker m_datePicker;
    TimePicker m_timePicker;

    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    QPushButton* m_goButton = nullptr;
    QLineEdit* m_searchField = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_emptyText = nullptr;
};

} // namespace velmora
