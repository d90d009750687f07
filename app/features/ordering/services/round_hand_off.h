#pragma once

#include "app/features/ordering/models/order_confirmation.h"

#include <QList>

namespace velmora {

// "Send to Kitchen" hands a round to the dashboard without waiting (the ordering screen closes
// at once). A round is never silently lost: when onConfirm throws, the round is kept here and a
// message bar names the failure with a "Retry" action; the round leaves only once stored. The
// ordering screen offers the retry again when it opens for an order that still has one.
//
// Threading: GUI thread only.
class RoundHandOff {
public:
    struct Pending {
        quint64 id = 0;
        OnConfirm onConfirm;
        OrderConfirmation round;
        QString error;
        bool sending = false; // a retry is in flight
    };

    // Starts onConfirm(round) in the background.
    static void send(OnConfirm onConfirm, OrderConfirmation round);
    // Sends every kept round of this order name again (all kept rounds with an empty name).
    static void retry(const QString& tableName = {});
    // The rounds whose write failed and that are not stored yet.
    static QList<Pending> pending(const QString& tableName = {});
    // Shows the retry bar for the kept rounds of this order, if any.
    static void remindPending(const QString& tableName);
    static void clearForTesting();

    static constexpr int kMessageDurationMs = 10000;
};

} // namespace velmora
