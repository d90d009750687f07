/*
 * Exercises the billing flow from the cart screen to the stored bill against a document store
 * prepared by the test environment. A typical case starts runBillingFlow and keeps its task, waits
 * until the dialog is on the navigator, works on the dialog's own widgets or controller, runs
 * confirm() and only then runs the kept task to its end for the result. The dialog has to be
 * confirmed or closed before that last step, because the flow's task waits for it. Stored
 * documents, the message bar and the navigator's depth then show what happened, including for
 * flows that must refuse to bill.
 */
#include "app/features/transactions/views/table_billing_sheet.h"

#include "app/core/testing/core_test_environment.h"
#include "app/core/utils/phone_number_rule.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/transactions/services/food_bill_pdf_service.h"
#include "app/features/transactions/views/transaction_details_page.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "platform/common/app_error.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

// Builds an order line from the same map fields a stored line has. The round goes into groupIndex,
// so two lines of one dish in different rounds stay distinguishable: Dal in round 0 and Dal in
// round 1 are separate lines.
OrderLine line(const QString& name, qint64 qty, double price, int round = 0) {
    return OrderLine(Map{{"name", name},
                         {"qty", qty},
                         {"price", price},
                         {"categoryId", "c1"},
                         {"groupIndex", round}});
}

// Turns lines into the array form an order document keeps under items, so a test can store an
// order with the same helper that builds the caller's lines.
docstore::Array stored(const QList<OrderLine>& lines) {
    docstore::Array items;
    for (const OrderLine& l : lines) {
        items.append(l.toValue());
    }
    return items;
}

// Each test gets a fresh fixture with one page on the navigator, so the depth starts at 1 and the
// depth checks below count from there.
class TableBillingSheetTest : public ::testing::Test {
protected:
    // The bindings come first because the flow and its dialog rely on the services they register.
    // The page is pushed next, and its widget becomes the screen passed to runBillingFlow.
    void SetUp() override {
        TablesBinding::dependencies();
        TransactionsBinding::dependencies();
        host.resize(900, 900);
        ui::RouteSpec page;
        page.name = "cart";
        page.build = [] {
            auto* w = new QWidget;
            w->setObjectName("cartPage");
            return w;
        };
        ui::Navigator::root().push(page);
        screen = ui::Navigator::root().currentWidget();
    }

    // Finds the open billing dialog, whether it is the top route's widget itself or sits inside a
    // wrapper. It gives null while no such dialog is on top, which lets waitUntil poll it.
    UnifiedBillingDialog* dialog() {
        QWidget* top = ui::Navigator::root().currentWidget();
        if (!top) {
            return nullptr;
        }
        if (auto* d = qobject_cast<UnifiedBillingDialog*>(top)) {
            return d;
        }
        return top->findChild<UnifiedBillingDialog*>();
    }
    // Counts the bills in the store and not those reported by the flow, so a duplicate written by
    // a retry would show up here.
    int bills() {
        return runTask(env.db().collection("restaurants/default/transactions").get()).size();
    }
    // Gives each billed line as name, x and quantity, in the controller's order: two Naan become
    // "Naanx2".
    QStringList billedNames(UnifiedBillingDialog* d) {
        QStringList names;
        for (const OrderLine& l : d->controller().lines()) {
            names.append(QStringLiteral("%1x%2").arg(l.name()).arg(l.quantity()));
        }
        return names;
    }

    // The environment is declared before the host, so it is built first and destroyed last, and
    // the store still exists while the host's widgets are torn down.
    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
    QWidget* screen = nullptr;
};

