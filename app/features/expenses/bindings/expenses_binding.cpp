/*
 * Registers the expenses entry with ShellPages; the page's route is pushed on the root navigator
 * only when the stored callback runs.
 */
#include "app/features/expenses/bindings/expenses_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/expenses/views/expenses_page.h"
#include "platform/ui/navigator.h"

namespace velmora {

void ExpensesBinding::dependencies() {
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenExpenses),
                                  [] { ui::Navigator::root().push(ExpensesPage::route()); });
}

} // namespace velmora
