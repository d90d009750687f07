/*
 * Registers the activity log under its settings-screen key with a callback that makes the page's
 * route and pushes it only when invoked.
 */
#include "app/features/activity_log/bindings/activity_log_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/activity_log/views/activity_log_page.h"
#include "platform/ui/navigator.h"

namespace velmora {

void ActivityLogBinding::dependencies() {
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenActivityLog),
                                  [] { ui::Navigator::root().push(ActivityLogPage::route()); });
}

} // namespace velmora
