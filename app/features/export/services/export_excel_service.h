#pragma once

#include "app/core/exports/export_files.h"
#include "app/core/exports/export_workbook.h"
#include "platform/docstore/docstore.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// One item of the item sales report: the bill lines' trimmed name and its summed quantity.
struct ItemSalesRow {
    QString name;
    qint64 quantity = 0;
    friend bool operator==(const ItemSalesRow&, const ItemSalesRow&) = default;
};

struct ItemSalesReportData {
    ExportDateRange range;
    QList<ItemSalesRow> rows; // largest quantity first, then by lower-cased name
    int transactionCount = 0; // every bill of the range, also those without counted lines
    qint64 totalQuantity = 0;
};

// The workbooks of the restaurant's bills and expenses over a range and the item sales report
// (shown, and exported as CSV), read from the store once per call. Failures the user should
// read are ExportException; store, file and parse errors reach the caller as they are.
// Holds nothing; GUI thread.
class ExportExcelService {
public:
    // Saves "transactions_<suffix>.xlsx": sheet "Transactions", one row per bill (oldest
    // first), a blank row and the TOTAL row. ExportException when the range holds no bill.
    [[nodiscard]] static QCoro::Task<ExportDelivery> exportTransactions(ExportDateRange range,
                                                                        ExportDesktop desktop = {});
    // Saves "expenses_<suffix>.xlsx" the same way from the expenses of the range.
    [[nodiscard]] static QCoro::Task<ExportDelivery> exportExpenses(ExportDateRange range,
                                                                    ExportDesktop desktop = {});

    // The quantities sold per item name over the bills of the range.
    [[nodiscard]] static QCoro::Task<ItemSalesReportData> loadItemSales(ExportDateRange range);
    // Saves "item_sales_<suffix>.csv" of the report given (loaded for the range when none).
    [[nodiscard]] static QCoro::Task<ExportDelivery>
    exportItemSales(ExportDateRange range, std::optional<ItemSalesReportData> report = std::nullopt,
                    ExportDesktop desktop = {});

    // The bills (or expenses) whose createdAt lies in the range, oldest first.
    [[nodiscard]] static QCoro::Task<QList<docstore::DocumentSnapshot>>
    fetchTransactions(ExportDateRange range);
    [[nodiscard]] static QCoro::Task<QList<docstore::DocumentSnapshot>>
    fetchExpenses(ExportDateRange range);

    // The workbooks of the documents read, before they are encoded.
    static ExportWorkbook transactionsWorkbook(const QList<docstore::DocumentSnapshot>& bills);
    static ExportWorkbook expensesWorkbook(const QList<docstore::DocumentSnapshot>& expenses);
    // "2x Masala Dosa @ ₹120 (no onion); 1x Filter Coffee @ ₹40".
    static QString formatItems(const docstore::Value& items);
    // The report of the bills read; ExportException when no line counts.
    static ItemSalesReportData itemSalesOf(const ExportDateRange& range,
                                           const QList<docstore::DocumentSnapshot>& bills);
    // The CSV text as UTF-8 bytes, every line ended by a line feed.
    static QByteArray itemSalesCsv(const ItemSalesReportData& report);
    // One CSV field: quoted when it holds a comma, a double quote, a CR or a LF; a field that
    // a spreadsheet would run as a formula (starting with = + - @, a tab or a CR) gets a
    // leading apostrophe.
    static QString csvEscape(const QString& field);
};

} // namespace velmora
