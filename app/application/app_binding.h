#pragma once

// Fills the service registry before the first screen is built, feature by feature in a fixed
// order. Header-only: it names every feature's registration, so it is compiled only into the
// program (and the tests) that link all the features.

#include "app/core/bindings/core_binding.h"
#include "app/features/activity_log/bindings/activity_log_binding.h"
#include "app/features/admin_dashboard/bindings/admin_dashboard_binding.h"
#include "app/features/authentication/bindings/auth_binding.h"
#include "app/features/expenses/bindings/expenses_binding.h"
#include "app/features/export/bindings/export_binding.h"
#include "app/features/kitchen/bindings/kitchen_binding.h"
#include "app/features/menu_setup/bindings/menu_setup_binding.h"
#include "app/features/ordering/bindings/ordering_binding.h"
#include "app/features/settings/bindings/settings_binding.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/stock/bindings/stock_binding.h"
#include "app/features/super_admin/bindings/super_admin_binding.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/zomato/bindings/zomato_binding.h"

namespace velmora {

class AppBinding {
public:
    static void dependencies() {
        CoreBinding::dependencies();
        AuthBinding::dependencies();
        ShellBinding::dependencies();
        ActivityLogBinding::dependencies();
        TablesBinding::dependencies();
        ZomatoBinding::dependencies();
        KitchenBinding::dependencies();
        MenuSetupBinding::dependencies();
        TransactionsBinding::dependencies();
        OrderingBinding::dependencies();
        SettingsBinding::dependencies();
        StockBinding::dependencies();
        ExpensesBinding::dependencies();
        ExportBinding::dependencies();
        AdminDashboardBinding::dependencies();
        SuperAdminBinding::dependencies();
    }
};

} // namespace velmora
