/*
 * Holds two dated pages over stock movement records, one for stock received and one for wastage.
 * In each, fetch() queries the repository with the range and filter, the result replaces m_rows,
 * and cards, totals, workbook and printout are derived from that list. The file-local helpers give
 * both pages the same card layout, cost sum and unit fallback. The first page also filters by
 * supplier, using a text that is taken over only when Enter is pressed.
 */
#include "app/features/inventory_reports/views/stock_in_report_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora::inventory {

namespace {

// Relies on each record's own totalCost(), the figure the cards and printouts also show, so the
// total matches the lines above it. An empty list gives 0.
double sumOfCosts(const QList<MovementRecord>& rows) {
    double total = 0;
    for (const MovementRecord& record : rows) {
        total += record.totalCost();
    }
    return total;
}

// Builds the part common to both pages: item name, date and one detail line. The card's layout is
// handed back through the layout pointer so that the caller can add lines below; it must not be
// null, since it is dereferenced here.
QFrame* movementCard(const MovementRecord& record, const QString& detail, QWidget* parent,
                     QVBoxLayout** layout) {
    QFrame* card = reportCard(parent, layout);
    (*layout)->addWidget(reportCardHeader(record.itemName, nullptr, card));
    (*layout)->addWidget(AppStyle::label(reportDate(record.createdAt, QStringLiteral("—")),
                                         MyFont::regular(12, AppColors::muted), card));
    auto* line = AppStyle::label(detail, MyFont::regular(13, AppColors::bodyText), card);
    line->setObjectName(QStringLiteral("detailLine"));
    (*layout)->addWidget(line);
    return card;
}

// A unit that is absent and one that is present but empty are treated alike, and both read as
// "pcs".
QString unitOf(const MovementRecord& record) {
    return record.unit && !record.unit->isEmpty() ? *record.unit : QStringLiteral("pcs");
}

} // namespace

// The search placeholder names what can be searched on this page. The supplier field is registered
// as a filter before start() is called.
StockInReportPage::StockInReportPage(DayPicker dayPicker, QWidget* parent)
    : InventoryReportPage(QStringLiteral("Stock In"), Dated::yes, SearchLoads::onNextLoad,
                          std::move(dayPicker), parent) {
    setObjectName(QStringLiteral("stockInReportPage"));
    searchField()->field()->setPlaceholderText(QStringLiteral("Search item or invoice…"));
    m_supplierField = new QLineEdit(this);
    m_supplierField->setObjectName(QStringLiteral("supplierField"));
    m_supplierField->setPlaceholderText(QStringLiteral("Supplier"));
    m_supplierField->setToolTip(QStringLiteral("Supplier"));
    m_supplierField->setMinimumHeight(38);
    m_supplierField->setStyleSheet(pageFieldStyle());
    // Typing alone changes nothing. m_supplier takes the trimmed text on Enter, so a load started
    // in another way still uses the last supplier entered, and the filter line names the supplier
    // in use rather than a half-typed one. Clearing the field and pressing Enter stores an empty
    // text, which removes the line.
    connect(m_supplierField, &QLineEdit::returnPressed, this, [this] {
        m_supplier = m_supplierField->text().trimmed();
        load();
    });
    addFilterWidget(QStringLiteral("Supplier"), m_supplierField);
    start();
}

ui::RouteSpec StockInReportPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new StockInReportPage; }};
}

double StockInReportPage::totalCost() const {
    return sumOfCosts(m_rows);
}

// The supplier travels beside the filter as a separate argument, since it is held by this page and
// not by the base. As the returned closure assigns the full list, a reload never appends to old
// rows.
QCoro::Task<std::function<void()>> StockInReportPage::fetch(bool) {
    QList<MovementRecord> rows =
        co_await repository().loadStockInReport(range(), filter(), m_supplier);
    co_return [this, rows = std::move(rows)] { m_rows = rows; };
}

std::optional<std::pair<QString, QString>> StockInReportPage::ownFilterLine() const {
    if (m_supplier.isEmpty()) {
        return std::nullopt;
    }
    return std::pair{QStringLiteral("Supplier"), m_supplier};
}

