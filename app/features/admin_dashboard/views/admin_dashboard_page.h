#pragma once

#include "app/features/admin_dashboard/controllers/admin_dashboard_controller.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// A restaurant's business overview for its admin: tables in use, this month's net, and the
// bills and expenses of all time, this week and this month. Loaded on opening and again only
// on "Refresh", "Try again" or a pull of the list.
class AdminDashboardPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "admin_dashboard";
    // Content wider than this puts the ring beside the text and the tiles side by side.
    static constexpr int kWideLayoutMinWidth = 520;
    static constexpr int kLoadingPage = 0;
    static constexpr int kFailedPage = 1;
    static constexpr int kContentPage = 2;

    explicit AdminDashboardPage(QWidget* parent = nullptr);
    ~AdminDashboardPage() override;

    static ui::RouteSpec route();
    AdminDashboardController& controller() { return *m_controller; }
    // Whether the content is laid out wide (its width is more than kWideLayoutMinWidth).
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void reload();
    void refresh();
    void buildContent();
    QWidget* tablesCard(QWidget* parent);
    QWidget* netBanner(QWidget* parent);
    QWidget* section(QWidget* parent, const QString& name, const QString& title,
                     const QString& subtitle, bool expenses);
    int contentWidth() const;

    std::unique_ptr<AdminDashboardController> m_controller;
    ui::SubscriptionBag m_subscriptions;
    QStackedWidget* m_body = nullptr;
    QLabel* m_errorText = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_wide = false;
};

} // namespace velmora
