/*
 * Both public calls go through one helper that shows a floating message bar, so success and
 * failure differ in the background colour here and in the default duration set in the header.
 */
#include "app/features/transactions/views/bill_history_messages.h"

#include "platform/ui/message_bar.h"

#include <QColor>

namespace velmora {

namespace {

void show(const QString& message, const QColor& background, int durationMs) {
    ui::MessageBarOptions options;
    options.message = message;
    options.durationMs = durationMs;
    options.floating = true;
    options.background = background;
    ui::MessageBar::show(options);
}

} // namespace

void showBillSuccess(const QString& message, int durationMs) {
    show(message, QColor(0x2E, 0x7D, 0x32), durationMs);
}

void showBillFailure(const QString& message, int durationMs) {
    show(message, QColor(0xD3, 0x2F, 0x2F), durationMs);
}

} // namespace velmora
