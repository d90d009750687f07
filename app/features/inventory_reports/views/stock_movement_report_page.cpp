/*
 * Lists stock movements a page at a time and offers the loaded rows as cards, a workbook and a
 * printed report. A load runs fetch(), which reads one page through the repository, filters it by
 * item name and returns a function that stores the result. The rows, the cursor, the "has more"
 * flag and the shared sales list describe one result together, so they are stored together there
 * and reset together in clearRows(). The footer button continues from that stored state.
 */
#include "app/features/inventory_reports/views/stock_movement_report_page.h"

#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::inventory {

// The drop-down entries are "All" followed by the movement types, and the chosen index is turned
// back into a type by arithmetic. The list below must therefore keep the order and numbering of
// MovementType.
StockMovementReportPage::StockMovementReportPage(DayPicker dayPicker, QWidget* parent)
    : InventoryReportPage(QStringLiteral("Stock Movement"), Dated::yes, SearchLoads::onNextLoad,
                          std::move(dayPicker), parent) {
    setObjectName(QStringLiteral("stockMovementReportPage"));
    QStringList entries{QStringLiteral("All")};
    for (const MovementType type :
         {MovementType::stockIn, MovementType::sale, MovementType::wastage,
          MovementType::adjustment, MovementType::returnItem}) {
        entries.append(movementTypeLabel(type));
    }
    auto* movement = reportDropDown(QStringLiteral("Movement"), entries, this);
    movement->setObjectName(QStringLiteral("movementBox"));
    // activated fires for a choice made by the user, even of the entry already shown, and not when
    // code sets the index.
    connect(movement, &QComboBox::activated, this, [this](int index) {
        // Index 0 is "All" and becomes no filter; index 2 becomes the type numbered 1, which has
        // to be sale to match the list above.
        m_movementType =
            index <= 0 ? std::nullopt : std::optional(static_cast<MovementType>(index - 1));
        load();
    });
    addFilterWidget(QStringLiteral("Movement"), movement);
    // Called here and not left to the base constructor, because virtual calls made while that one
    // runs would not reach this class's overrides. The movement filter is already in place by now.
    start();
}

ui::RouteSpec StockMovementReportPage::route() {
    // The page is built only when the lambda is called, and without a parent, so the caller has to
    // take ownership of it.
    return {QString::fromLatin1(kRouteName), [] { return new StockMovementReportPage; }};
}

// The cursor and the sales go with the rows; left behind, they would let a later "Load more"
// continue a result that is no longer shown. The movement filter is a choice of the user and
// stays.
void StockMovementReportPage::clearRows() {
    m_rows.clear();
    m_hasMore = false;
    m_lastDocument.reset();
    m_sales.reset();
}

// Reads one page without changing any member, then returns a function that applies it. A caller
// that does not run the function leaves the page as it was.
QCoro::Task<std::function<void()>> StockMovementReportPage::fetch(bool loadMore) {
    const std::optional<QString> cursor = loadMore ? m_lastDocument : std::nullopt;
    // The next pages take their sales from those read with the first.
    std::shared_ptr<const QList<MovementRecord>> sales = loadMore ? m_sales : nullptr;
    // Taken before the co_await, so typing during the read does not alter how this page is
    // filtered.
    const QString search = m_search.trimmed().toLower();
    PaginatedMovements page = co_await repository().loadStockMovements(
        m_category, m_movementType, range(), cursor, std::move(sales));
    QList<MovementRecord> kept;
    for (MovementRecord& record : page.records) {
        // The search looks at the item name only, after the page is read. With "milk", a page
        // holding "Milk 1L" and "Bread" keeps one row; a page may even add none while hasMore is
        // still true, and the cursor moves on all the same.
        if (search.isEmpty() || record.itemName.toLower().contains(search)) {
            kept.append(std::move(record));
        }
    }
    co_return [this, loadMore, kept = std::move(kept), hasMore = page.hasMore, next = page.cursor,
               read = page.sales] {
        if (loadMore) {
            m_rows.append(kept);
        } else {
            m_rows = kept;
        }
        // These three belong to the page just read, whether its rows were appended or replaced the
        // old ones, and the next fetch(true) starts from them.
        m_hasMore = hasMore;
        m_lastDocument = next;
        m_sales = read;
    };
}

// Disables the existing button directly, without waiting for the footer to be built again. The
// pointer is null before the first footer with a button and after that button has been deleted.
void StockMovementReportPage::onLoadStarted(bool) {
    if (m_more) {
        m_more->setEnabled(false);
    }
}

