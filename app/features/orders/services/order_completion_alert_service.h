#pragma once

#include "platform/audio/bell_player.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// Decides whether an order-completion notice ("Notify Admin") is shown as a dialog or, with the
// application in the background, rung as a bell (once per notice within 2 seconds).
//
// Long-lived. Threading: GUI thread only.
class OrderCompletionAlertService : public ui::Service {
public:
    static constexpr qint64 kRepeatWindowMs = 2000;

    explicit OrderCompletionAlertService(
        std::unique_ptr<audio::BellPlayer> player,
        ui::AppLifecycleState lifecycleState = ui::AppLifecycleState::resumed);
    ~OrderCompletionAlertService() override;

    // True when the caller should show the completion dialog: showDialogIfForeground while the
    // application is in the foreground; in the background the bell rings and the answer is false.
    bool handleNotify(bool showDialogIfForeground, const QString& alertKey,
                      const QString& notifiedBy, const QString& tableName);

    ui::AppLifecycleState lifecycleState() const { return m_lifecycleState; }
    void setLifecycleState(ui::AppLifecycleState state) { m_lifecycleState = state; }

    // Follows the application's lifecycle while registered.
    void onInit() override;
    void onClose() override;

private:
    void playBackgroundAlertOnce(const QString& alertKey);
    void playFallbackCompleteBell();

    std::unique_ptr<audio::BellPlayer> m_player;
    ui::AppLifecycleState m_lifecycleState;
    std::optional<QString> m_lastAlertKey;
    std::optional<qint64> m_lastAlertAtMs;
    ui::Subscription m_lifecycleSubscription;
};

} // namespace velmora
