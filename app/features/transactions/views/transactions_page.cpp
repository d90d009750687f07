/*
 * Shows the bills of a date range as a scrolling list with the range's totals, and redraws it from
 * a list controller that owns the data. The constructor makes the fixed widgets once, points the
 * controller's onChanged at rebuild(), sets today's range and starts the first load. After that, a
 * new range, a search text, a scroll to the end or a changed bill goes to the controller, and
 * rebuild() draws the list anew from its state. build() has to come first, because rebuild() and
 * updateRangeFields() use the widget pointers unchecked. The coroutines that wait on a picker or
 * on the details page hold a lifetime watch and stop if the page has gone meanwhile.
 */
#include "app/features/transactions/views/transactions_page.h"

#include "app/core/widgets/date_time_picker.h"
#include "app/core/widgets/flow_layout.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/transaction_bill_service.h"
#include "app/features/transactions/views/bill_history_messages.h"
#include "app/features/transactions/views/transaction_details_page.h"
#include "app/records/bill.h"
#include "app/records/stored_text.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/busy_overlay.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("TransactionsPage");
// Lower limit for the start of the range only; the end is limited by the start's own day, see
// pickDate().
const QDate kFirstPickableDay(2023, 1, 1);
const QColor kPurple(0x8E, 0x24, 0xAA);
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xD3, 0x2F, 0x2F);

// Rounds for display to whole rupees: 249.6 becomes 250 behind the rupee sign. The amount itself
// is not changed.
QString rupees(double amount) {
    return QStringLiteral("\u20B9") + QString::number(amount, 'f', 0);
}

// Gives nothing when the field is missing or not a timestamp. The change to local time has to
// happen before a caller takes the date, or bills would land under the wrong day: at UTC+5:30 a
// bill of 20:00 UTC on the 4th belongs to the 5th.
std::optional<QDateTime> createdAtOf(const docstore::Map& bill) {
    const docstore::Value value = bill.value(BillFields::createdAt);
    if (!value.isTimestamp()) {
        return std::nullopt;
    }
    return value.toDateTime().toLocalTime();
}

QLabel* chip(const QString& text, const QColor& color, const QString& name, QWidget* parent) {
    auto* label = AppStyle::label(text, MyFont::semiBold(color, 12), parent);
    label->setObjectName(name);
    // setStyleSheet() replaces the whole sheet, so the pill's rule is appended to what label() may
    // have set already.
    label->setStyleSheet(label->styleSheet() +
                         QStringLiteral("QLabel { background: %1; border-radius: 9px; "
                                        "padding: 2px 8px; }")
                             .arg(AppStyle::rgba(color, 28)));
    return label;
}

// A bill row that opens its bill on a tap.
class TappableFrame : public QFrame {
public:
    // The parent is more than the layout's owner: the tap is delivered in its context, so it has
    // to outlive the row.
    TappableFrame(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A tap is a left release inside the row, so dragging off before letting go cancels it. Other
    // releases keep QFrame's handling.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The tap may rebuild the list (and this row) once it runs.
            QTimer::singleShot(0, parentWidget(), m_onTap);
            event->accept();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    // Handed to the zero timer as a copy, so the call still works if the row is deleted before the
    // timer fires.
    std::function<void()> m_onTap;
};

} // namespace

TransactionsPage::TransactionsPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("transactionsPage"));
    build();
    // Set after build() and before the first range and load, so that whatever the controller
    // announces from here on finds its widgets.
    m_controller.onChanged = [this] { rebuild(); };
    m_controller.setDefaultTodayRange();
    // rebuild() does not write the range fields, so they are filled here and again after each
    // pick.
    updateRangeFields();
    rebuild();
    // A constructor cannot wait, so the load runs detached and its outcome reaches the screen
    // through onChanged.
    runDetached(m_controller.reload(), kLog, QStringLiteral("Loading transactions"));
}

// The factory makes a new page at each call, so a range or search from an earlier visit is not
// carried over.
ui::RouteSpec TransactionsPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new TransactionsPage; },
                         ui::RouteKind::page, true};
}