// With "All" selected there is no value to report, so the filter lines get no movement entry.
std::optional<std::pair<QString, QString>> StockMovementReportPage::ownFilterLine() const {
    if (!m_movementType) {
        return std::nullopt;
    }
    return std::pair{QStringLiteral("Movement"), movementTypeLabel(*m_movementType)};
}

int StockMovementReportPage::cardCount() const {
    return int(m_rows.size());
}

// index must lie between 0 and cardCount() - 1, since the list is read without a check. The labels
// are built from the record's values, so the card keeps no reference to m_rows.
QWidget* StockMovementReportPage::makeCard(int index, QWidget* content) {
    {
        const MovementRecord& record = m_rows[index];
        QVBoxLayout* box = nullptr;
        QFrame* card = reportCard(content, &box);
        // The type label is created without a parent; reportCardHeader() gives it one and so takes
        // over its ownership.
        box->addWidget(
            reportCardHeader(record.itemName,
                             AppStyle::label(movementTypeLabel(record.movementType),
                                             MyFont::semiBold(AppColors::accent, 12), nullptr),
                             card));
        box->addWidget(AppStyle::label(reportDateTime(record.createdAt, QStringLiteral("—")),
                                       MyFont::regular(12, AppColors::muted), card));
        box->addWidget(AppStyle::label(QStringLiteral("Qty %1 · Prev %2 → Now %3")
                                           .arg(formatInventoryQuantity(record.quantity),
                                                formatInventoryQuantity(record.previousStock),
                                                formatInventoryQuantity(record.currentStock)),
                                       MyFont::regular(13, AppColors::bodyText), card));
        // A reason that is absent and one that is empty are treated alike: the card has no reason
        // line.
        if (record.reason && !record.reason->isEmpty()) {
            auto* reason = AppStyle::label(QStringLiteral("Reason: ") + *record.reason,
                                           MyFont::regular(13, AppColors::bodyText), card);
            reason->setObjectName(QStringLiteral("reasonLine"));
            box->addWidget(reason);
        }
        box->addWidget(AppStyle::label(QStringLiteral("By: ") + record.addedBy,
                                       MyFont::regular(12, AppColors::muted), card));
        return card;
    }
}

// Returns null when the last page read said nothing follows, so a finished list has no button.
QWidget* StockMovementReportPage::makeFooter(QWidget* content) {
    if (m_hasMore) {
        auto* more = new QPushButton(QStringLiteral("Load more"), content);
        m_more = more;
        more->setObjectName(QStringLiteral("loadMoreButton"));
        more->setCursor(Qt::PointingHandCursor);
        more->setStyleSheet(AppStyle::textButton(AppColors::accent));
        // The footer may be built while a load is running, after onLoadStarted() has already
        // passed.
        more->setEnabled(!isLoading());
        connect(more, &QPushButton::clicked, this, [this] {
            // Checked again at the click: two loads from the same cursor would ask for the same
            // page twice.
            if (!isLoading()) {
                load(true);
            }
        });
        return more;
    }
    return nullptr;
}

QCoro::Task<ExportDelivery> StockMovementReportPage::exportWorkbook() {
    // Hands over the rows loaded so far, already narrowed by the search; pages not yet loaded are
    // not fetched for the export.
    return exportStockMovementsWorkbook(filterLines(), range(), m_rows);
}

// Builds the report from what is in memory, starting no load, so it matches the cards on the page.
PrintedReport StockMovementReportPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Date"),   QStringLiteral("Item"), QStringLiteral("Type"),
                      QStringLiteral("Qty"),    QStringLiteral("Prev"), QStringLiteral("Current"),
                      QStringLiteral("Reason"), QStringLiteral("By")};
    for (const MovementRecord& record : m_rows) {
        // The cells follow the order of the eight headers above, so a column has to be added or
        // moved in both places. A missing reason becomes an empty cell, which keeps the later
        // cells in their columns.
        report.rows.append({reportDateTime(record.createdAt), record.itemName,
                            movementTypeLabel(record.movementType),
                            formatInventoryQuantity(record.quantity),
                            formatInventoryQuantity(record.previousStock),
                            formatInventoryQuantity(record.currentStock),
                            record.reason.value_or(QString()), record.addedBy});
    }
    report.range = range();
    report.title = QStringLiteral("Stock Movement Report");
    report.filters = filterLines();
    return report;
}

} // namespace velmora::inventory
