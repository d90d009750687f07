/*
 * Shows the expense list under a date range header, with a floating add button over it. An
 * ExpensesListController owns the data, the range and the texts; its changed signal runs
 * rebuild(), which picks one of four stacked pages and recreates the cards when there are expenses
 * to show. User actions go the other way: clicks on the range fields reach eventFilter() and
 * clicks on a card's delete button reach the controller, both as detached tasks. The widgets are
 * built once by buildUi(), and only the cards are replaced later.
 */
#include "app/features/expenses/views/expenses_page.h"

#include "app/core/widgets/date_time_picker.h"
#include "app/core/widgets/notice_bar.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/expenses/views/add_expense_page.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/dialogs.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Stands in as the confirmation when the constructor is given none; the task yields the dialog's
// answer. The title is taken by value so that the coroutine frame owns its text. For "Rent" the
// question reads "Are you sure you want to delete 'Rent'?".
QCoro::Task<bool> confirmDeleteExpense(QString title) {
    ui::ConfirmDialogOptions options;
    options.title = QStringLiteral("Delete Expense");
    options.message = QStringLiteral("Are you sure you want to delete '%1'?").arg(title);
    options.confirmLabel = QStringLiteral("Delete");
    options.destructive = true;
    QCoro::Task<bool> asking = ui::showConfirmDialog(options);
    co_return co_await std::move(asking);
}

QLabel* iconLabel(AppIcon icon, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(AppStyle::iconPixmap(icon, color, size));
    return label;
}

} // namespace

// Empty callbacks are replaced by pickDay and confirmDeleteExpense. The order of the body matters:
// rebuild() needs the widgets from buildUi(), and subscribing before start() means that a change
// signalled during the start is not missed. The closing rebuild() shows the current state even if
// start() signals nothing.
ExpensesPage::ExpensesPage(ExpenseDayPicker dayPicker,
                           ExpensesListController::ConfirmDelete confirmDelete, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<ExpensesListController>(
          dayPicker ? std::move(dayPicker) : ExpenseDayPicker(pickDay),
          confirmDelete ? std::move(confirmDelete)
                        : ExpensesListController::ConfirmDelete(confirmDeleteExpense),
          showNotice)) {
    setObjectName(QStringLiteral("expensesPage"));
    buildUi();
    m_subscriptions += m_controller->changed().listen([this] { rebuild(); });
    m_controller->start();
    rebuild();
}

// Drops the listener, which captures this, before the members go, so a late signal cannot rebuild
// a page under destruction.
ExpensesPage::~ExpensesPage() {
    m_subscriptions.clear();
}

// The factory creates the page with the default picker and confirmation each time it is called.
ui::RouteSpec ExpensesPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new ExpensesPage; },
                         ui::RouteKind::page, true};
}

