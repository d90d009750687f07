// Every way into billing, on a real store, while a second device sends a round between the
// billing read and the confirmation, with two open orders of the same name: the bill holds
// exactly the lines the dialog showed, the round stays on the order unbilled, and the other order
// of that name is untouched.
#include "app/core/testing/core_test_environment.h"
#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/transactions/views/final_billing_view.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "platform/docstore/local_store.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"
#include "server/testing/server_with_devices.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Firestore;
using docstore::Map;
using docstore::Value;
using testing::runTask;

// The category is the same for each line, so cases differ by name, quantity and price alone.
OrderLine item(const char* name, int qty, int price) {
    return OrderLine(Map{{"name", name}, {"qty", qty}, {"price", price}, {"categoryId", "c"}});
}

// A line as it lies in an order document: the fields of item plus the round it was sent in, 0 for
// the first round and 1 for the one the second device adds later.
Value stored(const char* name, int qty, int price, int round) {
    Map fields = item(name, qty, price).fields();
    fields.insert("groupIndex", round);
    return Value(fields);
}

// Turns lines into short texts that compare easily, such as "Teax3", or "Teax3 billed" with
// withMark. The mark depends on billedOn being present, whatever its value.
QStringList namesOf(const Array& lines, bool withMark = false) {
    QStringList out;
    for (const Value& v : lines) {
        const Map l = v.toMap();
        out.append(QStringLiteral("%1x%2%3")
                       .arg(l.value("name").toString())
                       .arg(l.value("qty").toInt())
                       .arg(withMark && l.contains("billedOn") ? " billed" : ""));
    }
    return out;
}

// Waits in an event loop of its own (as a store's reply needs when it arrives for a coroutine
// started inside another wait).
bool settles(const std::function<bool()>& done, int timeoutMs = 10000) {
    // The count adds up the sleeps, not the real time, so 10000 means 500 sleeps of 20 ms. The
    // condition is tested before the first sleep and once more after the last one.
    for (int waited = 0; !done(); waited += 20) {
        if (waited >= timeoutMs) {
            return false;
        }
        runTask(QCoro::sleepFor(std::chrono::milliseconds(20)));
    }
    return true;
}

