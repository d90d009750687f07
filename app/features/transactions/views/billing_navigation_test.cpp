// Where billing leaves the user, and the receipt-options dialog of a stored bill.
#include "app/core/testing/core_test_environment.h"
#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/transactions/views/final_billing_view.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "platform/ui/navigator_host.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

class BillingNavigationTest : public ::testing::Test {
protected:
    // The pages are blank: these tests depend on route names and on the depth of the stack, not on
    // what a page shows.
    void push(const char* name, ui::RouteKind kind = ui::RouteKind::page) {
        ui::RouteSpec spec;
        spec.name = name;
        spec.kind = kind;
        spec.build = [] { return new QWidget; };
        ui::Navigator::root().push(spec);
    }

    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

TEST_F(BillingNavigationTest, BackToTheDashboardTabAndTheFirstRoute) {
    // Registered so that popToDashboard has a shell whose tab it can change, and so the test can
    // read that tab afterwards.
    ui::Registry::put<ShellController>(std::make_unique<ShellController>());
    ShellController& shell = ui::Registry::find<ShellController>();
    shell.syncAppTabMode(AppTabMode::dashboardAndKitchen);
    shell.changeTab(1);
    push("shell");
    push("ordering");
    push("final_billing");
    // Three routes are open at this point, so reaching depth 1 means that both "final_billing" and
    // "ordering" were closed.
    TableBillingSheet::popToDashboard(nullptr);
    EXPECT_EQ(shell.currentTab(), ShellTab::dashboard);
    EXPECT_EQ(ui::Navigator::root().depth(), 1);
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "shell");

    // A device without the dashboard keeps its tab, and still goes back to the first route.
    shell.syncAppTabMode(AppTabMode::kitchenOnly);
    // Read after the mode change, because that change may itself select another tab.
    const ShellTab before = shell.currentTab();
    push("ordering");
    TableBillingSheet::popToDashboard(nullptr);
    EXPECT_EQ(shell.currentTab(), before);
    EXPECT_EQ(ui::Navigator::root().depth(), 1);
}