// Stacks the app bar, the range header and the body in one column, the body taking the spare
// height. Texts that depend on the data are left empty here and filled in by rebuild().
void ExpensesPage::buildUi() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#expensesPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const PageAppBar bar = makePageAppBar(QStringLiteral("Expenses"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("QFrame#header { background: white; }"));
    auto* range = new QHBoxLayout(header);
    range->setContentsMargins(16, 12, 16, 12);
    range->setSpacing(10);
    m_fromField = addRangeField(range, header, QStringLiteral("fromField"),
                                QStringLiteral("From Date"), this);
    m_toField =
        addRangeField(range, header, QStringLiteral("toField"), QStringLiteral("To Date"), this);
    for (QLineEdit* field : {m_fromField, m_toField}) {
        field->addAction(AppStyle::icon(AppIcon::calendarMonth, AppColors::muted),
                         QLineEdit::TrailingPosition);
    }
    layout->addWidget(header);

    // rebuild() selects these pages by index, so the order of the addWidget() calls below must
    // match the constants: loading 0, failed 1, empty 2, list 3. A page inserted in between would
    // shift the later ones.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    // Loading.
    auto* loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 makes the bar a busy indicator, as no progress is known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    // Failed.
    auto* failed = AppStyle::label(QStringLiteral("Error loading expenses"),
                                   MyFont::semiBold(AppColors::error, 14), m_body);
    failed->setObjectName(QStringLiteral("errorText"));
    failed->setAlignment(Qt::AlignCenter);
    m_body->addWidget(failed);
    // Empty.
    auto* empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(iconLabel(AppIcon::receiptLong, AppColors::hint, 56, empty), 0,
                           Qt::AlignHCenter);
    // Title and hint have no fixed wording because the controller supplies both, and rebuild()
    // sets them just before showing this page.
    m_emptyTitle = AppStyle::label({}, MyFont::semiBold(AppColors::navy, 16), empty);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyHint = AppStyle::label({}, MyFont::regular(13, AppColors::muted), empty);
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_body->addWidget(empty);
    // List with its summary card.
    QScrollArea* scroll = makePageScrollArea(m_body);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("expenseList"));
    auto* contentLayout = new QVBoxLayout(content);
    // The floating button covers the lowest 68 px of the page (48 high, 20 from the edge); the
    // bottom margin of 88 lets the last card scroll clear of it with 20 px to spare.
    contentLayout->setContentsMargins(16, 16, 16, 88);
    contentLayout->setSpacing(10);
    auto* summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("summaryCard"));
    summary->setStyleSheet(QStringLiteral("QFrame#summaryCard { background: %1; "
                                          "border-radius: 12px; }")
                               .arg(AppColors::navy.name()));
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(18, 14, 18, 14);
    summaryLayout->setSpacing(2);
    m_summaryTitle = AppStyle::label({}, MyFont::semiBold(QColor(0xCF, 0xD8, 0xE3), 13), summary);
    m_summaryTitle->setObjectName(QStringLiteral("summaryTitle"));
    m_summaryTotal = AppStyle::label({}, MyFont::bold(Qt::white, 26), summary);
    m_summaryTotal->setObjectName(QStringLiteral("summaryTotal"));
    m_summaryCount = AppStyle::label({}, MyFont::regular(12, QColor(0xCF, 0xD8, 0xE3)), summary);
    m_summaryCount->setObjectName(QStringLiteral("summaryCount"));
    summaryLayout->addWidget(m_summaryTitle);
    summaryLayout->addWidget(m_summaryTotal);
    summaryLayout->addWidget(m_summaryCount);
    contentLayout->addWidget(summary);
    // The cards get a layout of their own, so rebuild() can clear it without touching the summary
    // card above or the stretch below.
    m_list = new QVBoxLayout;
    m_list->setSpacing(10);
    contentLayout->addLayout(m_list);
    // Takes up the leftover height, so a short list stays at the top instead of spreading out.
    contentLayout->addStretch();
    scroll->setWidget(content);
    m_body->addWidget(scroll);
    layout->addWidget(m_body, 1);

    // A direct child of the page that is in no layout, which lets it float over the body;
    // resizeEvent() has to place it.
    m_addButton = new QPushButton(AppStyle::icon(AppIcon::add, Qt::white, 20),
                                  QStringLiteral("Add Expense"), this);
    m_addButton->setObjectName(QStringLiteral("addExpenseButton"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFixedHeight(48);
    m_addButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 16px; padding: 0 20px; %2 }")
            .arg(AppColors::accent.name(), MyFont::semiBold(Qt::white, 14).styleSheet()));
    // The form's result is not used here: an added expense appears when the controller signals a
    // change and rebuild() runs.
    connect(m_addButton, &QPushButton::clicked, this,
            [] { ui::Navigator::root().push(AddExpensePage::route()); });
    m_addButton->raise();
}

// Pins the add button 20 px from the right and bottom edges. On a page of 400 by 800 with a button
// of 150 by 48, it moves to x = 400 - 150 - 20 = 230 and y = 800 - 48 - 20 = 732. adjustSize()
// comes first because the position depends on the button's final width.
void ExpensesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_addButton->adjustSize();
    m_addButton->move(width() - m_addButton->width() - 20, height() - m_addButton->height() - 20);
    m_addButton->raise();
}

