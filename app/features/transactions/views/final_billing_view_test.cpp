/*
 * Drives the billing page through the root navigator. A test starts open() as a task, polls until
 * the page is current, clicks child widgets by object name and finally awaits that same task for
 * the billed lines. The fixture's lookups give null while the wanted widget is not there, which is
 * what the polling relies on. Tasks that wait for the user are started first and awaited only
 * after the step that lets them finish.
 */
#include "app/features/transactions/views/final_billing_view.h"

#include "app/core/testing/core_test_environment.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "platform/ui/navigator_host.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;
using testing::waitUntil;

OrderLine line(const char* name, qint64 qty, double price) {
    return OrderLine(Map{{"name", name}, {"qty", qty}, {"price", price}, {"categoryId", "c"}});
}

class FinalBillingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TablesBinding::dependencies();
        TransactionsBinding::dependencies();
        host.resize(800, 1000);
    }
    template <typename T> T* find(const char* name) {
        QWidget* top = ui::Navigator::root().currentWidget();
        return top ? top->findChild<T*>(name) : nullptr;
    }
    // The view may be the current page itself or sit inside it, so both are tried.
    FinalBillingView* page() {
        for (QWidget* w = ui::Navigator::root().currentPage(); w;) {
            if (auto* v = qobject_cast<FinalBillingView*>(w)) {
                return v;
            }
            return w->findChild<FinalBillingView*>();
        }
        return nullptr;
    }
    UnifiedBillingDialog* dialog() {
        QWidget* top = ui::Navigator::root().currentWidget();
        if (auto* d = qobject_cast<UnifiedBillingDialog*>(top)) {
            return d;
        }
        return top ? top->findChild<UnifiedBillingDialog*>() : nullptr;
    }

    // Declared before the host, so the environment is built first and destroyed last.
    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

TEST_F(FinalBillingViewTest, EditsAddedItemsAndBothBillingModes) {
    // Both modes share one fixture, so a pass must end with its page closed, or page() would find
    // the old one.
    for (const TableBillingMode mode :
         {TableBillingMode::paidWithoutServing, TableBillingMode::paid}) {
        QList<FinalBillingView::Confirmation> confirmations;
        FinalBillingView::Options options;
        options.tableName = "Take Away 4";
        options.items = {line("Dosa", 1, 80), line("Coffee", 2, 30)};
        // The callbacks capture locals by reference, so the tasks that call them have to finish
        // within this pass.
        options.onConfirm = [&](FinalBillingView::Confirmation c) -> QCoro::Task<void> {
            confirmations.append(c);
            co_return;
        };
        int openedWith = 0;
        options.addItems =
            [&](QList<OrderLine> current) -> QCoro::Task<std::optional<QList<OrderLine>>> {
            openedWith = static_cast<int>(current.size());
            co_return QList<OrderLine>{line("Dosa", 3, 80), line("Vada", 1, 40)};
        };
        auto opened = FinalBillingView::open(options);
        ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
        EXPECT_EQ(find<QLabel>("pageTitle")->text(), "Billing - Take Away 4");

        // Coffee is the line at index 1 and starts at 2, so one click makes 3.
        QTest::mouseClick(find<QPushButton>("plus_1"), Qt::LeftButton);
        EXPECT_EQ(page()->controller().lines()[1].quantity(), 3);
        // Items added through the ordering screen replace the lines edited here.
        runTask(page()->addItems());
        EXPECT_EQ(openedWith, 2);
        ASSERT_EQ(page()->controller().lines().size(), 2);
        EXPECT_EQ(page()->controller().lines()[1].name(), "Vada");
        // Vada stands at 1, so one step down removes its line. Three Dosa at 80 remain, which
        // gives 240.
        QTest::mouseClick(find<QPushButton>("minus_1"), Qt::LeftButton);
        EXPECT_EQ(page()->controller().lines().size(), 1);
        EXPECT_EQ(find<QLabel>("totalValue")->text(), QString::fromUtf8("\u20B9240"));

        // Not awaited yet: the task ends only after the dialog does, and the dialog is confirmed
        // below.
        auto billing = page()->generateBill();
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        // No stored order: the page's lines are billed.
        EXPECT_EQ(dialog()->controller().total(), 240);
        runTask(dialog()->confirm(mode));
        runTask(std::move(billing));
        const std::optional<QList<OrderLine>> billed = runTask(std::move(opened));
        ASSERT_TRUE(billed);
        EXPECT_EQ(billed->first().quantity(), 3);
        ASSERT_EQ(confirmations.size(), 1);
        // Saving without serving hands over the id of a stored transaction, while the paid mode
        // hands over none.
        if (mode == TableBillingMode::paidWithoutServing) {
            EXPECT_TRUE(confirmations[0].fromBilling);
            EXPECT_FALSE(confirmations[0].fromFinalBilling);
            ASSERT_TRUE(confirmations[0].transactionId);
            EXPECT_TRUE(
                env.exists("restaurants/default/transactions/" + *confirmations[0].transactionId));
        } else {
            EXPECT_TRUE(confirmations[0].fromFinalBilling);
            EXPECT_FALSE(confirmations[0].transactionId);
        }
    }
}

// The callbacks stay unset here, so nothing on this path may call them.
TEST_F(FinalBillingViewTest, RemovingTheLastLineLeavesNothingToBill) {
    FinalBillingView::Options options;
    options.tableName = "Table 2";
    options.items = {line("Tea", 1, 20)};
    auto opened = FinalBillingView::open(options);
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    QTest::mouseClick(find<QPushButton>("minus_0"), Qt::LeftButton);
    // Asks for visibility relative to the page, which does not depend on the window being on
    // screen.
    EXPECT_TRUE(find<QLabel>("emptyCart")->isVisibleTo(page()));
    runTask(page()->generateBill());
    EXPECT_EQ(dialog(), nullptr);
    QTest::mouseClick(find<QPushButton>("backButton"), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(opened)));
}

} // namespace
} // namespace velmora
