#pragma once

#include "app/features/activity_log/controllers/activity_log_controller.h"
#include "app/features/activity_log/models/activity_log_entry.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// The restaurant's activity log for a date-time range (today by default), newest first, 15
// entries at a time as the list is scrolled to its end, with a search over what has been loaded.
// Pushed by the settings screen (route()); takes no arguments and returns nothing. What it
// shows comes from its ActivityLogController.
class ActivityLogPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "activity_log";
    static constexpr int kMaxChips = 6;

    // Date formats of the range fields and of the cards.
    static constexpr auto kFieldFormat = "dd-MM-yyyy hh:mm a";
    static constexpr auto kCardFormat = "dd MMM yyyy  hh:mm a";

    explicit ActivityLogPage(QWidget* parent = nullptr);
    ~ActivityLogPage() override;

    // The route the settings screen pushes.
    static ui::RouteSpec route();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void onScroll();
    void rebuild();
    QWidget* logCard(const ActivityLogEntry& entry) const;
    void updateRangeFields();

    std::unique_ptr<ActivityLogController> m_controller;
    ui::SubscriptionBag m_subscriptions;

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
