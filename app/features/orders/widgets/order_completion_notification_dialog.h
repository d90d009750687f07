#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// The "Order Completed" pop-up an admin gets when staff press "Notify Admin". At most one is
// open: a newer one closes the one before. It rings the completion bell and closes itself after
// 8 seconds.
class OrderCompletionNotificationDialog {
public:
    static constexpr auto kRouteName = "order_completion_notification_alert";
    static constexpr int kAutoCloseMs = 8000;

    // Completes when the dialog has closed.
    [[nodiscard]] static QCoro::Task<void> show(QString orderName, QString notifiedBy);
};

} // namespace velmora
