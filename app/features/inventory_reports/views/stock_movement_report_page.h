/*
 * Declares a report page that grows by appending pages to m_rows. Beside the rows it keeps the
 * cursor and the sales list that the next page needs, and these change together with the rows. The
 * movement filter is separate and outlives a cleared result.
 */
#pragma once

#include "app/features/inventory_reports/views/inventory_report_page.h"
#include "platform/ui/navigator.h"

#include <QPointer>
#include <QPushButton>

namespace velmora::inventory {

// "Stock Movement": the movements of a range, newest first, a page at a time ("Load more").
class StockMovementReportPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_stock_movement";

    explicit StockMovementReportPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    const QList<MovementRecord>& rows() const { return m_rows; }
    bool hasMore() const { return m_hasMore; }
    // Makes the same request as the footer button: fetch(true) continues from m_lastDocument.
    void loadMore() { load(true); }

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    void clearRows() override;
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QWidget* makeFooter(QWidget* parent) override;
    QString emptyHint() const override {
        return QStringLiteral("Generate report to view movements.");
    }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<std::pair<QString, QString>> ownFilterLine() const override;
    void onLoadStarted(bool loadMore) override;

private:
    // A QPointer because the footer's owner may delete the button; it then reads as null.
    QPointer<QPushButton> m_more;
    QList<MovementRecord> m_rows;
    // Empty means all movement types.
    std::optional<MovementType> m_movementType;
    bool m_hasMore = false;
    std::optional<QString> m_lastDocument;
    // Shared and const, so a running fetch can hold the list while the page resets its own
    // pointer.
    std::shared_ptr<const QList<MovementRecord>> m_sales;
};

} // namespace velmora::inventory
