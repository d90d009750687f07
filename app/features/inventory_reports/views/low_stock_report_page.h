#pragma once

#include "app/features/inventory_reports/views/inventory_report_page.h"
#include "platform/ui/navigator.h"

namespace velmora::inventory {

// "Low Stock Report": the items at or below their minimum, or out of stock, with what to reorder.
// Loads when it opens and on every change of a filter, the search text included.
class LowStockReportPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_low_stock";

    explicit LowStockReportPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    const QList<LowStockRow>& rows() const { return m_rows; }

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    void clearRows() override { m_rows.clear(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QString emptyHint() const override {
        return QStringLiteral("No low or out-of-stock items found.");
    }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<std::pair<QString, QString>> ownFilterLine() const override;

private:
    QList<LowStockRow> m_rows;
    std::optional<StockStatus> m_status;
};

// "Inventory Valuation": every item's quantity, cost per unit and value, and the total value.
class InventoryValuationPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_valuation";

    explicit InventoryValuationPage(QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    const QList<ValuationRow>& rows() const { return m_rows; }
    double totalValue() const;

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    void clearRows() override { m_rows.clear(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QString emptyHint() const override { return QStringLiteral("No inventory items found."); }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<QString> totalLine() const override;

private:
    QList<ValuationRow> m_rows;
};

} // namespace velmora::inventory
