/*
 * A stock report page that adds a status filter and stepwise display to the shared report page;
 * its overrides supply the data and cards, while the base class decides when to load and draw.
 */
#pragma once

#include "app/features/inventory_reports/views/inventory_report_page.h"
#include "platform/ui/navigator.h"

namespace velmora::inventory {

// "Current Stock": every inventory item's opening, movements and stock now over a range, shown
// 30 cards at a time.
class CurrentStockReportPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_current_stock";
    static constexpr int kPageSize = 30;

    explicit CurrentStockReportPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    const QList<CurrentStockRow>& rows() const { return m_rows; }
    int shownRows() const;

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    // Leaves m_page alone; onLoadStarted() resets it.
    void clearRows() override { m_rows.clear(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QWidget* makeFooter(QWidget* parent) override;
    QString emptyHint() const override { return QStringLiteral("Generate report to view stock."); }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<std::pair<QString, QString>> ownFilterLine() const override;
    // Runs before load() redraws, so old rows still on screen also shrink back to the first 30.
    void onLoadStarted(bool) override { m_page = 0; }

private:
    // The full result of the last applied load, not just the rows shown.
    QList<CurrentStockRow> m_rows;
    // Empty means "All", so no status restriction.
    std::optional<StockStatus> m_status;
    // Zero-based: 0 shows up to 30 rows, 1 up to 60.
    int m_page = 0;
};

} // namespace velmora::inventory