// The same inside a coroutine.
QCoro::Task<bool> arrived(std::function<bool()> done) {
    // The condition is a by-value parameter, so it lives in the coroutine frame and remains valid
    // across the waits.
    for (int waited = 0; !done(); waited += 20) {
        if (waited >= 10000) {
            co_return false;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return true;
}

bool onFinalBillingPage() {
    return ui::Navigator::root().currentRouteName() == "final_billing";
}

// The dialog may be the top route's own widget or sit somewhere inside it, so both are tried. Null
// means that the top route holds no billing dialog, or that there is no route.
UnifiedBillingDialog* billingDialog() {
    QWidget* top = ui::Navigator::root().currentWidget();
    if (auto* d = qobject_cast<UnifiedBillingDialog*>(top)) {
        return d;
    }
    return top ? top->findChild<UnifiedBillingDialog*>() : nullptr;
}

UnifiedBillingDialog* openDialog() {
    // A timeout is not reported here: the lookup afterwards then gives null, and the callers
    // assert on that.
    settles([] { return billingDialog() != nullptr; });
    return billingDialog();
}

// How a case opens billing of the order "mine" (Tea x3, Coffee x2): the task that runs the flow;
// the dialog is open when it first waits.
struct EntryCase {
    const char* what;
    std::function<QCoro::Task<bool>(const QString& base)> open;
    TableBillingMode mode;
    QStringList billed;     // what the dialog shows and the bill holds
    QStringList orderAfter; // the order afterwards, " billed" marking lines kept for serving
};

// Reduces a flow to whether it ended with a result, so that the different entries share one
// signature. Taking the task by value keeps it alive in this coroutine until it has finished.
QCoro::Task<bool> flowResult(QCoro::Task<std::optional<BillingFlowResult>> flow) {
    const std::optional<BillingFlowResult> result = co_await std::move(flow);
    co_return result.has_value();
}

// What the user had on screen when billing was opened. It has to match the round 0 lines that
// runEntryCases stores in the order "mine", otherwise the flow would be told of lines the order
// never had.
const QList<OrderLine> kShown = {item("Tea", 3, 20), item("Coffee", 2, 50)};

std::vector<EntryCase> entryCases() {
    // Does nothing, since these cases check the outcome in the store. The entries capture it by
    // value because they are called after this function has returned.
    const auto noSubmit = [](TableBillingSubmission) -> QCoro::Task<void> { co_return; };
    return {
        {"the card's bill icon, Confirm & Paid",
         [noSubmit](const QString&) {
             BillingFlowOptions options;
             options.orderDocId = QStringLiteral("mine");
             // Names the lines the caller knew about. Dal is stored later and is not among them,
             // which is how it can be told apart and left on the order.
             options.storedLinesSeen = kShown;
             return flowResult(TableBillingSheet::runBillingFlow(
                 ui::Navigator::root().currentPage(), kShown, noSubmit, "Table 6", std::nullopt,
                 false, options));
         },
         TableBillingMode::paid,
         {"Teax3", "Coffeex2"},
         {"Dalx1"}},
        {"the card's bill icon, Save Without Serving",
         [noSubmit](const QString&) {
             // Same start as the case above, but confirmed without serving: the billed lines stay
             // on the order with their mark beside the unbilled Dal, instead of leaving it.
             BillingFlowOptions options;
             options.orderDocId = QStringLiteral("mine");
             options.storedLinesSeen = kShown;
             return flowResult(TableBillingSheet::runBillingFlow(
                 ui::Navigator::root().currentPage(), kShown, noSubmit, "Table 6", std::nullopt,
                 false, options));
         },
         TableBillingMode::paidWithoutServing,
         {"Teax3", "Coffeex2"},
         {"Dalx1", "Teax3 billed", "Coffeex2 billed"}},
        {"the cart's Billing with a new line",
         [](const QString&) -> QCoro::Task<bool> {
             OrderingBillingHooks::CartBillingRequest request;
             // Naan is in the cart but not in the stored lines. It has to reach the bill and also
             // the order, where it ends as "Naanx1 billed".
             request.lines = {item("Tea", 3, 20), item("Coffee", 2, 50), item("Naan", 1, 40)};
             request.tableName = "Table 6";
             request.orderDocId = QStringLiteral("mine");
             request.storedLinesSeen = kShown;
             // The request names an existing order, which billing settles itself. A call to submit
             // would mean a second write of that order, so it fails the test.
             request.submit = [](QList<OrderLine>, QString) -> QCoro::Task<void> {
                 ADD_FAILURE() << "the dashboard wrote the settled order again";
                 co_return;
             };
             auto billing = OrderingBillingHooks::instance().runCartBilling(std::move(request));
             const auto finish = co_await std::move(billing);
             co_return finish.has_value();
         },
         TableBillingMode::paidWithoutServing,
         {"Teax3", "Coffeex2", "Naanx1"},
         {"Dalx1", "Teax3 billed", "Coffeex2 billed", "Naanx1 billed"}},
        {"the final billing page, Confirm & Paid",
         [](const QString&) -> QCoro::Task<bool> {
             OrderingBillingHooks::FinalBillingRequest request;
             request.lines = kShown;
             request.tableName = "Table 6";
             request.orderDocId = QStringLiteral("mine");
             request.storedLinesSeen = kShown;
             // As with the cart's submit, billing by order id must settle the order without
             // handing it back.
             request.onConfirm = [](OrderConfirmation) -> QCoro::Task<void> {
                 ADD_FAILURE() << "the dashboard wrote the settled order again";
                 co_return;
             };
             auto page = OrderingBillingHooks::instance().openFinalBilling(std::move(request));
             // The page has to be the current route before its widget is cast, since the cast
             // gives null for any other page and the next lines use the view.
             if (!co_await arrived(onFinalBillingPage)) {
                 co_return false;
             }
             auto* view = qobject_cast<FinalBillingView*>(ui::Navigator::root().currentWidget());
             // Indexes refer to the list at the time of the call. Tea goes from 3 to 2, then two
             // steps take Coffee from 2 to 0 and out of the list. The bill holds "Teax2", and the
             // order keeps neither the third Tea nor the Coffee.
             view->controller().decrement(0); // Tea lowered to 2 on the page
             view->controller().decrement(1);
             view->controller().decrement(1); // Coffee removed
             // Finishes after the billing dialog is answered. runEntryCases does that from outside
             // while this coroutine is suspended here.
             co_await view->generateBill();
             co_return co_await std::move(page);
         },
         TableBillingMode::paid,
         {"Teax2"},
         {"Dalx1"}},
        {"the final billing page, Save Without Serving",
         [](const QString&) -> QCoro::Task<bool> {
             OrderingBillingHooks::FinalBillingRequest request;
             request.lines = kShown;
             request.tableName = "Table 6";
             request.orderDocId = QStringLiteral("mine");
             request.storedLinesSeen = kShown;
             // No onConfirm is given, so this case also needs billing to finish without one.
             auto page = OrderingBillingHooks::instance().openFinalBilling(std::move(request));
             if (!co_await arrived(onFinalBillingPage)) {
                 co_return false;
             }
             auto* view = qobject_cast<FinalBillingView*>(ui::Navigator::root().currentWidget());
             // Tea drops from 3 to 2 and Coffee is left alone. The order must afterwards show
             // "Teax2 billed", so the billed quantity replaces the stored one.
             view->controller().decrement(0);
             co_await view->generateBill();
             co_return co_await std::move(page);
         },
         TableBillingMode::paidWithoutServing,
         {"Teax2", "Coffeex2"},
         {"Dalx1", "Teax2 billed", "Coffeex2 billed"}},
    };
}

// Runs every case on the store the app uses (`base` its restaurant's path), with `other` the
// second device.
void runEntryCases(const QString& base, const Firestore& other) {
    // The fatal assertions below leave this function, so a case that fails one of them also ends
    // the run of the later cases. The trace names the case in the failure output.
    for (const EntryCase& c : entryCases()) {
        SCOPED_TRACE(c.what);
        // Each case starts from a single page, whatever routes the case before left open.
        ui::Navigator::root().clear();
        ui::RouteSpec shell;
        shell.name = "shell";
        shell.build = [] { return new QWidget; };
        ui::Navigator::root().push(shell);
        const Map order{{"name", "Table 6"},
                        {"items", Array{stored("Tea", 3, 20, 0), stored("Coffee", 2, 50, 0)}},
                        {"createdAt", Value(docstore::Timestamp{1700000000, 0})}};
        // Both orders are written anew per case, so no case works on lines or marks left by the
        // one before. They share the name "Table 6" on purpose: a lookup by name could pick the
        // wrong one.
        runTask(other.doc(base + "tables/mine").set(order));
        runTask(other.doc(base + "tables/other")
                    .set(Map{{"name", "Table 6"}, {"items", Array{stored("Dosa", 1, 90, 0)}}}));
        // Bills pile up over the cases, so the number before is needed to see that exactly one was
        // added.
        const int billsBefore = static_cast<int>(runTask(Firestore::instance()
                                                             .collection(base + "transactions")
                                                             .get(docstore::Source::server))
                                                     .size());

        // The task is kept while it waits for the dialog, and its result is collected after the
        // confirmation.
        QCoro::Task<bool> flow = c.open(base);
        UnifiedBillingDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << ui::MessageBar::currentMessage().toStdString();
        QStringList shown;
        // Compared before the second device writes, so this is what the user saw and what the bill
        // must later match.
        for (const OrderLine& l : dialog->controller().lines()) {
            shown.append(QStringLiteral("%1x%2").arg(l.name()).arg(l.quantity()));
        }
        EXPECT_EQ(shown, c.billed);
        // The other device sends a round while the dialog is open.
        Array items = runTask(other.doc(base + "tables/mine").get()).get("items").toArray();
        // The round must arrive after the dialog has its lines and before the confirmation. The
        // array is read and written back whole, with Dal as round 1 added to the end.
        items.append(stored("Dal", 1, 120, 1));
        runTask(other.doc(base + "tables/mine").update(Map{{"items", Value(items)}}));

        // The dialog is confirmed first because the flow is waiting for that answer; running the
        // flow first would leave it waiting.
        runTask(dialog->confirm(c.mode));
        EXPECT_TRUE(runTask(std::move(flow)));
        const docstore::QuerySnapshot bills = runTask(
            Firestore::instance().collection(base + "transactions").get(docstore::Source::server));
        ASSERT_EQ(static_cast<int>(bills.size()), billsBefore + 1);
        QStringList billed;
        for (const auto& bill : bills.docs()) {
            const Map data = bill.data();
            // The new bill is recognised by the id the order keeps in lastTransactionId, which
            // also checks that link. If no bill matches, billed stays empty and the comparison
            // below fails.
            if (bill.id() ==
                runTask(
                    Firestore::instance().doc(base + "tables/mine").get(docstore::Source::server))
                    .get("lastTransactionId")
                    .toString()) {
                billed = namesOf(data.value("items").toArray());
            }
        }
        EXPECT_EQ(billed, c.billed);
        const Map after =
            runTask(Firestore::instance().doc(base + "tables/mine").get(docstore::Source::server))
                .data();
        QStringList onOrder = namesOf(after.value("items").toArray(), true);
        // Both sides are sorted because the position of lines within the order does not matter to
        // these cases.
        onOrder.sort();
        QStringList expected = c.orderAfter;
        expected.sort();
        EXPECT_EQ(onOrder, expected);
        EXPECT_EQ(
            namesOf(
                runTask(
                    Firestore::instance().doc(base + "tables/other").get(docstore::Source::server))
                    .get("items")
                    .toArray()),
            QStringList{"Dosax1"});
    }
}

class BillingEntryPointsTest : public ::testing::Test {
protected:
    // The bindings fill the hooks that the cart and final billing cases call, so they must run
    // before any case.
    void SetUp() override {
        TablesBinding::dependencies();
        TransactionsBinding::dependencies();
    }
    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

TEST_F(BillingEntryPointsTest, EveryEntryBillsWhatItShowedAndKeepsTheOtherDevicesRound) {
    // A second store on the same database file plays the other device, so no server is needed
    // here.
    auto second = docstore::LocalStore::open(env.databasePath());
    runEntryCases("restaurants/default/", Firestore(second));
}

TEST_F(BillingEntryPointsTest, ANewTakeAwayBilledFromItsCartReadsNoOrderOfTheSameName) {
    const QString base = QStringLiteral("restaurants/default/");
    ui::RouteSpec shell;
    shell.name = "shell";
    shell.build = [] { return new QWidget; };
    ui::Navigator::root().push(shell);
    // Another device opened an order under the name this cart's order is to get.
    runTask(Firestore::instance()
                .doc(base + "tables/theirs")
                .set(Map{{"name", "Take Away 3"}, {"items", Array{stored("Dosa", 1, 90, 0)}}}));
    QStringList handedBack;
    QString billDocId;
    // There is no orderDocId and no storedLinesSeen, which marks the order as new. Unlike in the
    // cases above, submit is expected to be called.
    OrderingBillingHooks::CartBillingRequest request;
    request.lines = {item("Tea", 2, 20)};
    request.tableName = "Take Away 3";
    request.submit = [&](QList<OrderLine> lines, QString transactionId) -> QCoro::Task<void> {
        for (const OrderLine& l : lines) {
            handedBack.append(QStringLiteral("%1x%2").arg(l.name()).arg(l.quantity()));
        }
        billDocId = transactionId;
        co_return;
    };
    auto billing = OrderingBillingHooks::instance().runCartBilling(std::move(request));
    UnifiedBillingDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << ui::MessageBar::currentMessage().toStdString();
    EXPECT_EQ(dialog->controller().lines().size(), 1);
    runTask(dialog->confirm(TableBillingMode::paidWithoutServing));
    // Once the flow has finished, submit has run, so handedBack and billDocId can be checked.
    EXPECT_TRUE(runTask(std::move(billing)).has_value());

    // The dashboard gets the bill to store the new order with; the other order is untouched.
    EXPECT_EQ(handedBack, QStringList{"Teax2"});
    // Fatal, because an empty id would turn the path below into one without a document.
    ASSERT_FALSE(billDocId.isEmpty());
    EXPECT_EQ(namesOf(runTask(Firestore::instance().doc(base + "transactions/" + billDocId).get())
                          .get("items")
                          .toArray()),
              QStringList{"Teax2"});
    const Map theirs = runTask(Firestore::instance().doc(base + "tables/theirs").get()).data();
    EXPECT_EQ(namesOf(theirs.value("items").toArray(), true), QStringList{"Dosax1"});
    // Without this field no bill has been tied to the other device's order.
    EXPECT_FALSE(theirs.contains("lastTransactionId"));
}

TEST(BillingEntryPointsServerTest, EveryEntryBillsWhatItShowedOverTheServer) {
    testing::CoreTestEnvironment env;
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    // Has to name the same restaurant as the path given to runEntryCases, since the app bills in
    // the selected one and the checks read under that path.
    env.session().selectedRestaurantId = QStringLiteral("A");
    TablesBinding::dependencies();
    TransactionsBinding::dependencies();
    ui::NavigatorHost host;
    // Here the second device has a store of its own, and its round reaches the app through the
    // server.
    runEntryCases("restaurants/A/", servers.otherDevice().db());
}

} // namespace
} // namespace velmora