// Makes everything that lives as long as the page. The total labels stay empty here, and only the
// contents of m_listLayout are replaced later; both are the work of rebuild().
void TransactionsPage::build() {
    // A QWidget subclass paints no style sheet background without this attribute. The id selector
    // below keeps the colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#transactionsPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const PageAppBar appBar = makePageAppBar(QStringLiteral("Transactions"), this);
    connect(appBar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    m_title = appBar.title;
    QFrame* bar = appBar.bar;
    QHBoxLayout* barLayout = appBar.layout;
    auto* phone = new QLabel(bar);
    phone->setPixmap(AppStyle::iconPixmap(AppIcon::mobile, Qt::white, 18));
    barLayout->addWidget(phone);
    m_onlineTotal = AppStyle::label(QString(), MyFont::semiBold(Qt::white, 14), bar);
    m_onlineTotal->setObjectName(QStringLiteral("onlineTotal"));
    barLayout->addWidget(m_onlineTotal);
    barLayout->addSpacing(12);
    auto* cash = new QLabel(bar);
    cash->setPixmap(AppStyle::iconPixmap(AppIcon::payments, Qt::white, 18));
    barLayout->addWidget(cash);
    m_cashTotal = AppStyle::label(QString(), MyFont::semiBold(Qt::white, 14), bar);
    m_cashTotal->setObjectName(QStringLiteral("cashTotal"));
    barLayout->addWidget(m_cashTotal);
    layout->addWidget(bar);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("QFrame#header { background: white; }"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(10);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(10);
    m_fromField = addRangeField(rangeRow, header, QStringLiteral("fromField"),
                                QStringLiteral("From Date & Time"), this);
    m_toField = addRangeField(rangeRow, header, QStringLiteral("toField"),
                              QStringLiteral("To Date & Time"), this);
    headerLayout->addLayout(rangeRow);
    m_searchField = new QLineEdit(header);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search by Bill ID, table, or reference..."));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setStyleSheet(pageFieldStyle());
    // textChanged also fires for text set from code, which textEdited does not, so the
    // controller's search text follows the field however it changes.
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller.setSearchText(text); });
    headerLayout->addWidget(m_searchField);
    layout->addWidget(header);

    // rebuild() relies on the order of the pages in this stack: 0 while the first bills load, 1
    // for the list, 2 for the empty text.
    const PagedListBody list = makePagedListBody(this, QStringLiteral("billList"), 8);
    m_body = list.body;
    m_scrollArea = list.scrollArea;
    m_listContent = list.content;
    m_listLayout = list.list;
    m_emptyText = list.emptyText;
    // The bar also reports moves made by code, which is why rebuild() blocks its signals while it
    // refills the list.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { onScroll(); });
    layout->addWidget(m_body, 1);

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("bottomBar"));
    bottom->setStyleSheet(QStringLiteral("QFrame#bottomBar { background: white; border-top: 1px "
                                         "solid %1; }")
                              .arg(AppColors::divider.name()));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 10, 16, 10);
    // Returns the column for the caller to place and the value label for the caller to keep, as
    // rebuild() fills that label later.
    const auto total = [&](const QString& label, const QString& name, const QColor& color) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(AppStyle::label(label, MyFont::regular(12, AppColors::muted), bottom));
        auto* value = AppStyle::label(QString(), MyFont::bold(color, 18), bottom);
        value->setObjectName(name);
        column->addWidget(value);
        return std::pair(column, value);
    };
    auto [discountColumn, discount] =
        total(QStringLiteral("Total Discount"), QStringLiteral("discountTotal"), kRed);
    m_discountTotal = discount;
    bottomLayout->addLayout(discountColumn);
    bottomLayout->addStretch(1);
    auto [grandColumn, grand] =
        total(QStringLiteral("Grand Total"), QStringLiteral("grandTotal"), AppColors::navy);
    m_grandTotal = grand;
    grandColumn->setAlignment(Qt::AlignRight);
    bottomLayout->addLayout(grandColumn);
    layout->addWidget(bottom);
}