TEST_F(BillingNavigationTest, ReceiptOptionsOfAStoredBill) {
    push("bill_details");
    auto chosen = showBillReceiptOptionsDialog(nullptr, QStringLiteral("BILL-20260309-0042"));
    // The dialog is awaited rather than expected at once, and the task in chosen stays unfinished
    // until one of its buttons is clicked.
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    QWidget* dialog = ui::Navigator::root().currentWidget();
    EXPECT_EQ(dialog->findChild<QLabel*>("billIdLine")->text(), "Bill ID: BILL-20260309-0042");
    QTest::mouseClick(dialog->findChild<QPushButton*>("option_WhatsApp & Print"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(chosen)), BillReceiptAction::printAndShareWhatsApp);

    // An id made of blanks counts as no id, so the dialog leaves out the bill line instead of
    // showing an empty one.
    auto cancelled = showBillReceiptOptionsDialog(nullptr, QStringLiteral("  "));
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    dialog = ui::Navigator::root().currentWidget();
    EXPECT_EQ(dialog->findChild<QLabel*>("billIdLine"), nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    // Cancelling gives an empty result, which a caller can tell apart from every chosen action.
    EXPECT_FALSE(runTask(std::move(cancelled)));
}

// The ordering screen and the cart reach billing through the hooks the binding fills in.
TEST_F(BillingNavigationTest, OrderingScreensBillThroughTheRegisteredFlow) {
    TablesBinding::dependencies();
    TransactionsBinding::dependencies();
    push("shell");
    push("menu_page");
    const OrderingBillingHooks& hooks = OrderingBillingHooks::instance();
    // Both hooks are checked first, since calling an empty std::function would throw instead of
    // giving a readable failure.
    ASSERT_TRUE(hooks.runCartBilling && hooks.openFinalBilling);
    const QList<OrderLine> lines = {
        OrderLine(docstore::Map{{"name", "Idli"}, {"qty", 2}, {"price", 30}, {"categoryId", "c"}})};

    // The cart: "Save Without Serving" only; afterwards back to the first route.
    QString storedId;
    // Keeps the id of the stored bill, which is used below to look the document up.
    const OrderingBillingHooks::Submit submit = [&](QList<OrderLine>,
                                                    QString id) -> QCoro::Task<void> {
        storedId = id;
        co_return;
    };
    OrderingBillingHooks::CartBillingRequest request;
    request.lines = lines;
    request.tableName = "Take Away 2";
    request.submit = submit;
    // The request is not moved, because it is changed and used again for the order opened by id.
    auto cart = hooks.runCartBilling(request);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    // The dialog is looked for inside the route's widget first and then taken as that widget
    // itself, so the test does not depend on how the flow embeds it.
    auto* dialog = ui::Navigator::root().currentWidget()->findChild<UnifiedBillingDialog*>();
    if (!dialog) {
        dialog = qobject_cast<UnifiedBillingDialog*>(ui::Navigator::root().currentWidget());
    }
    ASSERT_NE(dialog, nullptr);
    // isVisibleTo asks whether the button is hidden within the dialog, so the answer does not
    // depend on the dialog being on screen.
    EXPECT_FALSE(dialog->findChild<QPushButton*>("confirmPaidButton")->isVisibleTo(dialog));
    runTask(dialog->confirm(TableBillingMode::paidWithoutServing));
    const auto after = runTask(std::move(cart));
    ASSERT_TRUE(after);
    EXPECT_TRUE(env.exists("restaurants/default/transactions/" + storedId));
    (*after)();
    // Measured after the callback the flow returned has run: "shell" and "menu_page" were open,
    // and "shell" alone remains.
    EXPECT_EQ(ui::Navigator::root().depth(), 1);

    // An order the cart opened by its id: another order of the same name is not billed, and
    // a line another device stored since the cart read the order stays on it, unbilled.
    const auto item = [](const char* name, int qty) {
        return OrderLine(
            docstore::Map{{"name", name}, {"qty", qty}, {"price", 30}, {"categoryId", "c"}});
    };
    // This order shares its name with the one being billed and its id sorts first, so a lookup by
    // name that takes the first match would bill Dosa and be noticed.
    env.setDoc("restaurants/default/tables/a-first",
               {{"name", "Table 6"}, {"items", docstore::Array{item("Dosa", 3).toValue()}}});
    // Vada is the line the cart has not seen: it is stored here but missing from storedLinesSeen
    // below.
    env.setDoc("restaurants/default/tables/b-mine",
               {{"name", "Table 6"},
                {"items", docstore::Array{item("Idli", 1).toValue(), item("Vada", 1).toValue()}}});
    push("menu_page");
    // The cart raised Idli from the stored 1 to 2. The bill must hold 2, and the stored single
    // Idli must be replaced rather than kept beside it.
    request.lines = {item("Idli", 2)};
    request.tableName = "Table 6";
    request.orderDocId = "b-mine";
    request.storedLinesSeen = {item("Idli", 1)};
    auto byId = hooks.runCartBilling(request);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    dialog = qobject_cast<UnifiedBillingDialog*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(dialog, nullptr);
    // The dialog must show the cart's own lines; Vada appearing here would mean it was billed
    // unseen.
    QStringList billed;
    for (const OrderLine& l : dialog->controller().lines()) {
        billed.append(QStringLiteral("%1x%2").arg(l.name()).arg(l.quantity()));
    }
    EXPECT_EQ(billed, (QStringList{"Idlix2"}));
    runTask(dialog->confirm(TableBillingMode::paidWithoutServing));
    ASSERT_TRUE(runTask(std::move(byId)));
    QStringList onOrder;
    for (const docstore::Value& v :
         env.getDoc("restaurants/default/tables/b-mine").value("items").toArray()) {
        const docstore::Map l = v.toMap();
        onOrder.append(QStringLiteral("%1x%2%3")
                           .arg(l.value("name").toString())
                           .arg(l.value("qty").toInt())
                           .arg(l.contains("billedOn") ? " billed" : ""));
    }
    // The order of the lines counts in this check: the unbilled Vada comes first and the billed
    // Idli follows with its new quantity.
    EXPECT_EQ(onOrder, (QStringList{"Vadax1", "Idlix2 billed"}));
    EXPECT_EQ(env.getDoc("restaurants/default/tables/a-first").value("items").toArray().size(), 1);
    // The callback returned by this second flow is not run, so the routes above "shell" are closed
    // by hand before the next part.
    ui::Navigator::root().popUntil(
        [](ui::RouteId, const QString& name) { return name == "shell"; });

    // The final-billing page: "Confirm & Paid" hands fromFinalBilling to the dashboard.
    push("menu_page");
    QList<OrderConfirmation> confirmations;
    // This request carries no order id, so the confirmation is handed back to the caller, and the
    // list shows how often that happened.
    const OnConfirm onConfirm = [&](OrderConfirmation c) -> QCoro::Task<void> {
        confirmations.append(c);
        co_return;
    };
    OrderingBillingHooks::FinalBillingRequest finalRequest;
    finalRequest.lines = lines;
    finalRequest.onConfirm = onConfirm;
    finalRequest.tableName = "Table 5";
    auto page = hooks.openFinalBilling(finalRequest);
    ASSERT_TRUE(
        waitUntil([] { return ui::Navigator::root().currentRouteName() == "final_billing"; }));
    auto* view = qobject_cast<FinalBillingView*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(view, nullptr);
    // The task is held instead of awaited, because it ends after the dialog has been answered and
    // the test still has to do that.
    auto billing = view->generateBill();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    dialog = qobject_cast<UnifiedBillingDialog*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(dialog, nullptr);
    runTask(dialog->confirm(TableBillingMode::paid));
    // Generating the bill is finished first, then the page's own task, which reports true for a
    // completed billing.
    runTask(std::move(billing));
    EXPECT_TRUE(runTask(std::move(page)));
    // Fatal, as the checks below read the first entry. Exactly one also rules out the same bill
    // being confirmed twice.
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].fromFinalBilling);
    EXPECT_EQ(confirmations[0].tableName, "Table 5");
}

} // namespace
} // namespace velmora