TEST_F(TableBillingSheetTest, BillsWhatTheCallerShowsAndLeavesWhatAnotherDeviceStored) {
    // The cart saw Dal x1 stored and adds an unsent Naan x2; meanwhile another device stored a
    // round with one more Dal and a Lassi.
    env.setDoc(
        "restaurants/default/tables/o1",
        {{"name", "Table 3"},
         {"items", stored({line("Dal", 1, 120), line("Dal", 1, 120, 1), line("Lassi", 1, 60, 1)})},
         {"addedByUserNames", QStringList{"Ravi"}}});
    // A second order with the same name but no lines. If the flow looked the order up by name it
    // could pick this one, so its items must still be empty at the end.
    env.setDoc("restaurants/default/tables/o2",
               {{"name", "Table 3"}, {"items", docstore::Array{}}});

    QList<TableBillingSubmission> submissions;
    BillingFlowOptions options;
    options.orderDocId = "o1";
    // What the caller had read before the other device wrote. Taking this one Dal from the three
    // stored lines leaves a Dal and a Lassi, which are the lines the notice has to name.
    options.storedLinesSeen = QList<OrderLine>{line("Dal", 1, 120)};
    auto flow = TableBillingSheet::runBillingFlow(
        screen, {line("Dal", 1, 120), line("Naan", 2, 40)},
        [&](TableBillingSubmission s) -> QCoro::Task<void> {
            submissions.append(s);
            co_return;
        },
        "Table 3", std::nullopt, true, options);
    // Loading the order and the tax rates is asynchronous, so the dialog is not there when
    // runBillingFlow returns its task. The wait lets that work proceed.
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    UnifiedBillingDialog* d = dialog();
    EXPECT_EQ(billedNames(d), (QStringList{"Dalx1", "Naanx2"}));
    auto* notice = d->findChild<QLabel*>("freshLinesNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QString::fromUtf8("Dal \u00D71, Lassi \u00D71")))
        << notice->text().toStdString();
    EXPECT_EQ(d->findChild<QLabel*>("addedBy")->text(), "Added By: Ravi");
    // The flow was started with the paid option hidden. isVisibleTo asks whether the button would
    // show if the dialog did, so the answer does not depend on the host window, which this test
    // never shows.
    EXPECT_FALSE(d->findChild<QPushButton*>("confirmPaidButton")->isVisibleTo(d));
    // One Dal at 120 and two Naan at 40 make 200; the other device's Dal and Lassi would have
    // raised it to 380 - 0 if they had been billed.
    EXPECT_EQ(d->findChild<QLabel*>("totalChip")->text(), QString::fromUtf8("\u20B9200"));

    runTask(d->confirm(TableBillingMode::paidWithoutServing));
    const std::optional<BillingFlowResult> result = runTask(std::move(flow));
    ASSERT_TRUE(result);
    ASSERT_EQ(submissions.size(), 1);
    EXPECT_EQ(submissions[0].mode, TableBillingMode::paidWithoutServing);
    EXPECT_TRUE(submissions[0].orderSettled);
    EXPECT_EQ(submissions[0].items.size(), 2);
    EXPECT_TRUE(result->pdfData.billId->startsWith("BILL-"));
    EXPECT_EQ(result->pdfData.total, 200);
    EXPECT_EQ(result->pdfData.customerName, "Table 3");
    const Map bill = env.getDoc("restaurants/default/transactions/" + submissions[0].transactionId);
    EXPECT_EQ(bill.value("total"), Value(200));
    EXPECT_EQ(bill.value("items").toArray().size(), 2);
    // The other device's round stays on the order, unbilled; the billed lines stay for serving.
    const Map order = env.getDoc("restaurants/default/tables/o1");
    // A line carrying billedOn has been billed. Collecting only the lines without it shows that
    // the other device's round was left alone, and those open lines go with isPaid staying false.
    QStringList unbilled;
    for (const Value& v : order.value("items").toArray()) {
        if (!v.toMap().contains("billedOn")) {
            unbilled.append(v.toMap().value("name").toString());
        }
    }
    EXPECT_EQ(unbilled, (QStringList{"Dal", "Lassi"}));
    EXPECT_EQ(order.value("isPaid"), Value(false));
    EXPECT_TRUE(env.getDoc("restaurants/default/tables/o2").value("items").toArray().isEmpty());
    EXPECT_FALSE(BillingProgressDialog::isOpen());
}

// Two Thali at 100 make 200. CGST at 2.5 percent adds 5 and SGST at 9 percent adds 18, so the bill
// comes to 223. The unequal rates would reveal the two being swapped or one being used twice.
TEST_F(TableBillingSheetTest, TheDialogBillsWithTheRestaurantsStoredTaxRates) {
    env.setDoc("restaurants/default",
               {{"name", "R"}, {"cgstPercentage", 2.5}, {"sgstPercentage", 9}});
    auto flow = TableBillingSheet::runBillingFlow(
        screen, {line("Thali", 2, 100)},
        [](TableBillingSubmission) -> QCoro::Task<void> { co_return; }, "Take Away 4");
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    UnifiedBillingDialog* d = dialog();
    EXPECT_DOUBLE_EQ(d->controller().cgstPercentage(), 2.5);
    EXPECT_DOUBLE_EQ(d->controller().sgstPercentage(), 9);
    runTask(d->confirm(TableBillingMode::paid));
    const std::optional<BillingFlowResult> result = runTask(std::move(flow));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pdfData.total, 223);

    // A rate stored as text is not read as 0: the flow reports it and opens no dialog.
    env.setDoc("restaurants/default", {{"name", "R"}, {"cgstPercentage", "5"}});
    // The depth is taken before the refused flow and compared afterwards, so a dialog left on the
    // navigator would be noticed. This flow ends by itself, which is why it can be run straight
    // through without a confirm.
    const int depth = ui::Navigator::root().depth();
    const auto refused = runTask(TableBillingSheet::runBillingFlow(
        screen, {line("Thali", 1, 100)},
        [](TableBillingSubmission) -> QCoro::Task<void> { co_return; }, "Take Away 4"));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(ui::MessageBar::currentMessage().startsWith("Could not load tax rates: "));
    EXPECT_EQ(ui::Navigator::root().depth(), depth);
}

