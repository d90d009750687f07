/*
 * Registers two callbacks with ShellPages, each under its own settings key, that push the matching
 * page onto the root navigator. The route is created when a callback runs, not at registration.
 */
#include "app/features/export/bindings/export_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/export/views/export_page.h"
#include "app/features/export/views/item_sales_report_page.h"
#include "platform/ui/navigator.h"

namespace velmora {

void ExportBinding::dependencies() {
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenExport),
                                  [] { ui::Navigator::root().push(ExportPage::route()); });
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenItemSalesReport),
                                  [] { ui::Navigator::root().push(ItemSalesReportPage::route()); });
}

} // namespace velmora
