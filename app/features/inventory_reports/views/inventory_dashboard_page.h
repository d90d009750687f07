#pragma once

#include "app/features/inventory_reports/views/inventory_report_page.h"
#include "platform/ui/navigator.h"

namespace velmora::inventory {

// "Inventory Dashboard": item counts by stock state, value, stock in against out, the most
// consumed items, wastage and value by category, for a range. Loads only on "Generate Report".
class InventoryDashboardPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_dashboard";

    explicit InventoryDashboardPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    const std::optional<DashboardData>& data() const { return m_data; }

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return m_data.has_value(); }
    void clearRows() override { m_data.reset(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QString loadingHint() const override { return QStringLiteral("Loading dashboard…"); }
    QString emptyHint() const override {
        return QStringLiteral("Select a date range and tap Generate Report.");
    }
    QCoro::Task<ExportDelivery> exportWorkbook() override;

private:
    std::optional<DashboardData> m_data;
};

} // namespace velmora::inventory
