/*
 * Reads the bills or expenses of a date range from the document store and turns them into an Excel
 * workbook, or into an item sales report that can be saved as CSV. The workbook exports fetch
 * first, refuse an empty result, build all bytes in memory and only then deliver them, so a
 * malformed document stops the export before delivery begins. Malformed fields raise AppError,
 * while empty results raise ExportException. An item sales report loaded for display can be passed
 * back to exportItemSales, which then skips the second read.
 */
#include "app/features/export/services/export_excel_service.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/expenses/models/expense.h"
#include "app/records/bill.h"
#include "app/records/record_fields.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

// Both ends of the range are inclusive, so a document stamped exactly at range.to is still found.
// The ascending order carries through to the workbook rows and to the order in which item names
// first appear in the sales report.
QCoro::Task<QList<docstore::DocumentSnapshot>> inRange(const char* collection,
                                                       ExportDateRange range) {
    const QString createdAt = BillFields::createdAt;
    const docstore::Query query = FirestorePaths::scoped(QString::fromLatin1(collection))
                                      .where(createdAt, docstore::Op::greaterOrEqual,
                                             docstore::Timestamp::fromDateTime(range.from))
                                      .where(createdAt, docstore::Op::lessOrEqual,
                                             docstore::Timestamp::fromDateTime(range.to))
                                      .orderBy(createdAt, docstore::Direction::ascending);
    const docstore::QuerySnapshot snapshot = co_await query.get();
    co_return snapshot.docs();
}

// A bill's items and createdAt as stored; a value of the wrong type fails the export.
void checkBill(const docstore::DocumentSnapshot& bill) {
    // Null passes, so a bill without items exports with an empty Items cell; a text such as "Tea"
    // in place of the list throws with the bill's id.
    const docstore::Value items = bill.get(BillFields::items);
    if (!items.isNull() && !items.isArray()) {
        throw AppError(
            QStringLiteral("Bill %1 cannot be exported: its items are not a list.").arg(bill.id()));
    }
    // Null passes here as well and ends up as an empty date cell through createdAtText.
    const docstore::Value createdAt = bill.get(BillFields::createdAt);
    if (!createdAt.isNull() && !createdAt.isTimestamp()) {
        throw AppError(
            QStringLiteral("Bill %1 cannot be exported: its date is not a time.").arg(bill.id()));
    }
}

// Serves both workbooks, so it relies on expenses keeping their time under the same key as bills.
// Any value that is not a timestamp gives an empty text, which is why callers check the type
// beforehand.
QString createdAtText(const docstore::DocumentSnapshot& doc) {
    const docstore::Value createdAt = doc.get(BillFields::createdAt);
    return createdAt.isTimestamp() ? exportDateTimeText(createdAt.toDateTime()) : QString();
}

} // namespace

QCoro::Task<QList<docstore::DocumentSnapshot>>
ExportExcelService::fetchTransactions(ExportDateRange range) {
    return inRange("transactions", range);
}

QCoro::Task<QList<docstore::DocumentSnapshot>>
ExportExcelService::fetchExpenses(ExportDateRange range) {
    return inRange("expenses", range);
}

// Builds one text per line of the bill and joins them with "; ". Elements that are not maps are
// passed over rather than failing the export, and no items give an empty text. Quantity and price
// go through billAmountOf, so they print as whole numbers: a price of 1.5 prints as 2.
QString ExportExcelService::formatItems(const docstore::Value& items) {
    QStringList lines;
    for (const docstore::Value& element : items.toArray()) {
        if (!element.isMap()) {
            continue;
        }
        const docstore::Map line = element.toMap();
        QString text =
            QString::number(billAmountOf(line.value(BillLineFields::qty))) + QStringLiteral("x ") +
            record_fields::text(line.value(BillLineFields::name)) + QStringLiteral(" @ \u20B9") +
            QString::number(billAmountOf(line.value(BillLineFields::price)));
        const QString remarks = record_fields::text(line.value(BillLineFields::remarks));
        if (!remarks.isEmpty()) {
            text += QStringLiteral(" (") + remarks + u')';
        }
        lines.append(text);
    }
    return lines.join(QStringLiteral("; "));
}

