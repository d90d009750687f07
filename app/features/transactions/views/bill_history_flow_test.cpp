// An admin's way through the bill history on a real store: the bills of today in pages, a
// search, one bill's details and receipt data, an edit, a deletion, and a paid order marked
// unpaid from the dashboard.
#include "app/core/services/shell_pages.h"
#include "app/features/transactions/bindings/billing_screens.h"
#include "app/features/transactions/testing/bill_history_fixture.h"
#include "app/features/transactions/views/edit_transaction_page.h"
#include "app/features/transactions/views/transaction_details_page.h"
#include "app/features/transactions/views/transactions_page.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/ui/message_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace velmora {
namespace {

using docstore::Value;
using testing::runTask;
using testing::waitUntil;

// Adds helpers that read what the pages show and what the day's statistics hold, with the clock
// set to a fixed day so that bill numbers and the statistics document are predictable.
class BillHistoryFlowTest : public testing::BillHistoryFixture {
protected:
    // Gives nullptr when the current page is of another type, so it also serves as a condition to
    // wait on.
    template <typename T> T* top() {
        return qobject_cast<T*>(ui::Navigator::root().currentWidget());
    }
    // Counts rows that are not hidden; rows merely scrolled out of view still count. Qt reports a
    // widget as visible only when its parents are shown too, so the host must be shown first.
    int rows(QWidget* page) {
        int shown = 0;
        for (QWidget* row : page->findChildren<QWidget*>("billRow")) {
            shown += row->isVisible() ? 1 : 0;
        }
        return shown;
    }
    // A missing label reads as empty text, so a wait can keep polling while the page rebuilds.
    QString text(QWidget* page, const char* name) {
        auto* label = page->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    // The document's date is the day `m_clock` is set to; change both together.
    qint64 dayField(const char* field) {
        return doc("daily_stats/2026-03-09").value(field).toInt();
    }

    // Starting at 11:00, 25 bills a minute apart end at 11:24, well within the same day.
    testing::ManualClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(11, 0))};
};

