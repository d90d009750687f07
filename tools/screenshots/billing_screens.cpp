// The billing dialog over an order with taxes, a 10 % discount and a cash/online split, and the
// receipt-options dialog of a stored bill.

#include "tools/screenshots/screenshot_registry.h"

#include "app/features/transactions/views/final_billing_view.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/features/transactions/views/unified_billing_dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

using namespace velmora;
using docstore::Map;

OrderLine line(const char* name, int qty, double price) {
    return OrderLine(Map{{"name", name}, {"qty", qty}, {"price", price}, {"categoryId", "c1"}});
}

// The billing dialog over a plain cart page: `prepare` sets what a picture needs first, then
// the payment is split with 600 in cash and the bill is to be printed.
QWidget* billingDialogOverCart(screenshots::ScreenshotContext& ctx,
                               UnifiedBillingDialog::Inputs inputs,
                               std::function<void(UnifiedBillingDialog*)> prepare = {}) {
    ui::NavigatorHost& host = ctx.navigatorHost();
    ui::RouteSpec page;
    page.name = "cart";
    page.build = [] {
        auto* w = new QWidget;
        w->setStyleSheet("background: #F5F6FA;");
        return w;
    };
    host.navigator().push(page);
    ui::RouteSpec spec;
    spec.name = "unified_billing_dialog";
    spec.kind = ui::RouteKind::dialog;
    spec.build = [inputs = std::move(inputs), prepare = std::move(prepare)] {
        auto* dialog = new UnifiedBillingDialog(inputs, [] {});
        if (prepare) {
            prepare(dialog);
        }
        dialog->findChild<QPushButton*>("paymentBoth")->click();
        auto* cash = dialog->findChild<QLineEdit*>("cashField");
        cash->setText("600");
        emit cash->textEdited("600");
        dialog->findChild<QPushButton*>("deliveryPrint")->click();
        return dialog;
    };
    host.navigator().push(spec);
    return &host;
}

UnifiedBillingDialog::Inputs tableFourInputs(const char* tableName) {
    UnifiedBillingDialog::Inputs inputs;
    inputs.tableName = tableName;
    inputs.lines = {line("Paneer Butter Masala", 2, 260), line("Garlic Naan", 4, 45),
                    line("Veg Dum Biryani", 1, 299)};
    inputs.cgstPercentage = 2.5;
    inputs.sgstPercentage = 2.5;
    return inputs;
}

} // namespace

VELMORA_SCREENSHOT("billing_dialog", 900, 860, [](screenshots::ScreenshotContext& ctx) -> QWidget* {
    UnifiedBillingDialog::Inputs inputs = tableFourInputs("Table 4");
    inputs.addedByUserName = "Ravi, Meena";
    inputs.addedByOtherDevices = {QString::fromUtf8("Sweet Lassi \u00D71")};
    return billingDialogOverCart(ctx, std::move(inputs), [](UnifiedBillingDialog* dialog) {
        dialog->resize(420, 820);
        dialog->findChild<QLineEdit*>("discountPercentField")->setText("10");
        emit dialog->findChild<QLineEdit*>("discountPercentField")->textEdited("10");
    });
});

// At the size of a common laptop screen the dialog grows toward the window's height: the
// payment split (with its names over the typed amounts) and the delivery choice show without
// scrolling, and the number in a take-away's name is offered as the customer's mobile.
VELMORA_SCREENSHOT("billing_dialog_1366", 1366, 768,
                   [](screenshots::ScreenshotContext& ctx) -> QWidget* {
                       return billingDialogOverCart(ctx, tableFourInputs("Priya 9812345678"));
                   });

VELMORA_SCREENSHOT("bill_receipt_options", 600, 520,
                   [](screenshots::ScreenshotContext& ctx) -> QWidget* {
                       ui::NavigatorHost& host = ctx.navigatorHost();
                       ui::RouteSpec page;
                       page.name = "bill_details";
                       page.build = [] { return new QWidget; };
                       host.navigator().push(page);
                       // Started without waiting: the dialog stays open for the picture.
                       auto dialog = showBillReceiptOptionsDialog(
                           nullptr, QStringLiteral("BILL-20260309-0042"));
                       Q_UNUSED(dialog);
                       return &host;
                   });

VELMORA_SCREENSHOT(
    "final_billing_page", 520, 900, [](screenshots::ScreenshotContext& ctx) -> QWidget* {
        ui::NavigatorHost& host = ctx.navigatorHost();
        ui::RouteSpec spec;
        spec.name = "final_billing";
        spec.build = [] {
            FinalBillingView::Options options;
            options.tableName = "Table 4";
            options.items = {line("Paneer Butter Masala", 2, 260), line("Garlic Naan", 4, 45),
                             line("Veg Dum Biryani", 1, 299), line("Sweet Lassi", 2, 70)};
            auto* view = new FinalBillingView(options);
            view->controller().setTaxRates(2.5, 2.5);
            view->controller().setPercentText("10");
            view->controller().setPaymentMode(FinalBillingController::PaymentMode::both);
            view->controller().setCashText("700");
            view->findChild<QPushButton*>("plus_3")->click();
            return view;
        };
        host.navigator().push(spec);
        return &host;
    });
