/*
 * Keeps the remember-me choice and the e-mail address in the settings store, and deletes the old
 * password key on every load and save.
 */
#include "app/features/authentication/services/login_remember_me_settings.h"

#include "platform/settings/settings_store.h"

namespace velmora {

using settings::SettingsStore;

QCoro::Task<LoginRememberedCredentials> LoginRememberMeSettings::load() {
    auto& store = SettingsStore::instance();
    LoginRememberedCredentials result;
    result.rememberMe = store.getBool(QLatin1String(kRememberMeKey), false);
    store.remove(QLatin1String(kSavedPasswordKey));
    // An absent key leaves the address as nullopt, which differs from a stored empty text.
    if (store.containsKey(QLatin1String(kSavedEmailKey))) {
        result.email = store.getString(QLatin1String(kSavedEmailKey));
    }
    co_return result;
}

QCoro::Task<void> LoginRememberMeSettings::save(QString email, bool rememberMe) {
    auto& store = SettingsStore::instance();
    store.setBool(QLatin1String(kRememberMeKey), rememberMe);
    store.remove(QLatin1String(kSavedPasswordKey));
    if (rememberMe) {
        store.setString(QLatin1String(kSavedEmailKey), email.trimmed());
    } else {
        store.remove(QLatin1String(kSavedEmailKey));
    }
    // Nothing here is awaited; this statement is what makes the function a coroutine.
    co_return;
}

} // namespace velmora