// A mouse release on a range field opens the picker of that bound and is swallowed here, so the
// line edit does not act on it. Other events pass on to QWidget.
bool TransactionsPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_fromField || watched == m_toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        runDetached(pickDate(watched == m_fromField), kLog, QStringLiteral("Picking a date"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces one bound of the range and reloads. The other bound is read from the controller after
// the wait, so it is the one in force when the pick is made.
QCoro::Task<void> TransactionsPage::pickDate(bool forStart) {
    // Taken before the first wait: the page can be destroyed while the picker is open, and this
    // local is then the way to know it without touching a member.
    const LifetimeGuard::Watch alive = m_guard.watch();
    const QDateTime current = forStart ? m_controller.rangeStart() : m_controller.rangeEnd();
    // The end may not lie before the start's day: for a range that starts on 5 March, the first
    // day handed to the end's picker is 5 March.
    const QDate firstDay = forStart ? kFirstPickableDay : m_controller.rangeStart().date();
    QCoro::Task<std::optional<QDateTime>> picking =
        pickRangeBound(forStart ? RangeBound::start : RangeBound::end, current, firstDay);
    const std::optional<QDateTime> picked = co_await std::move(picking);
    // A cancelled picker leaves range and list as they are; a page that is gone must not be
    // touched at all.
    if (!alive || !picked) {
        co_return;
    }
    if (forStart) {
        m_controller.setRange(*picked, m_controller.rangeEnd());
    } else {
        m_controller.setRange(m_controller.rangeStart(), *picked);
    }
    // Written before the reload, so the fields show the new range while its bills are still being
    // read.
    updateRangeFields();
    co_await m_controller.reload();
}

// The id is taken by value because the coroutine outlives the caller's argument. The stored map is
// copied from the loaded bills before the wait, as the controller's list may change while the
// details are open.
QCoro::Task<void> TransactionsPage::openBill(QString documentId) {
    const LifetimeGuard::Watch alive = m_guard.watch();
    docstore::Map stored;
    for (const TransactionsListController::Bill& bill : m_controller.loaded()) {
        if (bill.id == documentId) {
            stored = bill.data;
        }
    }
    QCoro::Task<std::optional<TransactionDetailsPage::Result>> details =
        TransactionDetailsPage::open(documentId, stored);
    const std::optional<TransactionDetailsPage::Result> result = co_await std::move(details);
    // No result means that nothing was reported as changed, so the list and its scroll position
    // stay without another read.
    if (!alive || !result) {
        co_return;
    }
    co_await m_controller.reload();
}

void TransactionsPage::updateRangeFields() {
    m_fromField->setText(
        dates::formatDate(m_controller.rangeStart(), QString::fromLatin1(kFieldFormat)));
    m_toField->setText(
        dates::formatDate(m_controller.rangeEnd(), QString::fromLatin1(kFieldFormat)));
    // setText() leaves the cursor at the end; back at 0, a field too narrow for its text shows the
    // day rather than the last characters.
    m_fromField->setCursorPosition(0);
    m_toField->setCursorPosition(0);
}

void TransactionsPage::onScroll() {
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // After a failed read, scrolling to the end tries again.
    if (m_body->currentIndex() != 1 || m_controller.isLoading() || !m_controller.hasMore()) {
        return;
    }
    // With a maximum of 900 this asks from 850 on. A list that fits its view has a maximum of 0
    // and passes at once, which rebuild() uses to fill a short page. The test above keeps a second
    // request from starting while one is running.
    if (bar->value() >= bar->maximum() - kLoadMoreThreshold) {
        runDetached(m_controller.fetchTransactions(), kLog, QStringLiteral("Loading more"));
    }
}

void TransactionsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The wording depends on the width, so a resize can change it although no total did.
    showBarTotals();
}

void TransactionsPage::showBarTotals() {
    // resizeEvent() calls this without knowing whether build() has made the labels yet.
    if (!m_onlineTotal || !m_cashTotal) {
        return;
    }
    const TransactionsListController::Totals& totals = m_controller.totals();
    // The words fit beside the title from 600 px; narrower, the icons and tool tips say it.
    const bool words = width() >= 600;
    // At 800 px an online total of 1250 reads "Online ₹1250", at 500 px only "₹1250".
    m_onlineTotal->setText((words ? QStringLiteral("Online ") : QString()) + rupees(totals.online));
    m_onlineTotal->setToolTip(QStringLiteral("Online total"));
    m_cashTotal->setText((words ? QStringLiteral("Cash ") : QString()) + rupees(totals.cash));
    m_cashTotal->setToolTip(QStringLiteral("Cash total"));
}

// Redraws totals and list from the controller's present state and picks one page of the stack:
// loading, list or empty text. The rows are made anew at each call, so no pointer to a row may be
// kept across one.
void TransactionsPage::rebuild() {
    const TransactionsListController::Totals& totals = m_controller.totals();
    m_title->setText(totals.count != 0 ? QStringLiteral("Transactions (%1)").arg(totals.count)
                                       : QStringLiteral("Transactions"));
    showBarTotals();
    m_discountTotal->setText(rupees(totals.discount));
    m_grandTotal->setText(rupees(totals.revenue));

    const QList<TransactionsListController::Bill> bills = m_controller.filteredTransactions();
    // Read before the rows go, because an emptied list shrinks the bar's range and with it the
    // value. It is put back once the new rows stand.
    const int scrollValue = m_scrollArea->verticalScrollBar()->value();
    // Clearing and refilling moves the bar, and each move would run onScroll(), which could ask
    // for another page in the middle of this method.
    const QSignalBlocker blocker(m_scrollArea->verticalScrollBar());
    clearLayout(m_listLayout);
    const QString error = m_controller.error();
    const QString totalsError = m_controller.totalsError();
    // The loading page is for a list with nothing in it yet. When bills are on show, a further
    // read leaves them standing with a spinner at the end.
    if (m_controller.loaded().isEmpty() && m_controller.isLoading()) {
        m_body->setCurrentIndex(0);
        return;
    }
    // Errors count as list content: their retry buttons are drawn in the list, so it has to be the
    // visible page even without a single bill.
    if (!bills.isEmpty() || !error.isEmpty() || !totalsError.isEmpty()) {
        if (!totalsError.isEmpty()) {
            auto* retry =
                new QPushButton(totalsError + QStringLiteral("  \u00B7  Retry"), m_listContent);
            retry->setObjectName(QStringLiteral("totalsError"));
            retry->setCursor(Qt::PointingHandCursor);
            retry->setStyleSheet(AppStyle::textButton(kRed));
            // Failed totals need the whole reload; the retry at the foot of the list only goes on
            // with the next page.
            connect(retry, &QPushButton::clicked, this, [this] {
                runDetached(m_controller.reload(), kLog, QStringLiteral("Loading transactions"));
            });
            m_listLayout->addWidget(retry, 0, Qt::AlignHCenter);
        }
        std::optional<QDate> previousDay;
        bool first = true;
        for (const TransactionsListController::Bill& bill : bills) {
            const std::optional<QDateTime> at = createdAtOf(bill.data);
            const std::optional<QDate> day =
                at ? std::optional<QDate>(at->date()) : std::optional<QDate>();
            // A header goes wherever the day differs from the bill above, so the bills have to
            // arrive sorted: days 5, 5, 4 give two headers, 5, 4, 5 would give three. Bills
            // without a time share "Unknown Date". The first flag is needed because their empty
            // day equals the initial previousDay, and such a bill at the top would get no header.
            if (first || day != previousDay) {
                auto* header = AppStyle::label(day ? dates::formatDate(QDateTime(*day, QTime(0, 0)),
                                                                       QStringLiteral("dd-MM-yyyy"))
                                                   : QStringLiteral("Unknown Date"),
                                               MyFont::bold(AppColors::navy, 13), m_listContent);
                header->setObjectName(QStringLiteral("dateHeader"));
                m_listLayout->addWidget(header);
            }
            first = false;
            previousDay = day;
            m_listLayout->addWidget(billRow(bill));
        }
        // One footer closes the list, and the order of the tests decides which: a failed read
        // comes before an empty result, and that before the spinner. A search without a hit
        // therefore says so even when more pages could be loaded.
        QWidget* footer = nullptr;
        if (!error.isEmpty()) {
            auto* retry = new QPushButton(error + QStringLiteral("  \u00B7  Retry"), m_listContent);
            retry->setObjectName(QStringLiteral("listError"));
            retry->setCursor(Qt::PointingHandCursor);
            retry->setStyleSheet(AppStyle::textButton(kRed));
            connect(retry, &QPushButton::clicked, this, [this] {
                runDetached(m_controller.fetchTransactions(), kLog, QStringLiteral("Loading more"));
            });
            footer = retry;
        } else if (bills.isEmpty()) {
            footer = AppStyle::label(m_controller.searchText().trimmed().isEmpty()
                                         ? QStringLiteral("No transactions found")
                                         : QStringLiteral("No transactions match \"") +
                                               m_controller.searchText() + QStringLiteral("\""),
                                     MyFont::regular(15, AppColors::muted), m_listContent);
            footer->setObjectName(QStringLiteral("emptyText"));
        } else if (m_controller.hasMore()) {
            footer = new ui::Spinner(m_listContent, AppColors::accent, 22);
            footer->setObjectName(QStringLiteral("moreSpinner"));
        } else {
            footer = AppStyle::label(QStringLiteral("No more transactions"),
                                     MyFont::regular(13, AppColors::muted), m_listContent);
            footer->setObjectName(QStringLiteral("noMoreText"));
        }
        m_listLayout->addWidget(footer, 0, Qt::AlignHCenter);
        m_listLayout->addStretch(1);
        // Shown now rather than on the next pass, so that the list's size is known at once.
        for (int i = 0; i < m_listLayout->count(); ++i) {
            if (QWidget* widget = m_listLayout->itemAt(i)->widget()) {
                widget->show();
            }
        }
        m_body->setCurrentIndex(1);
        // The bar clamps a value beyond its new maximum, so a list that got shorter ends up at its
        // end.
        m_scrollArea->verticalScrollBar()->setValue(scrollValue);
        // A page that does not fill the list asks for the next one: there is nothing to scroll.
        // Not while searching (the search covers the bills loaded), nor again after a failure.
        QTimer::singleShot(0, this, [this] {
            // Brings the layout up to date, so that the size hint below counts the rows just
            // added.
            m_listLayout->activate();
            // Content 300 px high in a view of 700 px leads to onScroll() and so to the next page.
            // The rebuild after that page tests again, until the view is full, no page is left or
            // a read fails.
            if (m_controller.searchText().trimmed().isEmpty() && m_controller.error().isEmpty() &&
                m_listContent->sizeHint().height() <= m_scrollArea->viewport()->height()) {
                onScroll();
            }
        });
        return;
    }
    // Trimmed only to choose between the two texts; the message quotes the search as it was typed.
    const QString search = m_controller.searchText().trimmed();
    m_emptyText->setText(search.isEmpty() ? QStringLiteral("No transactions found")
                                          : QStringLiteral("No transactions match \"") +
                                                m_controller.searchText() + QStringLiteral("\""));
    m_body->setCurrentIndex(2);
}

// Makes one row, owned by the list content. The bill is only borrowed for the call, so the tap
// keeps a copy of the id and openBill() looks the bill up again.
QWidget* TransactionsPage::billRow(const TransactionsListController::Bill& bill) {
    const docstore::Map& stored = bill.data;
    const QString id = bill.id;
    // The tap runs later from the event loop, when the page may be gone; the guarded pointer is
    // then null and nothing happens.
    QPointer<TransactionsPage> self(this);
    auto* row = new TappableFrame(
        [self, id] {
            if (self) {
                runDetached(self->openBill(id), kLog, QStringLiteral("Opening a bill"));
            }
        },
        m_listContent);
    row->setObjectName(QStringLiteral("billRow"));
    const double cash = static_cast<double>(bill.record.cashAmount);
    const double online = static_cast<double>(bill.record.onlineAmount);
    const double discount = static_cast<double>(bill.record.discount);
    // Purple needs at least 1 on both sides. Of the rest, less than 1 online gives orange, which
    // includes a bill with nothing paid, and blue is left for online alone: 200 and 300 is purple,
    // 500 cash orange, 500 online blue.
    const QColor stripe = cash >= 1 && online >= 1 ? kPurple : (online < 1 ? kOrange : kBlue);
    row->setProperty("stripe", stripe.name());
    row->setStyleSheet(QStringLiteral("QFrame#billRow { background: white; border-radius: 10px; "
                                      "border-left: 5px solid %1; }")
                           .arg(stripe.name()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    // A missing and an empty table name end up the same, as "Unknown".
    const QString table = storedText(stored.value(BillFields::table)).value_or(QString());
    auto* name = AppStyle::label(table.isEmpty() ? QStringLiteral("Unknown") : table,
                                 MyFont::bold(AppColors::navy, 15), row);
    name->setObjectName(QStringLiteral("orderName"));
    column->addWidget(name);
    const std::optional<QDateTime> at = createdAtOf(stored);
    auto* number = AppStyle::label(
        TransactionBillService::displayBillId(stored, id) + QStringLiteral("  \u00B7  ") +
            (at ? dates::formatDate(*at, QStringLiteral("hh:mm a")) : QStringLiteral("-")),
        MyFont::regular(12, AppColors::muted), row);
    number->setObjectName(QStringLiteral("billNumber"));
    column->addWidget(number);
    const QString completedBy =
        storedText(stored.value(QStringLiteral("completedBy"))).value_or(QString()).trimmed();
    if (!completedBy.isEmpty()) {
        auto* by = AppStyle::label(QStringLiteral("Completed By: ") + completedBy,
                                   MyFont::regular(12, AppColors::bodyText), row);
        by->setObjectName(QStringLiteral("completedBy"));
        column->addWidget(by);
    }
    auto* chips = new QWidget(row);
    chips->setObjectName(QStringLiteral("billChips"));
    auto* flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 2, 0, 0);
    // For the payment chips only; the discount chip goes through rupees() and its rounding.
    const auto whole = [](double v) {
        return QString::number(transactionAsInt(docstore::Value(v)));
    };
    if (online > 0) {
        flow->addWidget(chip(QStringLiteral("Online \u20B9") + whole(online), kBlue,
                             QStringLiteral("onlineChip"), chips));
    }
    if (cash > 0) {
        flow->addWidget(chip(QStringLiteral("Cash \u20B9") + whole(cash), kGreen,
                             QStringLiteral("cashChip"), chips));
    }
    if (discount > 0) {
        flow->addWidget(chip(QStringLiteral("Discount ") + rupees(discount), kRed,
                             QStringLiteral("discountChip"), chips));
    }
    column->addWidget(chips);
    layout->addLayout(column, 1);

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    auto* total = AppStyle::label(rupees(static_cast<double>(bill.record.total)),
                                  MyFont::bold(AppColors::navy, 16), row);
    total->setObjectName(QStringLiteral("billTotal"));
    total->setAlignment(Qt::AlignRight);
    amounts->addWidget(total);
    // Shown for information under the total, which is not reduced by it here.
    if (discount > 0) {
        auto* less =
            AppStyle::label(QStringLiteral("-") + rupees(discount), MyFont::regular(12, kRed), row);
        less->setAlignment(Qt::AlignRight);
        amounts->addWidget(less);
    }
    amounts->addStretch(1);
    layout->addLayout(amounts);
    return row;
}

} // namespace velmora
