/*
 * Shows one stored bill and offers to edit it, delete it or produce its receipt. The page only
 * draws and forwards: buttons start the controller's tasks, the controller asks back through the
 * dialogs it was given, and its changed signal makes the page redraw while finished closes it.
 * Opened through open(), the page shares a result slot with the waiting caller and fills it on
 * every change and again on closing. Built directly, it has neither slot nor route and still
 * displays the bill.
 */
#include "app/features/transactions/views/transaction_details_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "app/features/transactions/views/bill_history_messages.h"
#include "app/features/transactions/views/bill_summary_rows.h"
#include "app/features/transactions/views/edit_transaction_page.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kLog = QStringLiteral("TransactionDetailsPage");

} // namespace

TransactionDetailsPage::TransactionDetailsPage(QString documentId, docstore::Map bill,
                                               QWidget* parent)
    : QWidget(parent) {
    // The controller reaches the user only through these functions and the notices below, so it
    // needs no knowledge of the page's widgets. Two of them capture the page as the screen for
    // their dialogs; the controller is the page's child and is destroyed with it.
    BillDetailsController::Dialogs dialogs;
    dialogs.edit = [](QString id, docstore::Map stored) {
        return EditTransactionPage::open(std::move(id), std::move(stored));
    };
    dialogs.chooseReceipt = [this](std::optional<QString> billId) {
        return showBillReceiptOptionsDialog(this, std::move(billId));
    };
    dialogs.confirmDelete = [this](QString label, QString orderName) {
        return confirmDeleteTransaction(this, std::move(label), std::move(orderName));
    };
    m_controller =
        new BillDetailsController(std::move(documentId), std::move(bill), std::move(dialogs),
                                  BillNotices{showBillSuccess, showBillFailure}, this);
    connect(m_controller, &BillDetailsController::changed, this, [this] {
        // Saved on every change and not only in close(), because the route can also be removed
        // without close() being called. The caller then still learns of the last change. A page
        // built without open() has no slot to fill.
        if (m_shared) {
            *m_shared = result();
        }
        rebuild();
    });
    connect(m_controller, &BillDetailsController::finished, this, [this] { close(); });
    setObjectName(QStringLiteral("transactionDetailsPage"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set. The
    // selector names the object so that the colour does not spread to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#transactionDetailsPage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const PageAppBar appBar = makePageAppBar(QStringLiteral("Transaction Details"), this);
    appBar.layout->setContentsMargins(8, 0, 8, 0);
    connect(appBar.back, &QToolButton::clicked, this, [this] { close(); });
    // Asked once, while the bar is built. rebuild() replaces only the content below the bar, so a
    // later change of this permission does not add or remove the button on an open page.
    if (BillDetailsController::canDelete()) {
        QToolButton* remove =
            addPageBarAction(appBar, AppIcon::deleteBin, QColor(0xEF, 0x53, 0x50),
                             QStringLiteral("Delete transaction"), QStringLiteral("deleteButton"));
        // A click handler cannot await, so the task runs detached, with the log name and a label
        // for the action passed along. The other buttons work the same way.
        connect(remove, &QToolButton::clicked, this,
                [this] { runDetached(deleteTransaction(), kLog, QStringLiteral("Deleting")); });
    }
    QToolButton* pdf =
        addPageBarAction(appBar, AppIcon::pictureAsPdf, Qt::white,
                         QStringLiteral("Generate Bill PDF"), QStringLiteral("pdfButton"));
    connect(pdf, &QToolButton::clicked, this,
            [this] { runDetached(generateBillPdf(), kLog, QStringLiteral("Bill PDF")); });
    QToolButton* edit = addPageBarAction(appBar, AppIcon::edit, Qt::white, QStringLiteral("Edit"),
                                         QStringLiteral("editButton"));
    connect(edit, &QToolButton::clicked, this,
            [this] { runDetached(openEdit(), kLog, QStringLiteral("Editing")); });
    layout->addWidget(appBar.bar);

    QScrollArea* scroll = makePageScrollArea(this);
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("detailsContent"));
    host->setStyleSheet(QStringLiteral("QWidget#detailsContent { background: %1; }")
                            .arg(AppColors::background.name()));
    // This layout outlives the redraws: rebuild() swaps the single body widget inside it, while
    // the scroll area and its host stay in place.
    m_content = new QVBoxLayout(host);
    m_content->setContentsMargins(16, 16, 16, 16);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);
    rebuild();
}

// Opens the page as a route and waits until that route is gone. The outcome is whatever the page
// last put in the shared slot, and nothing if neither a change nor close() ever filled it; the
// value delivered by the route itself is ignored.
QCoro::Task<std::optional<TransactionDetailsPage::Result>>
TransactionDetailsPage::open(QString documentId, docstore::Map bill) {
    // Held by both this coroutine and the page, so the slot survives whichever of them ends first.
    auto result = std::make_shared<std::optional<Result>>();
    ui::RouteSpec spec;
    spec.name = QString::fromLatin1(kRouteName);
    spec.build = [documentId, bill, result]() -> QWidget* {
        // Read while the page is being built, when its own route is the current one. Closing by
        // this id removes that route even if something else has opened on top since.
        const ui::RouteId id = ui::Navigator::root().currentRouteId();
        auto* page = new TransactionDetailsPage(documentId, bill);
        page->m_shared = result;
        page->m_closeRoute = [id] { ui::Navigator::root().removeRoute(id); };
        return page;
    };
    QCoro::Task<QVariant> pushed = ui::Navigator::root().pushForResult(spec);
    co_await std::move(pushed);
    const std::optional<Result> outcome = *result;
    co_return outcome;
}

