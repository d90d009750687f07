/*
 * Keeps the typed configuration between the settings page and the settings service. load() fills
 * it from storage, setTyped() replaces it as the user edits, and save() normalizes and stores it,
 * then loads it again so that the fields show what was kept. Saving and restoring each have a flag
 * that is set at the start and cleared at the end, with changed() after both. Failures to save or
 * restore end as a notice, not as an exception.
 */
#include "app/features/zomato/controllers/imagekit_settings_controller.h"

#include "app/core/services/restaurant_session.h"
#include "platform/common/app_error.h"
#include "platform/ui/service_registry.h"

#include <QStringList>

#include <exception>

namespace velmora {

ImageKitSettingsController::ImageKitSettingsController(QObject* parent)
    : QObject(parent) {}

// False as well when no session is registered or no profile is loaded yet, so the answer is no
// until an admin is known.
bool ImageKitSettingsController::mayChange() {
    const RestaurantSession* session = ui::Registry::isRegistered<RestaurantSession>()
                                           ? &ui::Registry::find<RestaurantSession>()
                                           : nullptr;
    return session && session->profile.value() && session->profile.value()->isAdmin();
}

void ImageKitSettingsController::setTyped(ImageKitConfig typed) {
    m_typed = std::move(typed);
}

bool ImageKitSettingsController::configured() const {
    const ImageKitConfig typed = m_typed.normalized();
    // An empty private key passes because the server may already hold it, but a key that is
    // present and malformed does not: it makes isValid() false without being empty.
    return ImageKitSettings::isUsable(typed) && (typed.isValid() || typed.privateKey.isEmpty());
}

QCoro::Task<void> ImageKitSettingsController::load() {
    const LifetimeGuard::Watch alive = m_guard.watch();
    const ImageKitConfig stored = co_await ImageKitSettings::load();
    if (!alive) {
        co_return;
    }
    m_typed = stored;
    // Only the endpoint is filled in; missing keys stay empty for the user to enter.
    if (m_typed.urlEndpoint.isEmpty()) {
        m_typed.urlEndpoint = ImageKitSettings::defaultConfig().urlEndpoint;
    }
    // m_loading starts true and is not set again by later loads, so the reloads after saving or
    // restoring do not bring the loading state back.
    m_loading = false;
    emit loaded();
    emit changed();
}

QCoro::Task<void> ImageKitSettingsController::save() {
    if (m_saving) {
        co_return;
    }
    m_saving = true;
    emit changed();
    const LifetimeGuard::Watch alive = m_guard.watch();
    // A copy is checked and stored, so edits made while the save is waiting do not alter it.
    const ImageKitConfig typed = m_typed.normalized();
    const bool keepServerKey = ImageKitSettings::usesServer() && typed.privateKey.isEmpty();
    QStringList missing = typed.missingFields();
    if (keepServerKey) {
        // The text must equal the entry in missingFields() exactly, or removeAll() finds nothing
        // and the save is refused. With the private key and the endpoint both empty, only the
        // endpoint is then reported.
        missing.removeAll(QStringLiteral("Private key (click eye icon in ImageKit, then copy)"));
    }
    if (!missing.isEmpty()) {
        emit notice(QStringLiteral("Invalid keys: ") + missing.join(QStringLiteral(", ")) +
                        QStringLiteral(". Use the Copy buttons in ImageKit dashboard "
                                       "\u2014 do not type from the table view."),
                    false);
    } else {
        try {
            co_await ImageKitSettings::save(typed);
            if (alive) {
                // Through velmora-server the key is kept by the server for every device.
                emit notice(ImageKitSettings::usesServer()
                                ? QStringLiteral("ImageKit settings saved. You can add Zomato "
                                                 "orders now.")
                                : QStringLiteral("ImageKit settings saved on this device. You can "
                                                 "add Zomato orders now."),
                            true);
                // Still inside the try, so a failed reload is also reported as a notice.
                co_await load();
            }
        } catch (const std::exception& error) {
            if (alive) {
                emit notice(errorMessage(error), false);
            }
        }
    }
    if (alive) {
        m_saving = false;
        emit changed();
    }
}

QCoro::Task<void> ImageKitSettingsController::restoreDefaults() {
    m_restoring = true;
    emit changed();
    const LifetimeGuard::Watch alive = m_guard.watch();
    try {
        // Throws when no complete defaults are provided; the fields then keep what was typed,
        // because load() is not reached.
        co_await ImageKitSettings::resetToDefaults();
        if (alive) {
            co_await load();
            emit notice(QStringLiteral("Default ImageKit keys restored. Try uploading a Zomato "
                                       "screenshot again."),
                        true);
        }
    } catch (const std::exception& error) {
        if (alive) {
            emit notice(QStringLiteral("Could not restore defaults: ") + errorMessage(error),
                        false);
        }
    }
    if (alive) {
        m_restoring = false;
        emit changed();
    }
}

} // namespace velmora