// Writes one row per bill in the order given and sums three columns on the way. The sums add the
// decoded whole amounts, not the stored ones, so TOTAL agrees with the cells above it: a stored
// 99.5 is shown as 100, and with bills of 50 and 10 the total is 160.
ExportWorkbook
ExportExcelService::transactionsWorkbook(const QList<docstore::DocumentSnapshot>& bills) {
    ExportWorkbook workbook(QStringLiteral("Transactions"));
    workbook.appendHeaderRow(
        {QStringLiteral("Date & Time"), QStringLiteral("Table"), QStringLiteral("Items"),
         QStringLiteral("Subtotal"), QStringLiteral("Tax"), QStringLiteral("Discount"),
         QStringLiteral("Total"), QStringLiteral("Cash"), QStringLiteral("Online")});
    qint64 total = 0;
    qint64 cash = 0;
    qint64 online = 0;
    for (const docstore::DocumentSnapshot& doc : bills) {
        // Must come before the row is built: formatItems has no error of its own for items that
        // are not a list.
        checkBill(doc);
        const docstore::Map data = doc.data();
        const Bill bill = Bill::decode(doc.id(), data);
        workbook.appendRow({createdAtText(doc), record_fields::text(data.value(BillFields::table)),
                            formatItems(data.value(BillFields::items)), bill.subtotal, bill.tax,
                            bill.discount, bill.total, bill.cashAmount, bill.onlineAmount});
        total += bill.total;
        cash += bill.cashAmount;
        online += bill.onlineAmount;
    }
    workbook.appendEmptyRow();
    // The empty texts fill the columns that are not summed, so that the three sums land under
    // Total, Cash and Online, the last three of the nine columns.
    workbook.appendRow({QStringLiteral("TOTAL"), QString(),
                        QStringLiteral("%1 transaction(s)").arg(bills.size()), QString(), QString(),
                        QString(), total, cash, online});
    return workbook;
}

// Amounts stay double here, unlike those of bills, so 250.5 is written and summed without
// rounding. One expense with a wrongly typed date or amount fails the whole workbook instead of
// being left out of the sum.
ExportWorkbook
ExportExcelService::expensesWorkbook(const QList<docstore::DocumentSnapshot>& expenses) {
    ExportWorkbook workbook(QStringLiteral("Expenses"));
    workbook.appendHeaderRow({QStringLiteral("Date & Time"), QStringLiteral("Title"),
                              QStringLiteral("Category"), QStringLiteral("Amount"),
                              QStringLiteral("Note")});
    double sum = 0;
    for (const docstore::DocumentSnapshot& doc : expenses) {
        const docstore::Value createdAt = doc.get(ExpenseFields::createdAt);
        if (!createdAt.isNull() && !createdAt.isTimestamp()) {
            throw AppError(QStringLiteral("Expense %1 cannot be exported: its date is not a time.")
                               .arg(doc.id()));
        }
        const docstore::Value amount = doc.get(ExpenseFields::amount);
        // Only a real number or null is accepted: an amount stored as the text "250" throws here,
        // although a bill's cash amount in that form is read as 250.
        if (!amount.isNull() && !amount.isNumber()) {
            throw AppError(
                QStringLiteral("Expense %1 cannot be exported: its amount is not a number.")
                    .arg(doc.id()));
        }
        const double value = amount.isNumber() ? amount.toDouble() : 0;
        workbook.appendRow({createdAtText(doc), record_fields::text(doc.get(ExpenseFields::title)),
                            record_fields::text(doc.get(ExpenseFields::category)), value,
                            record_fields::text(doc.get(ExpenseFields::note))});
        sum += value;
    }
    workbook.appendEmptyRow();
    // The sum sits in the fourth column, under Amount, with the record count under Title.
    workbook.appendRow({QStringLiteral("TOTAL"),
                        QStringLiteral("%1 record(s)").arg(expenses.size()), QString(), sum,
                        QString()});
    return workbook;
}

// Takes its arguments by value because the range and the desktop are still needed after the await,
// when a caller's temporaries may be gone.
QCoro::Task<ExportDelivery> ExportExcelService::exportTransactions(ExportDateRange range,
                                                                   ExportDesktop desktop) {
    const QList<docstore::DocumentSnapshot> bills = co_await fetchTransactions(range);
    if (bills.isEmpty()) {
        throw ExportException(QStringLiteral("No transactions found for %1.").arg(range.label()));
    }
    // Encoding finishes before deliverWorkbook is called, so a bill rejected by checkBill never
    // leaves a partial file.
    const QByteArray bytes = transactionsWorkbook(bills).encode();
    co_return deliverWorkbook(
        bytes, QStringLiteral("transactions_") + range.suffix() + QStringLiteral(".xlsx"),
        QStringLiteral("Transactions ") + range.label(), desktop);
}

QCoro::Task<ExportDelivery> ExportExcelService::exportExpenses(ExportDateRange range,
                                                               ExportDesktop desktop) {
    const QList<docstore::DocumentSnapshot> expenses = co_await fetchExpenses(range);
    if (expenses.isEmpty()) {
        throw ExportException(QStringLiteral("No expenses found for %1.").arg(range.label()));
    }
    // As with bills, a rejected expense throws here, ahead of the delivery.
    const QByteArray bytes = expensesWorkbook(expenses).encode();
    co_return deliverWorkbook(
        bytes, QStringLiteral("expenses_") + range.suffix() + QStringLiteral(".xlsx"),
        QStringLiteral("Expenses ") + range.label(), desktop);
}

