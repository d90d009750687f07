#pragma once

#include "app/features/inventory_reports/views/inventory_report_page.h"
#include "platform/ui/navigator.h"

namespace velmora::inventory {

// "Item Consumption": per item sold over a range, the quantity, revenue, estimated cost and gross
// profit, in a chosen order.
class ItemConsumptionReportPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_item_consumption";

    explicit ItemConsumptionReportPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    static ui::RouteSpec route();

    // The shortest decimal that reads back as the value, with at least one decimal (3.0, 2.5).
    static QString plainQuantity(double value);

    PrintedReport printContent() const override;
    const QList<ItemConsumptionRow>& rows() const { return m_rows; }

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    void clearRows() override { m_rows.clear(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QString emptyHint() const override {
        return QStringLiteral("Generate report to view consumption.");
    }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<std::pair<QString, QString>> ownFilterLine() const override;

private:
    QList<ItemConsumptionRow> m_rows;
    ConsumptionSortOption m_sort = ConsumptionSortOption::highestConsumption;
};

} // namespace velmora::inventory
