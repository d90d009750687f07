/*
 * Turns a notice into options for the floating message bar: green for success, the application's
 * error colour for anything else.
 */
#include "app/core/widgets/notice_bar.h"

#include "app/styles/app_colors.h"
#include "platform/ui/message_bar.h"

namespace velmora {

void showNotice(const Notice& notice) {
    ui::MessageBarOptions options;
    options.title = notice.title;
    options.message = notice.message;
    options.durationMs = notice.durationMs;
    options.floating = true;
    options.background = notice.success ? QColor(0x2E, 0x7D, 0x32) : AppColors::error;
    ui::MessageBar::show(options);
}

} // namespace velmora
