/*
 * Shows a report in one of two states, decided in refresh() by whether the controller holds a
 * report: a placeholder text, or the summary, search field, rows and export controls. Clicks start
 * controller tasks through runDetached(), and typing passes the search text to the controller. Its
 * changed() leads back to refresh(), which updates the fixed widgets and builds the item rows
 * anew. The search field is the one widget that both feeds the controller and is written from it,
 * so refresh() writes to it only when the texts differ.
 */
#include "app/features/export/views/item_sales_report_page.h"

#include "app/core/widgets/notice_bar.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/export/views/export_range_picker.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

// An empty picker falls back to pickExportRangeBound. The controller exists before buildUi()
// connects handlers to it, and buildUi() comes before refresh(), which uses the widget pointers
// without checking them.
ItemSalesReportPage::ItemSalesReportPage(RangeBoundPicker picker, ExportDesktop desktop,
                                         QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<ItemSalesReportController>(
          picker ? std::move(picker) : RangeBoundPicker(pickExportRangeBound), showNotice,
          std::move(desktop))) {
    setObjectName(QStringLiteral("itemSalesReportPage"));
    buildUi();
    m_subscriptions += m_controller->changed().listen([this] { refresh(); });
    refresh();
}

// Drops the listener that captures this while the controller and the widgets it would touch are
// still alive.
ItemSalesReportPage::~ItemSalesReportPage() {
    m_subscriptions.clear();
}

// Pages opened by route use the constructor's defaults and start without a parent.
ui::RouteSpec ItemSalesReportPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new ItemSalesReportPage; },
                         ui::RouteKind::page, true};
}

