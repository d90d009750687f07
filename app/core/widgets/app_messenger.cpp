/*
 * Shows a message in the message bar of the current host and falls back to the debug log. The
 * short overload forwards to the long one with an empty label and no action.
 */
#include "app/core/widgets/app_messenger.h"

#include "platform/common/debug_log.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

namespace velmora {

void AppMessenger::show(const QString& title, const QString& message, int durationMs) {
    show(title, message, durationMs, QString(), {});
}

void AppMessenger::show(const QString& title, const QString& message, int durationMs,
                        const QString& actionLabel, std::function<void()> onAction) {
    if (ui::MessageBar::hasHost()) {
        ui::MessageBarOptions options;
        options.title = title;
        options.message = message;
        options.durationMs = durationMs;
        options.floating = true;
        options.actionLabel = actionLabel;
        options.onAction = std::move(onAction);
        // With no screen on the navigator yet the bar is the overlay's own notification, shown
        // at the top.
        if (ui::Navigator::root().currentRouteId() == 0) {
            options.position = ui::MessageBarPosition::top;
        }
        // The old bar is told to close before the new one is tried, so it goes even when show then
        // fails.
        ui::MessageBar::hideCurrent();
        if (ui::MessageBar::show(options)) {
            return;
        }
        debugLog(QStringLiteral("[AppMessenger] Could not show the message bar."));
    }
    // Reached without a host and also after a failed show, where the message follows the failure
    // line.
    debugLog(QStringLiteral("[AppMessenger] ") + title + QStringLiteral(": ") + message);
}

} // namespace velmora