// Sums the quantities by item name in one pass, then sorts the rows and adds up the total. Names
// are trimmed but keep their case: "Tea " with 2 and "Tea" with 1 become one row of 3, while "tea"
// gets a row of its own.
ItemSalesReportData
ExportExcelService::itemSalesOf(const ExportDateRange& range,
                                const QList<docstore::DocumentSnapshot>& bills) {
    QList<ItemSalesRow> rows; // in order of first appearance
    // Maps a name to its position in rows, which spares a scan per line. The positions hold only
    // while rows are appended, so sorting has to wait until the last bill is read.
    QHash<QString, qsizetype> index;
    for (const docstore::DocumentSnapshot& bill : bills) {
        const docstore::Value items = bill.get(BillFields::items);
        if (!items.isNull() && !items.isArray()) {
            throw AppError(
                QStringLiteral("Bill %1 cannot be read: its items are not a list.").arg(bill.id()));
        }
        for (const docstore::Value& element : items.toArray()) {
            if (!element.isMap()) {
                continue;
            }
            const docstore::Map line = element.toMap();
            const QString name = record_fields::text(line.value(BillLineFields::name)).trimmed();
            const qint64 qty = billAmountOf(line.value(BillLineFields::qty));
            // The quantity is already a whole number when tested: 1.5 counts as 2, but 0.4 has
            // become 0 and is skipped, as are negative quantities and lines without a name.
            if (name.isEmpty() || qty < 1) {
                continue;
            }
            const auto found = index.constFind(name);
            if (found == index.cend()) {
                index.insert(name, rows.size());
                rows.append({name, qty});
            } else {
                rows[*found].quantity += qty;
            }
        }
    }
    // Reached when there are bills but none has a line that counts; loadItemSales reports a range
    // without bills before it gets here, with a different message.
    if (rows.isEmpty()) {
        throw ExportException(
            QStringLiteral("No sold items found in transactions for %1.").arg(range.label()));
    }
    // With equal quantities, "apple" comes before "Banana" because case is ignored. Names that
    // differ only in case compare as equal, and the stable sort then keeps them in order of first
    // appearance.
    std::stable_sort(rows.begin(), rows.end(), [](const ItemSalesRow& a, const ItemSalesRow& b) {
        if (a.quantity != b.quantity) {
            return a.quantity > b.quantity;
        }
        return a.name.toLower() < b.name.toLower();
    });
    ItemSalesReportData report;
    report.range = range;
    report.rows = rows;
    report.transactionCount = static_cast<int>(bills.size());
    // Added up from the finished rows, so the total leaves out skipped lines: rows of 3, 2, 2, 2
    // and 1 give 10.
    for (const ItemSalesRow& row : rows) {
        report.totalQuantity += row.quantity;
    }
    return report;
}

QCoro::Task<ItemSalesReportData> ExportExcelService::loadItemSales(ExportDateRange range) {
    const QList<docstore::DocumentSnapshot> bills = co_await fetchTransactions(range);
    if (bills.isEmpty()) {
        throw ExportException(QStringLiteral("No transactions found for %1.").arg(range.label()));
    }
    co_return itemSalesOf(range, bills);
}

// Applies the apostrophe first and the quoting second, so that a field needing both keeps the
// apostrophe inside its quotes: =A1,B1 becomes "'=A1,B1".
QString ExportExcelService::csvEscape(const QString& field) {
    QString text = field;
    if (!text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r') {
            text.prepend(u'\'');
        }
    }
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\r') ||
        text.contains(u'\n')) {
        // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would
        // be doubled too. The name 6" Pizza becomes "6"" Pizza".
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

// Writes the heading rows, the item table and the total from the figures stored in the report,
// without recomputing them. The headings have three fields, so they end in a comma when the last
// one is empty, while the table rows have two.
QByteArray ExportExcelService::itemSalesCsv(const ItemSalesReportData& report) {
    QString csv;
    const auto row = [&csv](const QStringList& fields) {
        QStringList escaped;
        for (const QString& field : fields) {
            escaped.append(csvEscape(field));
        }
        csv += escaped.join(u',') + u'\n';
    };
    row({QStringLiteral("Item Sales Report"), QString(), QString()});
    row({QStringLiteral("Date range"), report.range.label(), QString()});
    row({QStringLiteral("Transactions"), QString::number(report.transactionCount), QString()});
    // An empty list joins to nothing, so this writes a lone line feed: a blank line without
    // commas.
    row({});
    row({QStringLiteral("Item Name"), QStringLiteral("Quantity Sold")});
    for (const ItemSalesRow& item : report.rows) {
        row({item.name, QString::number(item.quantity)});
    }
    row({});
    row({QStringLiteral("TOTAL"), QString::number(report.totalQuantity)});
    return csv.toUtf8();
}

// The range given names the file and the delivery label, while the range line inside the CSV comes
// from the report. A caller passing a report should therefore pass that report's own range with
// it.
QCoro::Task<ExportDelivery> ExportExcelService::exportItemSales(
    ExportDateRange range, std::optional<ItemSalesReportData> report, ExportDesktop desktop) {
    if (!report) {
        // The loaded report replaces the empty argument, so both ways continue with the same CSV
        // step; a range without sales throws here.
        report = co_await loadItemSales(range);
    }
    co_return deliverCsv(itemSalesCsv(*report),
                         QStringLiteral("item_sales_") + range.suffix() + QStringLiteral(".csv"),
                         QStringLiteral("Item Sales ") + range.label(), desktop);
}

} // namespace velmora