void ItemSalesReportPage::buildUi() {
    // Without this attribute a plain QWidget subclass ignores the background set in its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#itemSalesReportPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Item Sales Report"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    // This action and the button in the bottom bar run the same exportCsv(), and refresh() shows,
    // hides and disables them together.
    m_barExport = addPageBarAction(bar, AppIcon::download, Qt::white,
                                   QStringLiteral("Export to CSV"), QStringLiteral("barExport"));
    connect(m_barExport, &QToolButton::clicked, this, [this] { exportCsv(); });
    layout->addWidget(bar.bar);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("QFrame#header { background: white; }"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(10);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    // eventFilter() recognises clicks by these two pointers, so a replaced field has to be stored
    // here too.
    m_fromField = addRangeField(fields, header, QStringLiteral("fromField"),
                                QStringLiteral("From Date & Time"), this);
    m_toField = addRangeField(fields, header, QStringLiteral("toField"),
                              QStringLiteral("To Date & Time"), this);
    for (QLineEdit* field : {m_fromField, m_toField}) {
        field->addAction(AppStyle::icon(AppIcon::event, AppColors::muted),
                         QLineEdit::TrailingPosition);
    }
    headerLayout->addLayout(fields);
    m_generate = new QPushButton(header);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setCursor(Qt::PointingHandCursor);
    m_generate->setMinimumHeight(44);
    m_generate->setIcon(AppStyle::icon(AppIcon::barChart, Qt::white, 20));
    m_generate->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    // The button has no text yet, because refresh() sets it according to whether a report is
    // loading. The same call disables it while the controller is busy.
    connect(m_generate, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->generateReport(), QStringLiteral("ItemSalesReportPage"),
                    QStringLiteral("Generating the report"));
    });
    headerLayout->addWidget(m_generate);
    layout->addWidget(header);

    // The placeholder and m_reportBox both have stretch 1, but refresh() shows only one of them at
    // a time. A hidden widget takes no room in a layout, so the visible one fills the space under
    // the header.
    m_placeholder = AppStyle::label({}, MyFont::regular(14, AppColors::muted), this);
    m_placeholder->setObjectName(QStringLiteral("placeholderText"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_placeholder, 1);

    m_reportBox = new QFrame(this);
    m_reportBox->setObjectName(QStringLiteral("reportBox"));
    auto* report = new QVBoxLayout(m_reportBox);
    report->setContentsMargins(16, 12, 16, 0);
    report->setSpacing(10);
    auto* info = new QFrame(m_reportBox);
    info->setObjectName(QStringLiteral("reportInfo"));
    info->setStyleSheet(QStringLiteral("QFrame#reportInfo { background: %1; border-radius: 10px; }")
                            .arg(AppColors::chip.name()));
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(14, 10, 14, 10);
    m_rangeLabel = AppStyle::label({}, MyFont::semiBold(AppColors::navy, 14), info);
    m_rangeLabel->setObjectName(QStringLiteral("rangeLabel"));
    m_summary = AppStyle::label({}, MyFont::regular(13, AppColors::muted), info);
    m_summary->setObjectName(QStringLiteral("summaryText"));
    infoLayout->addWidget(m_rangeLabel);
    infoLayout->addWidget(m_summary);
    report->addWidget(info);
    m_search = new QLineEdit(m_reportBox);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by item name\u2026"));
    m_search->setStyleSheet(pageFieldStyle());
    m_search->setClearButtonEnabled(true);
    m_search->addAction(AppStyle::icon(AppIcon::search, AppColors::muted),
                        QLineEdit::LeadingPosition);
    // textChanged also fires when the text is set from code, so the clear() and setText() calls in
    // refresh() come through here as well and can lead to a nested refresh(). The comparisons made
    // there before each write keep that from repeating.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller->setSearchText(text); });
    report->addWidget(m_search);
    QScrollArea* scroll = makePageScrollArea(m_reportBox);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("rowList"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 12);
    listLayout->setSpacing(0);
    // The table header sits inside the scrolled list, so it moves with the rows instead of staying
    // fixed above them.
    m_tableHeader = new QFrame(list);
    m_tableHeader->setObjectName(QStringLiteral("tableHeader"));
    m_tableHeader->setStyleSheet(
        QStringLiteral("QFrame#tableHeader { background: %1; border-radius: 8px; }")
            .arg(AppColors::navy.name()));
    auto* headerRow = new QHBoxLayout(m_tableHeader);
    // The side margins and the stretch on the name match those of the rows built in refresh(),
    // which keeps the names aligned on the left and the quantities ending at the same right
    // margin. Change both together.
    headerRow->setContentsMargins(14, 10, 14, 10);
    headerRow->addWidget(AppStyle::label(QStringLiteral("Item Name"),
                                         MyFont::semiBold(Qt::white, 13), m_tableHeader),
                         1);
    headerRow->addWidget(AppStyle::label(QStringLiteral("Quantity Sold"),
                                         MyFont::semiBold(Qt::white, 13), m_tableHeader));
    listLayout->addWidget(m_tableHeader);
    // Rows get a layout of their own so that clearLayout() can empty it without removing the table
    // header or the "no rows" label beside it.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    listLayout->addLayout(m_rows);
    m_noRows = AppStyle::label({}, MyFont::regular(14, AppColors::muted), list);
    m_noRows->setObjectName(QStringLiteral("noRowsText"));
    m_noRows->setAlignment(Qt::AlignCenter);
    listLayout->addWidget(m_noRows);
    // Takes up spare height, so a short list stays at the top instead of spreading over the area.
    listLayout->addStretch();
    scroll->setWidget(list);
    report->addWidget(scroll, 1);
    layout->addWidget(m_reportBox, 1);

    m_bottomBar = new QFrame(this);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_bottomBar->setStyleSheet(QStringLiteral("QFrame#bottomBar { background: white; border-top: "
                                              "1px solid %1; }")
                                   .arg(AppColors::divider.name()));
    auto* bottom = new QHBoxLayout(m_bottomBar);
    bottom->setContentsMargins(16, 10, 16, 10);
    m_bottomExport =
        new QPushButton(AppStyle::icon(AppIcon::download, Qt::white, 20), {}, m_bottomBar);
    m_bottomExport->setObjectName(QStringLiteral("exportButton"));
    m_bottomExport->setCursor(Qt::PointingHandCursor);
    m_bottomExport->setMinimumHeight(44);
    m_bottomExport->setStyleSheet(AppStyle::filledButton(AppColors::success));
    connect(m_bottomExport, &QPushButton::clicked, this, [this] { exportCsv(); });
    bottom->addWidget(m_bottomExport);
    layout->addWidget(m_bottomBar);
}

// Shared by both export controls. The task is detached, and its progress appears through
// refresh().
void ItemSalesReportPage::exportCsv() {
    runDetached(m_controller->exportCsv(), QStringLiteral("ItemSalesReportPage"),
                QStringLiteral("Exporting item sales"));
}

