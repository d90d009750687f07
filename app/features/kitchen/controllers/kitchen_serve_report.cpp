/*
 * Shows at most one message for a serve result: a missing outcome is tested first because the
 * later branches dereference it, and "nothing served" comes before "incomplete" so that it gets
 * the retry text.
 */
#include "app/features/kitchen/controllers/kitchen_serve_report.h"

#include "platform/ui/message_bar.h"

namespace velmora {

void reportKitchenServe(const KitchenServeResult& result) {
    if (!result.outcome) {
        ui::MessageBar::showText(QStringLiteral("Failed to update: ") + result.error);
    } else if (!result.outcome->anyServed()) {
        ui::MessageBar::showText(QLatin1String(kKitchenServeNothingMessage),
                                 kKitchenServeMessageMs);
    } else if (!result.outcome->complete()) {
        ui::MessageBar::showText(QLatin1String(kKitchenServePartlyMessage), kKitchenServeMessageMs);
    }
}

} // namespace velmora