// Without rows there is no line at all, so an empty page shows no zero total. The printout
// differs: its summary line is added in every case.
std::optional<QString> StockInReportPage::totalLine() const {
    if (m_rows.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("Total Cost: ") + reportMoney(totalCost());
}

int StockInReportPage::cardCount() const {
    return int(m_rows.size());
}

QWidget* StockInReportPage::makeCard(int index, QWidget* content) {
    {
        const MovementRecord& record = m_rows[index];
        QVBoxLayout* box = nullptr;
        // A null supplier and an empty one both show as "No supplier" on the card, whereas the
        // printout leaves the cell blank.
        const QString supplier = record.supplier && !record.supplier->isEmpty()
                                     ? *record.supplier
                                     : QStringLiteral("No supplier");
        // This call also fills box, so it must come before the reference line is added. The detail
        // values go in through one arg() call, so a supplier name containing "%4" is shown as
        // written and not replaced by the cost.
        QFrame* card =
            movementCard(record,
                         QStringLiteral("%1 %2 · %3 · %4")
                             .arg(formatInventoryQuantity(record.quantity), unitOf(record),
                                  supplier, reportMoney(record.totalCost())),
                         content, &box);
        // Both tests are needed, as the number may be missing or empty. In either case the card
        // simply has one line fewer.
        if (record.invoiceNumber && !record.invoiceNumber->isEmpty()) {
            auto* ref = AppStyle::label(QStringLiteral("Ref: ") + *record.invoiceNumber,
                                        MyFont::regular(12, AppColors::muted), card);
            ref->setObjectName(QStringLiteral("refLine"));
            box->addWidget(ref);
        }
        return card;
    }
}

QCoro::Task<ExportDelivery> StockInReportPage::exportWorkbook() {
    return exportStockInWorkbook(filterLines(), range(), m_rows);
}

PrintedReport StockInReportPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Date"),   QStringLiteral("Item"),  QStringLiteral("Supplier"),
                      QStringLiteral("Qty"),    QStringLiteral("Price"), QStringLiteral("Total"),
                      QStringLiteral("Invoice")};
    // Optional fields get a fallback so that each row keeps seven cells under the seven headers. A
    // missing supplier or invoice prints as blank, and a missing purchase price prints as the
    // amount 0, while the total still comes from totalCost().
    for (const MovementRecord& record : m_rows) {
        report.rows.append(
            {reportDate(record.createdAt), record.itemName, record.supplier.value_or(QString()),
             formatInventoryQuantity(record.quantity),
             reportMoney(record.purchasePrice.value_or(0)), reportMoney(record.totalCost()),
             record.invoiceNumber.value_or(QString())});
    }
    report.range = range();
    report.title = QStringLiteral("Stock In Report");
    report.filters = filterLines();
    report.summaryLines = {QStringLiteral("Total Cost: ") + reportMoney(totalCost())};
    return report;
}

// Needs no filter widget of its own: the reason is searched through the base page's search field,
// as its placeholder says.
WastageReportPage::WastageReportPage(DayPicker dayPicker, QWidget* parent)
    : InventoryReportPage(QStringLiteral("Wastage Report"), Dated::yes, SearchLoads::onNextLoad,
                          std::move(dayPicker), parent) {
    setObjectName(QStringLiteral("wastageReportPage"));
    searchField()->field()->setPlaceholderText(QStringLiteral("Search item or reason…"));
    start();
}

ui::RouteSpec WastageReportPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new WastageReportPage; }};
}

double WastageReportPage::totalCost() const {
    return sumOfCosts(m_rows);
}

// The coded reason wins over the free text. A record with both shows only the label of the code,
// one with text alone shows that text, and one with neither gives an empty string, which each
// caller handles in its own way.
QString WastageReportPage::reasonText(const MovementRecord& record) {
    if (record.wastageReason) {
        return wastageReasonLabel(*record.wastageReason);
    }
    return record.reason.value_or(QString());
}

QCoro::Task<std::function<void()>> WastageReportPage::fetch(bool) {
    QList<MovementRecord> rows = co_await repository().loadWastageReport(range(), filter());
    co_return [this, rows = std::move(rows)] { m_rows = rows; };
}

// Follows the same rule as the stock-in page: no rows, no total line.
std::optional<QString> WastageReportPage::totalLine() const {
    if (m_rows.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("Total Wastage Cost: ") + reportMoney(totalCost());
}

int WastageReportPage::cardCount() const {
    return int(m_rows.size());
}

QWidget* WastageReportPage::makeCard(int index, QWidget* content) {
    {
        const MovementRecord& record = m_rows[index];
        QVBoxLayout* box = nullptr;
        // Kept in a local because it is tested for emptiness and then shown. A record without a
        // reason shows a dash, so the detail line keeps its four parts.
        const QString reason = reasonText(record);
        QFrame* card =
            movementCard(record,
                         QStringLiteral("%1 %2 · %3 · %4")
                             .arg(formatInventoryQuantity(record.quantity), unitOf(record),
                                  reason.isEmpty() ? QStringLiteral("—") : reason,
                                  reportMoney(record.totalCost())),
                         content, &box);
        // Added for each record without a test, below the lines that movementCard has already
        // placed in box.
        box->addWidget(AppStyle::label(QStringLiteral("By: ") + record.addedBy,
                                       MyFont::regular(12, AppColors::muted), card));
        return card;
    }
}

QCoro::Task<ExportDelivery> WastageReportPage::exportWorkbook() {
    return exportWastageWorkbook(filterLines(), range(), m_rows);
}

// Uses reasonText() like the cards, but an empty reason stays blank here instead of becoming a
// dash. The summary line is present even without rows and then shows a cost of zero.
PrintedReport WastageReportPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Date"),   QStringLiteral("Item"), QStringLiteral("Qty"),
                      QStringLiteral("Reason"), QStringLiteral("Cost"), QStringLiteral("By")};
    for (const MovementRecord& record : m_rows) {
        report.rows.append({reportDate(record.createdAt), record.itemName,
                            formatInventoryQuantity(record.quantity), reasonText(record),
                            reportMoney(record.totalCost()), record.addedBy});
    }
    report.range = range();
    report.title = QStringLiteral("Wastage Report");
    report.filters = filterLines();
    report.summaryLines = {QStringLiteral("Total Wastage Cost: ") + reportMoney(totalCost())};
    return report;
}

} // namespace velmora::inventory