// The result is written before the route is removed, since removing it lets the caller in open()
// continue and read the slot. Without a route to close, nothing is removed.
void TransactionDetailsPage::close() {
    if (m_shared) {
        *m_shared = result();
    }
    if (m_closeRoute) {
        m_closeRoute();
    }
}

// No outcome is taken from the edit here. The page redraws only when the controller signals a
// change, and nothing of the page is used after the wait.
QCoro::Task<void> TransactionDetailsPage::openEdit() {
    QCoro::Task<void> editing = m_controller->edit();
    co_await std::move(editing);
}

QCoro::Task<void> TransactionDetailsPage::generateBillPdf() {
    QCoro::Task<void> sharing = m_controller->shareReceipt();
    co_await std::move(sharing);
}

// The returned flag is not needed, because the controller's finished signal is what closes the
// page. A deletion that does not lead to that signal leaves it open.
QCoro::Task<void> TransactionDetailsPage::deleteTransaction() {
    QCoro::Task<bool> removing = m_controller->remove();
    co_await std::move(removing);
}

// Builds the whole content anew from the controller's current values, so no label has to be kept
// up to date separately. It runs once from the constructor and then after each change.
void TransactionDetailsPage::rebuild() {
    if (m_body) {
        // Deletion is deferred because a redraw may be triggered from a button inside the old
        // body, which must not be destroyed during its own click. Hiding it at once keeps the old
        // content from showing beside the new until then.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(m_content->parentWidget());
    auto* v = new QVBoxLayout(m_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto* header = new QFrame(m_body);
    header->setObjectName(QStringLiteral("detailsHeader"));
    header->setStyleSheet(
        QStringLiteral("QFrame#detailsHeader { background: white; border-radius: 12px; }"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 16, 12);
    auto* who = new QVBoxLayout;
    who->setSpacing(4);
    const BillDetailsController& c = *m_controller;
    auto* table = AppStyle::label(c.tableName(), MyFont::bold(AppColors::navy, 18), header);
    table->setObjectName(QStringLiteral("orderName"));
    who->addWidget(table);
    auto* number = AppStyle::label(QStringLiteral("Bill ID: ") + c.billLabel(),
                                   MyFont::regular(13, AppColors::muted), header);
    number->setObjectName(QStringLiteral("billNumber"));
    who->addWidget(number);
    const QString completedBy = c.completedBy();
    // Optional details are left out entirely when the bill lacks them, here and for the time
    // below, instead of showing a caption with no value.
    if (!completedBy.isEmpty()) {
        auto* by = AppStyle::label(QStringLiteral("Completed By: ") + completedBy,
                                   MyFont::regular(13, AppColors::bodyText), header);
        by->setObjectName(QStringLiteral("completedBy"));
        who->addWidget(by);
    }
    h->addLayout(who, 1);
    if (const std::optional<QDateTime> createdAt = c.createdAt()) {
        auto* when =
            AppStyle::label(dates::formatDate(*createdAt, QStringLiteral("dd MMM yyyy  hh:mm a")),
                            MyFont::regular(13, AppColors::muted), header);
        when->setObjectName(QStringLiteral("billTime"));
        h->addWidget(when, 0, Qt::AlignTop);
    }
    v->addWidget(header);

    auto* lines = new QFrame(m_body);
    lines->setObjectName(QStringLiteral("detailsLines"));
    lines->setStyleSheet(
        QStringLiteral("QFrame#detailsLines { background: white; border-radius: 12px; }"));
    auto* l = new QVBoxLayout(lines);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(8);
    const QList<BillDetailsLine> items = c.lines();
    if (items.isEmpty()) {
        l->addWidget(AppStyle::label(QStringLiteral("No items in this transaction"),
                                     MyFont::regular(14, AppColors::muted), lines));
    }
    for (const BillDetailsLine& item : items) {
        l->addWidget(billLineRow(item.name, item.remark,
                                 QStringLiteral("\u00D7%1").arg(item.quantity), item.amount,
                                 lines));
    }
    v->addWidget(lines);

    // The controller's summary is copied field by field into the type that the shared row builder
    // takes, so the controller does not depend on that widget code.
    const BillDetailsSummary shown = c.summary();
    BillSummaryValues summary;
    summary.subtotal = shown.subtotal;
    summary.tax = shown.tax;
    summary.discount = shown.discount;
    summary.extra = shown.extra;
    summary.total = shown.total;
    summary.cash = shown.cash;
    summary.online = shown.online;
    auto* panel = new QFrame(m_body);
    panel->setObjectName(QStringLiteral("detailsSummary"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#detailsSummary { background: white; border-radius: 12px; }"));
    auto* p = new QVBoxLayout(panel);
    p->setContentsMargins(16, 12, 16, 12);
    p->setSpacing(8);
    addBillSummaryRows(p, summary, panel);
    p->addWidget(paymentPills(summary.cash, summary.online, panel));
    auto* generate = new QPushButton(QStringLiteral("Generate Bill PDF"), panel);
    generate->setObjectName(QStringLiteral("generatePdfButton"));
    generate->setMinimumHeight(44);
    // A bill without lines has nothing to print. Since the button is recreated on each redraw, it
    // becomes usable as soon as a change brings lines.
    generate->setEnabled(!items.isEmpty());
    generate->setCursor(Qt::PointingHandCursor);
    generate->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    connect(generate, &QPushButton::clicked, this,
            [this] { runDetached(generateBillPdf(), kLog, QStringLiteral("Bill PDF")); });
    p->addWidget(generate);
    v->addWidget(panel);
    // Takes up the spare height, so that a short bill keeps its cards at the top instead of
    // stretching them over the page.
    v->addStretch(1);
    m_content->addWidget(m_body);
}

} // namespace velmora
