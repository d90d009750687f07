#pragma once

#include "app/features/orders/models/table_item_key.h"
#include "platform/audio/bell_player.h"
#include "platform/ui/service_registry.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// The serve bell shared by the dashboard and the kitchen: rings at most once per 2 seconds for one
// serve event, and not for lines this device marked served in the last 8 seconds.
//
// Threading: GUI thread only.
class ServeNotificationService : public ui::Service {
public:
    static constexpr qint64 kSuppressionMs = 8000;
    static constexpr qint64 kRepeatWindowMs = 2000;
    static constexpr double kFallbackRate = 0.82;

    explicit ServeNotificationService(std::unique_ptr<audio::BellPlayer> player);
    ~ServeNotificationService() override;

    void tryPlayServeAlert(bool fromDashboard, const QString& serveEventKey, bool fromKitchen,
                           const QSet<QString>& itemKeyIds);
    void suppressLocalServe(const QList<TableItemKey>& keys);
    bool shouldSkipServeSound(const QSet<QString>& itemKeyIds);

    void onClose() override;

private:
    struct LocalServeSuppression {
        QSet<QString> itemKeyIds;
        qint64 expiresAtMs = 0;
    };

    void dropExpiredSuppressions();
    void ring();

    std::unique_ptr<audio::BellPlayer> m_player;
    QList<LocalServeSuppression> m_suppressions;
    std::optional<QString> m_lastServeEventKey;
    std::optional<qint64> m_lastServeAlertAtMs;
};

} // namespace velmora
