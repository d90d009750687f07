/*
 * Declares two inventory report pages that share the flow of InventoryReportPage and differ in
 * what they read and how they present it. Each keeps its loaded records in its own m_rows; the
 * inline overrides answer from that list, so what hasRows() reports and what clearRows() empties
 * cannot drift apart. fetch() finishes with a function instead of the records, which separates
 * reading from changing the page.
 */
#pragma once

#include "app/features/inventory_reports/views/inventory_report_page.h"
#include "platform/ui/navigator.h"

// A forward declaration is enough because the class below only handles pointers to it.
class QLineEdit;

namespace velmora::inventory {

// "Stock In": the stock received over a range, with supplier, cost and invoice, and their total.
class StockInReportPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_stock_in";

    // The day picker is a parameter so that a caller can supply another way of choosing a day;
    // pickDay serves when none is given.
    explicit StockInReportPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    // The reference is to the page's own list, so its contents change with a later load or
    // clearRows(); copy it to keep a snapshot.
    const QList<MovementRecord>& rows() const { return m_rows; }
    double totalCost() const;
    QLineEdit* supplierField() const { return m_supplierField; }

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    // Drops the records only; the supplier text and its field stay as they are.
    void clearRows() override { m_rows.clear(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QString emptyHint() const override {
        return QStringLiteral("Generate report to view stock in.");
    }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<std::pair<QString, QString>> ownFilterLine() const override;
    std::optional<QString> totalLine() const override;

private:
    QList<MovementRecord> m_rows;
    QLineEdit* m_supplierField = nullptr;
    QString m_supplier;
};

// "Wastage Report": the stock wasted over a range, with reason, cost and who recorded it.
class WastageReportPage : public InventoryReportPage {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "inventory_wastage";

    // Both parameters have defaults, so the page can be built with no arguments.
    explicit WastageReportPage(DayPicker dayPicker = pickDay, QWidget* parent = nullptr);
    static ui::RouteSpec route();

    PrintedReport printContent() const override;
    const QList<MovementRecord>& rows() const { return m_rows; }
    double totalCost() const;
    // The label of the record's wastage reason, else its own reason; empty with neither.
    static QString reasonText(const MovementRecord& record);

protected:
    QCoro::Task<std::function<void()>> fetch(bool loadMore) override;
    bool hasRows() const override { return !m_rows.isEmpty(); }
    void clearRows() override { m_rows.clear(); }
    int cardCount() const override;
    QWidget* makeCard(int index, QWidget* parent) override;
    QString emptyHint() const override {
        return QStringLiteral("Generate report to view wastage.");
    }
    QCoro::Task<ExportDelivery> exportWorkbook() override;
    std::optional<QString> totalLine() const override;

private:
    QList<MovementRecord> m_rows;
};

} // namespace velmora::inventory