TEST_F(TableBillingSheetTest, TheDialogFitsTheWindowAndOffersTheNumberInTheOrderName) {
    host.resize(1366, 768);
    host.show();
    auto flow = TableBillingSheet::runBillingFlow(
        screen, {line("Dal", 1, 120), line("Naan", 2, 40), line("Lassi", 1, 60)},
        [](TableBillingSubmission) -> QCoro::Task<void> { co_return; }, "Priya 9812345678");
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    UnifiedBillingDialog* d = dialog();
    // Pending layout and resize events have to be handled before sizes are read; otherwise the
    // checks below would measure the dialog before it has settled.
    QApplication::processEvents();
    EXPECT_EQ(d->findChild<QLineEdit*>("mobileField")->text(), "9812345678");

    // Grown toward the window's height, so that the delivery choice shows without scrolling,
    // and the three lines need no scrolling of their own box.
    EXPECT_GT(d->height(), 600);
    // Integer arithmetic gives 6912 / 10 = 691, so the accepted heights run from 601 to 691
    // pixels.
    EXPECT_LE(d->height(), 768 * 9 / 10);
    QLabel* delivery = nullptr;
    for (QLabel* l : d->findChildren<QLabel*>()) {
        if (l->text() == "Bill Delivery") {
            delivery = l;
        }
    }
    ASSERT_NE(delivery, nullptr);
    // The label's corner is mapped into the dialog's coordinates first, since its own position is
    // relative to its direct parent. The whole label must lie inside the dialog, not just its
    // corner.
    EXPECT_TRUE(d->rect().contains(QRect(delivery->mapTo(d, QPoint(0, 0)), delivery->size())));
    for (QScrollArea* box : d->findChildren<QScrollArea*>()) {
        if (box->widget() && box->widget()->objectName() == "billedLines") {
            // A scroll bar whose maximum is 0 has nowhere to go, which means all the lines fit in
            // the box.
            EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
        }
    }
    // The split's boxes keep their names once filled.
    EXPECT_EQ(d->findChild<QLabel*>("cashFieldLabel")->text(), "Cash");
    EXPECT_EQ(d->findChild<QLabel*>("onlineFieldLabel")->text(), "Online");
    // The flow still waits on the dialog, so the dialog is closed and the task run to its end
    // before the test's objects go away.
    ui::Navigator::root().back();
    runTask(std::move(flow));
}

// The customer named at billing is kept on the bill, so that a re-print names them and not the
// table; a customer field left at the order's name stores nothing more.
TEST_F(TableBillingSheetTest, AReprintNamesTheCustomerGivenAtBilling) {
    struct Case {
        const char* table;
        const char* typed;
        const char* stored; // customerName on the bill, "" for none
        const char* reprint;
    };
    // The first row types a different customer, which is stored and printed. In the second the
    // typed text equals the order's name once the outer spaces are ignored, so nothing is stored
    // and the receipt names the table. The third leaves the field empty, and an order name that is
    // not a table name is printed as the customer.
    const Case cases[] = {
        {"Table 1", "Priya 9812345678", "Priya 9812345678", "Customer Name: Priya 9812345678"},
        {"Table 1", " Table 1 ", "", "Table: Table 1"},
        {"Ravi", "", "", "Customer Name: Ravi"},
    };
    for (const Case& c : cases) {
        QString billDocId;
        auto flow = TableBillingSheet::runBillingFlow(
            screen, {line("Thali", 1, 100)},
            [&](TableBillingSubmission s) -> QCoro::Task<void> {
                billDocId = s.transactionId;
                co_return;
            },
            c.table);
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        dialog()->findChild<QLineEdit*>("customerNameField")->setText(c.typed);
        // Confirming and then finishing the flow in every round ensures that the next round's
        // dialog() finds its own dialog and not the previous one.
        runTask(dialog()->confirm(TableBillingMode::paid));
        ASSERT_TRUE(runTask(std::move(flow))) << c.typed;
        const Map bill = env.getDoc("restaurants/default/transactions/" + billDocId);
        EXPECT_EQ(bill.value("customerName").toString(), c.stored) << c.typed;
        // The page is built directly from the stored bill instead of through open(), so it has no
        // route. Only its receipt data is needed, and that is what a re-print uses.
        const TransactionDetailsPage details(billDocId, bill);
        const std::optional<FoodBillPdfData> reprint = details.buildBillPdfData();
        ASSERT_TRUE(reprint);
        EXPECT_EQ(reprint->receiptCustomerLabelLine(), c.reprint) << c.typed;
    }
}