TEST_F(BillHistoryFlowTest, ListSearchOpenReprintEditDeleteAndReverse) {
    signInAs("Admin");
    host.resize(600, 560);
    host.show();
    QStringList ids;
    for (int i = 1; i <= 25; ++i) {
        // Bill i has the total 100 + i: the seventh is 107 at Table 4, the last is 125 at Table 2.
        ids.append(bill(QStringLiteral("Table %1").arg(i % 4 + 1), 100 + i));
        m_clock.setNow(m_clock.now().addSecs(60));
    }
    // Taken before any change, because the later expectations are stated as differences from it.
    const qint64 dayRevenue = dayField("revenue");

    // Settings → Bill History.
    const auto open = ShellPages::settingsScreen(QString::fromLatin1(settingsScreenBillHistory));
    ASSERT_TRUE(open);
    open();
    auto* list = top<TransactionsPage>();
    ASSERT_NE(list, nullptr);
    QList<int> pages;
    int lastMaximum = 0;
    auto* scroll = list->findChild<QScrollArea*>("billList");
    // Pages bring ten rows at a time, and the third brings the remaining five.
    for (int expected : {10, 20, 25}) {
        ASSERT_TRUE(waitUntil([&] {
            return rows(list) == expected && !list->controller().isLoading();
        })) << "rows: "
            << rows(list);
        pages.append(rows(list));
        QScrollBar* bar = scroll->verticalScrollBar();
        // The scroll range grows only once the new rows are laid out; scrolling earlier would stop
        // at the old bottom.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > lastMaximum; }));
        lastMaximum = bar->maximum();
        // Reaching the bottom is what brings the next page; after the third there is nothing more
        // to load.
        bar->setValue(bar->maximum());
    }
    EXPECT_EQ(pages, (QList<int>{10, 20, 25}));
    ASSERT_TRUE(waitUntil([&] { return list->findChild<QLabel*>("noMoreText") != nullptr; }));
    EXPECT_EQ(text(list, "pageTitle"), "Transactions (25)");
    EXPECT_EQ(text(list, "grandTotal"), QStringLiteral("\u20B9%1").arg(dayRevenue));

    auto* search = list->findChild<QLineEdit*>("searchField");
    // Typed in lower case although the stored number is in upper case, so the match must ignore
    // case.
    search->setText("bill-20260309-0007");
    ASSERT_TRUE(waitUntil([&] { return rows(list) == 1; }));
    search->setText("no such bill");
    ASSERT_TRUE(waitUntil([&] { return rows(list) == 0; }));
    EXPECT_EQ(list->findChild<QLabel*>("emptyText")->text(),
              "No transactions match \"no such bill\"");
    search->clear();

    // The seventh bill: its details and its receipt with its own date.
    const QString seventh = ids[6];
    const docstore::Map stored = doc("transactions/" + seventh);
    // This task stays open while the details page is shown; it is run to its end after the back
    // button is pressed.
    auto opening = list->openBill(seventh);
    ASSERT_TRUE(waitUntil([&] { return top<TransactionDetailsPage>() != nullptr; }));
    auto* details = top<TransactionDetailsPage>();
    const std::optional<FoodBillPdfData> receipt = details->buildBillPdfData();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->billId, "BILL-20260309-0007");
    EXPECT_EQ(receipt->createdAt, stored.value("createdAt").toDateTime().toLocalTime());
    EXPECT_EQ(receipt->total, 107);

    // Edit: one more of its line; the totals and the aggregates follow.
    auto editing = details->openEdit();
    ASSERT_TRUE(waitUntil([&] { return top<EditTransactionPage>() != nullptr; }));
    auto* editor = top<EditTransactionPage>();
    editor->findChild<QPushButton*>("plus_0")->click();
    // The quantity goes from 1 to 2, so the total is 2 × 107 = 214, and the cash amount follows
    // it.
    EXPECT_EQ(editor->model().total(), 214);
    EXPECT_EQ(editor->model().cashText, "214");
    editor->findChild<QPushButton*>("saveChangesButton")->click();
    runTask(std::move(editing));
    // Saving returns to the same details page, which now holds the changed bill.
    EXPECT_EQ(top<TransactionDetailsPage>(), details);
    EXPECT_EQ(details->bill().value("total"), Value(214));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Transaction updated successfully.");
    EXPECT_EQ(doc("transactions/" + seventh).value("total"), Value(214));
    // The day gains only the difference, 214 − 107, not the whole new total.
    EXPECT_EQ(dayField("revenue"), dayRevenue + 107);
    EXPECT_EQ(dayField("totalCash"), dayRevenue + 107);
    // An edit does not count as another bill.
    EXPECT_EQ(dayField("transactions"), 25);

    // Back to the list, which reloads its totals.
    details->findChild<QToolButton*>("backButton")->click();
    runTask(std::move(opening));
    ASSERT_TRUE(waitUntil([&] {
        return text(list, "grandTotal") == QStringLiteral("\u20B9%1").arg(dayRevenue + 107);
    }));

    // Delete it from its details.
    auto reopening = list->openBill(seventh);
    ASSERT_TRUE(waitUntil([&] { return top<TransactionDetailsPage>() != nullptr; }));
    auto deleting = top<TransactionDetailsPage>()->deleteTransaction();
    ASSERT_TRUE(answerDialog("confirmButton"));
    runTask(std::move(deleting));
    // Deleting closes the details page as well, which lets the task that opened it finish.
    runTask(std::move(reopening));
    EXPECT_EQ(top<TransactionsPage>(), list);
    EXPECT_FALSE(exists("transactions/" + seventh));
    EXPECT_EQ(dayField("transactions"), 24);
    // The bill leaves with its edited total: dayRevenue + 107 − 214 is dayRevenue − 107.
    EXPECT_EQ(dayField("revenue"), dayRevenue - 107);
    ASSERT_TRUE(waitUntil([&] { return text(list, "pageTitle") == "Transactions (24)"; }));

    // On the dashboard: a paid order marked unpaid again by its own bill.
    paidOrder("o1", "Table 2", ids[24]);
    // Leaves the list, so that the reversal starts from the dashboard.
    ui::Navigator::root().maybeBack();
    openReverseBilling("o1", "Table 2");
    ASSERT_TRUE(answerDialog("confirmButton"));
    // No task is held here to run to its end, so the stored order is polled instead.
    ASSERT_TRUE(waitUntil([&] { return doc("tables/o1").value("isPaid") == Value(false); }));
    EXPECT_FALSE(exists("transactions/" + ids[24]));
    // 25 bills less the one deleted and the one reversed.
    EXPECT_EQ(dayField("transactions"), 23);
    // The message comes after the store change, so it needs a wait of its own.
    ASSERT_TRUE(waitUntil(
        [&] { return ui::MessageBar::currentMessage() == "\"Table 2\" marked as unpaid."; }));
}

} // namespace
} // namespace velmora