// One filter serves both range fields and tells them apart by the watched pointer. The release is
// consumed by returning true, and the picker runs detached since an event filter cannot wait for
// it.
bool ExpensesPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_fromField || watched == m_toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        runDetached(watched == m_fromField ? m_controller->pickFrom() : m_controller->pickTo(),
                    QStringLiteral("ExpensesPage"), QStringLiteral("Picking a date"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the page in line with the controller after each change. The range texts are set before
// the state is looked at, so they are right while loading or after a failure too. Each early
// return leaves the old cards in place on a page that is not shown; they are replaced the next
// time there is a list.
void ExpensesPage::rebuild() {
    m_fromField->setText(m_controller->fromText());
    m_toField->setText(m_controller->toText());
    const ExpensesListController& c = *m_controller;
    if (c.state() == ExpensesListController::State::loading) {
        m_body->setCurrentIndex(kLoadingPage);
        return;
    }
    if (c.state() == ExpensesListController::State::failed) {
        m_body->setCurrentIndex(kFailedPage);
        return;
    }
    // Tested only after loading and failed are ruled out, so a list without entries in those
    // states is not presented as "no expenses".
    if (c.expenses().isEmpty()) {
        m_emptyTitle->setText(c.emptyTitle());
        m_emptyHint->setText(c.emptyHint());
        m_body->setCurrentIndex(kEmptyPage);
        return;
    }
    m_summaryTitle->setText(c.summaryTitle());
    m_summaryTotal->setText(c.totalText());
    m_summaryCount->setText(c.recordCountText());
    // The cards are recreated from scratch, not compared with the old ones; without this step each
    // change would append the whole list again.
    clearLayout(m_list);
    for (const Expense& expense : c.expenses()) {
        m_list->addWidget(expenseCard(expense));
    }
    // Switched last, so the page appears with its new totals and cards already in place.
    m_body->setCurrentIndex(kListPage);
}

// Builds the card without a parent; adding it to m_list hands it to the widget that holds the
// list. Category, note and date each get a line only when present, so an expense with none of them
// shows just its title beside the amount.
QWidget* ExpensesPage::expenseCard(const Expense& expense) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("expenseCard"));
    card->setProperty("expenseId", expense.id);
    card->setStyleSheet(QStringLiteral("QFrame#expenseCard { background: white; border: 1px solid "
                                       "%1; border-radius: 12px; }")
                            .arg(AppColors::divider.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    row->addWidget(iconLabel(AppIcon::payments, AppColors::accent, 28, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = AppStyle::label(expense.title, MyFont::semiBold(AppColors::navy, 15), card);
    title->setObjectName(QStringLiteral("expenseTitle"));
    texts->addWidget(title);
    if (!expense.category.isEmpty()) {
        auto* category =
            AppStyle::label(expense.category, MyFont::semiBold(AppColors::info, 12), card);
        category->setObjectName(QStringLiteral("expenseCategory"));
        texts->addWidget(category);
    }
    if (!expense.note.isEmpty()) {
        // Caps a wrapped note at two lines plus 2 px: with a line spacing of 15 that is 32 px, and
        // longer text is cut off. The metrics must come from the same font as the label, or the
        // cap would not fall on a line boundary.
        const QFontMetrics metrics(MyFont::regular(12, AppColors::muted).font());
        auto* note = AppStyle::label(expense.note, MyFont::regular(12, AppColors::muted), card);
        note->setObjectName(QStringLiteral("expenseNote"));
        note->setWordWrap(true);
        note->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        texts->addWidget(note);
    }
    if (expense.createdAt) {
        auto* date = AppStyle::label(
            dates::formatDate(*expense.createdAt, QStringLiteral("dd MMM yyyy, hh:mm a")),
            MyFont::regular(12, AppColors::hint), card);
        date->setObjectName(QStringLiteral("expenseDate"));
        texts->addWidget(date);
    }
    // The stretch of 1 gives the texts the spare width and keeps the amount and the delete button
    // at the right edge.
    row->addLayout(texts, 1);
    auto* amount =
        AppStyle::label(expenseMoneyText(expense.amount), MyFont::bold(AppColors::error, 16), card);
    amount->setObjectName(QStringLiteral("expenseAmount"));
    row->addWidget(amount, 0, Qt::AlignVCenter);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("deleteExpenseButton"));
    remove->setToolTip(QStringLiteral("Delete expense"));
    remove->setIcon(AppStyle::icon(AppIcon::deleteBin, AppColors::error, 22));
    remove->setIconSize(QSize(22, 22));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    // Captures a copy of the expense, because the reference passed in belongs to the controller's
    // list and may be gone by the time of the click. The card is not removed here; it goes when a
    // change leads to rebuild().
    connect(remove, &QToolButton::clicked, this, [this, expense] {
        runDetached(m_controller->deleteExpense(expense), QStringLiteral("ExpensesPage"),
                    QStringLiteral("Deleting an expense"));
    });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}

} // namespace velmora