TEST_F(TableBillingSheetTest, ABillKeptWithoutPrintSaysItsNumber) {
    QStringList shown;
    // notify() hands out a reference to the shared handler. The test's handler captures a local
    // list, so the previous handler is put back before that list goes out of scope.
    const FoodBillPdfService::Notify saved = FoodBillPdfService::notify();
    FoodBillPdfService::notify() = [&shown](const QString&, const QString& message, int) {
        shown.append(message);
    };
    BillingFlowResult result;
    result.pdfData.billId = QStringLiteral("BILL-20261219-0007");
    result.receiptAction = BillReceiptAction::withoutPrint;
    // No event loop runs between this call and the check, so for a bill kept without print the
    // message must be given before the call returns.
    TableBillingSheet::deliverReceiptInBackground(result);
    FoodBillPdfService::notify() = saved;
    EXPECT_EQ(shown, QStringList{"Bill BILL-20261219-0007 saved."});
}

// The callback fails on its first call, after the bill has been stored, so one bill exists while
// the dialog is still open. The second confirm calls the callback again but must reuse that bill:
// two calls, one document.
TEST_F(TableBillingSheetTest, AFailedOrderChangeKeepsTheDialogAndARetryStoresNoSecondBill) {
    int calls = 0;
    auto flow = TableBillingSheet::runBillingFlow(
        screen, {line("Paneer", 1, 999)},
        [&](TableBillingSubmission) -> QCoro::Task<void> {
            if (++calls == 1) {
                throw AppError("the order could not be cleared");
            }
            co_return;
        },
        "Take Away 9");
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    UnifiedBillingDialog* d = dialog();
    // Ten percent of 999 is 99.9, which is rounded to a discount of 100 and leaves 899 to pay.
    d->controller().applyDiscountPercent("10");

    runTask(d->confirm(TableBillingMode::paid));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Billing failed: the order could not be cleared");
    EXPECT_EQ(dialog(), d);
    EXPECT_EQ(bills(), 1);
    EXPECT_FALSE(BillingProgressDialog::isOpen());

    runTask(d->confirm(TableBillingMode::paid));
    const auto result = runTask(std::move(flow));
    ASSERT_TRUE(result);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bills(), 1);
    EXPECT_EQ(result->pdfData.discount, 100);
    EXPECT_EQ(result->pdfData.total, 899);
}

// Each refused confirm leaves the dialog open, so the checks are met one after another: no number,
// a number that is too short, then a valid number with no media service configured. None of them
// may store a bill.
TEST_F(TableBillingSheetTest, WhatsAppNeedsAValidNumberAndTheMediaService) {
    auto flow = TableBillingSheet::runBillingFlow(
        screen, {line("Tea", 2, 20)},
        [](TableBillingSubmission) -> QCoro::Task<void> { co_return; }, "Table 1");
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    UnifiedBillingDialog* d = dialog();
    QTest::mouseClick(d->findChild<QPushButton*>("deliveryWhatsApp"), Qt::LeftButton);
    EXPECT_EQ(d->findChild<QLineEdit*>("mobileField")->placeholderText(),
              "10-digit mobile (required for WhatsApp)");
    runTask(d->confirm(TableBillingMode::paid));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Enter a valid 10-digit mobile number");
    d->findChild<QLineEdit*>("mobileField")->setText("12345");
    runTask(d->confirm(TableBillingMode::paid));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Enter 10-digit mobile only (e.g. 9000000001)");
    d->findChild<QLineEdit*>("mobileField")->setText("9876543210");
    runTask(d->confirm(TableBillingMode::paid));
    EXPECT_EQ(
        ui::MessageBar::currentMessage(),
        QString::fromUtf8("ImageKit is not configured. Open Settings \u2192 Zomato / ImageKit."));
    EXPECT_EQ(bills(), 0);

    // Closing the dialog returns nothing.
    QTest::mouseClick(d->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(flow)));

    // The two leading zeros and the space are dropped and 91 is put in front of the ten digits.
    // Validation is stricter than normalizing: one leading zero is refused, while ten digits after
    // 91 are accepted, shown by an empty optional.
    EXPECT_EQ(PhoneNumberRule::normalizePhone("0098765 43210"), "919876543210");
    EXPECT_EQ(PhoneNumberRule::validatePhone("09876543210"),
              "Enter 10-digit mobile only (e.g. 9000000001)");
    EXPECT_EQ(PhoneNumberRule::validatePhone("919876543210"), std::nullopt);
}