// Brings the whole page in line with the controller. The part up to the early return applies with
// or without a report, and the part after it needs one.
void ItemSalesReportPage::refresh() {
    const ItemSalesReportController& c = *m_controller;
    const bool busy = c.isBusy();
    m_fromField->setText(c.range().fromText());
    m_toField->setText(c.range().toText());
    m_fromField->setCursorPosition(0);
    m_toField->setCursorPosition(0);
    m_generate->setEnabled(!busy);
    m_generate->setText(c.isLoading() ? QStringLiteral("Generating\u2026")
                                      : QStringLiteral("Generate Report"));
    // The presence of a report decides what is visible, while busy decides what is enabled. During
    // an export the controls therefore stay in place but can't be clicked, and the bottom button
    // reads "Exporting…".
    const bool shown = c.report().has_value();
    m_barExport->setVisible(shown);
    m_barExport->setEnabled(!busy);
    m_bottomBar->setVisible(shown);
    m_bottomExport->setEnabled(!busy);
    m_bottomExport->setText(c.isExporting() ? QStringLiteral("Exporting\u2026")
                                            : QStringLiteral("Export to CSV"));
    m_placeholder->setVisible(!shown);
    m_reportBox->setVisible(shown);
    if (!shown) {
        m_placeholder->setText(
            c.isLoading() ? QStringLiteral("Loading transactions\u2026")
                          : QStringLiteral("Select a date range and tap Generate Report."));
        // With no report there is nothing to search, so old text is removed and doesn't filter the
        // next report. Clearing fires textChanged, which may bring control back into refresh(). By
        // then the field is empty, so the nested call skips this step and ends.
        if (!m_search->text().isEmpty()) {
            m_search->clear();
        }
        // Leaving here is required, because the code below dereferences report(), which is empty
        // in this case. Rows from an earlier report may remain in m_rows, but their box is hidden
        // and they are cleared before the next report is drawn.
        return;
    }
    // setText() moves the cursor to the end, so writing an unchanged text would disturb someone
    // typing in the middle of a word. If the field and the controller both hold "tea", nothing is
    // written and the cursor stays where it is.
    if (m_search->text() != c.searchText()) {
        m_search->setText(c.searchText());
    }
    // Uses the range stored in the report, not the controller's current one shown in the fields.
    // The label thus describes the rows below it even when the fields hold other dates.
    m_rangeLabel->setText(QStringLiteral("Date range: ") + c.report()->range.label());
    m_summary->setText(c.summaryText());
    const QList<ItemSalesRow> rows = c.filteredRows();
    // The rows are rebuilt from nothing on each refresh. Without this step the new ones would be
    // added below the old, and a search that narrows 5 rows to 2 would leave 7 on screen.
    clearLayout(m_rows);
    // The table header and the "no rows" text exclude each other. A search that matches nothing
    // gives an empty list, which hides the header and shows the text, and the loop below then adds
    // no rows.
    m_tableHeader->setVisible(!rows.isEmpty());
    m_noRows->setVisible(rows.isEmpty());
    m_noRows->setText(c.noRowsText());
    for (const ItemSalesRow& row : rows) {
        // Created without a parent. The addWidget() call at the end of the loop hands the frame to
        // the widget that holds the layout, which then owns it.
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("itemRow"));
        line->setStyleSheet(QStringLiteral("QFrame#itemRow { background: white; border-bottom: "
                                           "1px solid %1; }")
                                .arg(AppColors::divider.name()));
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(14, 10, 14, 10);
        auto* name = AppStyle::label(row.name, MyFont::regular(14, AppColors::bodyText), line);
        name->setObjectName(QStringLiteral("itemName"));
        cells->addWidget(name, 1);
        // QString::number() ignores the locale, so 1250 appears as "1250" with no grouping mark.
        auto* qty = AppStyle::label(QString::number(row.quantity),
                                    MyFont::semiBold(AppColors::navy, 14), line);
        qty->setObjectName(QStringLiteral("itemQuantity"));
        cells->addWidget(qty);
        m_rows->addWidget(line);
    }
}

// A mouse release over either date field starts the picker, for the start of the range if it was
// m_fromField and for the end otherwise. The release is consumed by returning true, and everything
// else goes to the base class.
bool ItemSalesReportPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_fromField || watched == m_toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        runDetached(m_controller->pickDate(watched == m_fromField),
                    QStringLiteral("ItemSalesReportPage"), QStringLiteral("Picking a date"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
