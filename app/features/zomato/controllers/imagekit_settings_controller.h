#pragma once

#include "app/features/zomato/services/imagekit_settings.h"
#include "platform/common/lifetime_guard.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace velmora {

// "ImageKit Settings" apart from its widgets: the restaurant's media-service configuration as
// loaded and as typed, whether it is usable as typed, and the outcomes of "Save" and "Use
// default keys", told through notice(). GUI thread only.
class ImageKitSettingsController : public QObject {
    Q_OBJECT

public:
    explicit ImageKitSettingsController(QObject* parent = nullptr);

    // Only admins change the settings.
    static bool mayChange();
    static inline const QString kAdminsOnlyMessage =
        QStringLiteral("Only an admin can change the ImageKit settings.");

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool restoring() const { return m_restoring; }
    // What the fields hold.
    const ImageKitConfig& typed() const { return m_typed; }
    void setTyped(ImageKitConfig typed);
    // "Status: configured" for what is typed: usable, with a valid or an empty private key.
    bool configured() const;

    // Reads the stored configuration into the fields (the default endpoint when none is
    // stored); loaded() follows.
    [[nodiscard]] QCoro::Task<void> load();
    // Refuses missing fields, else stores what is typed and loads it again.
    [[nodiscard]] QCoro::Task<void> save();
    [[nodiscard]] QCoro::Task<void> restoreDefaults();

signals:
    // Loading, saving or restoring changed.
    void changed();
    // The fields are to show typed().
    void loaded();
    // success: a green message.
    void notice(const QString& message, bool success);

private:
    bool m_loading = true;
    bool m_saving = false;
    bool m_restoring = false;
    ImageKitConfig m_typed;
    LifetimeGuard m_guard;
};

} // namespace velmora