TEST_F(TableBillingSheetTest, ProgressIndicatorClosesItsOwnRoute) {
    BillingProgressDialog::show();
    BillingProgressDialog::show();
    const int depth = ui::Navigator::root().depth();
    // The page and one indicator make 2; a second indicator from the repeated show() would make 3.
    EXPECT_EQ(depth, 2);
    // Something else opens above it; hide() still closes the indicator, not the top route.
    ui::RouteSpec other;
    other.name = "other";
    other.kind = ui::RouteKind::dialog;
    other.build = [] { return new QWidget; };
    ui::Navigator::root().push(other);
    BillingProgressDialog::hide();
    // The first hide() takes the depth from 3 to 2. The repeated one must do nothing, or it would
    // take away the route that opened above the indicator.
    BillingProgressDialog::hide();
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "other");
    EXPECT_EQ(ui::Navigator::root().depth(), 2);
    EXPECT_FALSE(BillingProgressDialog::isOpen());
}

// A stored order is billed with its change or not at all: when the named order is gone or
// cannot be read, no dialog opens, no bill is stored and the caller writes nothing.
TEST_F(TableBillingSheetTest, AnOrderThatIsGoneOrUnreadableIsNotBilled) {
    struct Case {
        const char* what;
        bool unreadable;
        const char* message;
    };
    // The order of the rows matters. The first needs o7 to be absent from the store; the second
    // stores it and replaces the repository for the rest of the test.
    const Case cases[] = {
        {"ended on another device", false, "This order is no longer open."},
        {"unreadable", true, "Could not load the order: the store is unreachable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unreadable) {
            env.setDoc("restaurants/default/tables/o7",
                       {{"name", "Table 7"}, {"items", stored({line("Dal", 1, 120)})}});
            // The order exists this time, so the refusal can only come from the read. The
            // replacement repository throws whenever it asks for its collection.
            ui::Registry::remove<TablesRepository>();
            ui::Registry::put(
                std::make_unique<TablesRepository>([]() -> docstore::CollectionReference {
                    throw AppError("the store is unreachable");
                }));
        }
        int submitted = 0;
        BillingFlowOptions options;
        // Naming the document makes this a stored order that must be read again before billing,
        // although the caller already holds its lines.
        options.orderDocId = "o7";
        const int depth = ui::Navigator::root().depth();
        const auto result = runTask(TableBillingSheet::runBillingFlow(
            screen, {line("Dal", 1, 120)},
            [&](TableBillingSubmission) -> QCoro::Task<void> {
                ++submitted;
                co_return;
            },
            "Table 7", std::nullopt, false, options));
        EXPECT_FALSE(result);
        EXPECT_EQ(ui::MessageBar::currentMessage(), c.message);
        EXPECT_EQ(ui::Navigator::root().depth(), depth);
        EXPECT_EQ(submitted, 0);
        EXPECT_EQ(bills(), 0);
    }
}

// With no lines the flow ends without waiting for anyone, so its task can be run directly, and the
// cart page remains the only route.
TEST_F(TableBillingSheetTest, NothingToBillOpensNothing) {
    EXPECT_FALSE(runTask(TableBillingSheet::runBillingFlow(
        screen, {}, [](TableBillingSubmission) -> QCoro::Task<void> { co_return; }, "Table 1")));
    EXPECT_EQ(ui::Navigator::root().depth(), 1);
}

} // namespace
} // namespace velmora
