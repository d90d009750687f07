/*
 * Finds, checks and stores the media service configuration of the restaurant in scope. A load
 * tries the in-memory cache, then the database, then this device's copy if the database could not
 * be reached, and last the operator's defaults. A save goes the other way: the database is written
 * first, and only after that commit do the cache and the device's copy change. Both move private
 * keys out of the plain local settings on their way. Whether the store is remote decides if a
 * private key is handled on this device at all.
 */
#include "app/features/zomato/services/imagekit_settings.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_session.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/remote_store.h"
#include "platform/secrets/secret_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/service_registry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace velmora {

using docstore::DocumentReference;
using docstore::DocumentSnapshot;
using docstore::FieldValue;
using docstore::Map;
using docstore::StoreError;

namespace {

const QString kTag = QStringLiteral("ImageKitSettings");

// The one configuration held in memory, with the restaurant it belongs to; load ignores it when
// the scope has changed since.
struct Cached {
    QString scope;
    ImageKitConfig config;
};

std::optional<Cached>& cache() {
    static std::optional<Cached> value;
    return value;
}

RestaurantSession* session() {
    return ui::Registry::isRegistered<RestaurantSession>()
               ? &ui::Registry::find<RestaurantSession>()
               : nullptr;
}

QString scope() {
    const RestaurantSession* s = session();
    // Without a registered session the default restaurant id stands in, so the local keys still
    // get a suffix.
    return s ? s->scopedRestaurantId()
             : QString::fromLatin1(RestaurantSession::kDefaultRestaurantId);
}

// The session has a restaurant of its own (home or selected), so the restaurant document is
// where the public key and the endpoint go.
bool hasRestaurant() {
    const RestaurantSession* s = session();
    if (!s || scope().isEmpty()) {
        return false;
    }
    const bool selected = s->selectedRestaurantId && !s->selectedRestaurantId->isEmpty();
    const bool home = s->profile.value() && s->profile.value()->restaurantId &&
                      !s->profile.value()->restaurantId->isEmpty();
    return selected || home;
}

// Only in the home restaurant (or without one) are the unscoped keys read and written.
bool unscopedAllowed() {
    const RestaurantSession* s = session();
    if (!s || !s->profile.value()) {
        return true;
    }
    const std::optional<QString>& home = s->profile.value()->restaurantId;
    if (!home || home->isEmpty()) {
        return true;
    }
    // With home restaurant r1 and r2 selected, the scope is r2 and this is false, so the unscoped
    // values of r1 are not taken for r2 or overwritten by it.
    return scope() == *home;
}

// Builds the key of one restaurant's value: "imagekit_public_key" and "r1" give
// "imagekit_public_key_r1".
QString scoped(const char* key, const QString& restaurant) {
    return QString::fromLatin1(key) + QLatin1Char('_') + restaurant;
}

// The secrets store uses the same naming as the local settings, which is what lets
// migratePlainPrivateKeys carry a key over under its restaurant.
QString secretName(const QString& restaurant) {
    return scoped(ImageKitSettings::kPrivateKeyKey, restaurant);
}

// A missing field gives an empty text. loadFromDatabase relies on this, since it also asks
// snapshots that it skipped or failed to read.
QString textOf(const DocumentSnapshot& snapshot, const char* field) {
    const docstore::Value value = snapshot.get(QString::fromLatin1(field));
    return (value.isString() ? value.toString()
            : value.isNull() ? QString()
                             : value.debugString())
        .trimmed();
}

settings::SettingsStore& prefs() {
    return settings::SettingsStore::instance();
}

// The restaurant's own value wins; the unscoped one is a fallback for when that is blank and
// unscopedAllowed agrees.
QString readPref(const char* key, const QString& restaurant) {
    const QString value = prefs().getString(scoped(key, restaurant)).trimmed();
    if (!value.isEmpty() || !unscopedAllowed()) {
        return value;
    }
    return prefs().getString(QString::fromLatin1(key)).trimmed();
}

void writePref(const char* key, const QString& restaurant, const QString& value) {
    bool ok = prefs().setString(scoped(key, restaurant), value);
    if (unscopedAllowed()) {
        // The call stands before `&& ok` so that the unscoped value is written even when the
        // scoped write has failed.
        ok = prefs().setString(QString::fromLatin1(key), value) && ok;
    }
    if (!ok) {
        throw AppError(QStringLiteral("The ImageKit settings could not be kept on this device."));
    }
}

// Private keys once kept in plain text in the local settings: into the secrets store (on the
// embedded store, when it holds none for that restaurant yet), then deleted.
QCoro::Task<void> migratePlainPrivateKeys() {
    const QString base = QString::fromLatin1(ImageKitSettings::kPrivateKeyKey);
    // The names are copied into a list first, because the loop removes entries from the settings.
    const QStringList keys = prefs().keys();
    for (const QString& key : keys) {
        if (key != base && !key.startsWith(base + QLatin1Char('_'))) {
            continue;
        }
        const QString value = prefs().getString(key).trimmed();
        // The unscoped key is taken to belong to the restaurant in scope; otherwise the id is what
        // follows the underscore, so "imagekit_private_key_r1" gives "r1".
        const QString restaurant = key == base ? scope() : key.mid(base.size() + 1);
        // Through the server the plain key is removed without being copied, as this device then
        // keeps no private key.
        if (!value.isEmpty() && !ImageKitSettings::usesServer()) {
            secrets::SecretStore& store = secrets::SecretStore::instance();
            const std::optional<QString> kept = co_await store.read(secretName(restaurant));
            // A secret already held is not replaced by the plain text, which may be older.
            if (!kept || kept->isEmpty()) {
                co_await store.write(secretName(restaurant), value);
            }
        }
        // The removal comes after the awaited write: if the secrets store throws, the plain key is
        // still there for the next attempt.
        if (!prefs().remove(key)) {
            throw AppError(
                QStringLiteral("The ImageKit settings could not be kept on this device."));
        }
        debugLog(kTag, QStringLiteral("Moved a private key out of the local settings."));
    }
}

QCoro::Task<ImageKitConfig> loadLocal(QString restaurant) {
    ImageKitConfig config{readPref(ImageKitSettings::kPublicKeyKey, restaurant),
                          {},
                          readPref(ImageKitSettings::kUrlEndpointKey, restaurant)};
    // Through the server the private key stays empty, and isUsable does not ask for it there.
    if (!ImageKitSettings::usesServer()) {
        const std::optional<QString> key =
            co_await secrets::SecretStore::instance().read(secretName(restaurant));
        config.privateKey = key.value_or(QString()).trimmed();
    }
    co_return config;
}

QCoro::Task<void> saveLocal(QString restaurant, ImageKitConfig config) {
    writePref(ImageKitSettings::kPublicKeyKey, restaurant, config.publicKey);
    writePref(ImageKitSettings::kUrlEndpointKey, restaurant, config.urlEndpoint);
    // An empty private key is not written, so it cannot wipe out a secret held earlier.
    if (!ImageKitSettings::usesServer() && !config.privateKey.isEmpty()) {
        co_await secrets::SecretStore::instance().write(secretName(restaurant), config.privateKey);
    }
}

struct DatabaseRead {
    ImageKitConfig config;
    // Starts as true and turns false as soon as either document fails for a reason other than
    // denied access or absence.
    bool reachable = true;
};

// A failed read of one place: permission-denied and not-found mean "nothing there"; any other
// failure means the database cannot be asked now.
bool unreachable(const StoreError& error) {
    return error.code() != docstore::StoreErrorCode::permissionDenied &&
           error.code() != docstore::StoreErrorCode::notFound;
}

// Each document is read in its own try block, so a failure of one still leaves the other's values
// usable.
QCoro::Task<DatabaseRead> loadFromDatabase(QString restaurant) {
    DatabaseRead read;
    DocumentSnapshot settingsDoc;
    DocumentSnapshot restaurantDoc;
    const bool viaServer = ImageKitSettings::usesServer();
    try {
        // Through the server the settings document is open to admins only, so the restaurant
        // document alone supplies the values.
        if (!viaServer) {
            const DocumentReference ref =
                FirestorePaths::scopedDoc(QStringLiteral("settings"), QStringLiteral("imagekit"));
            settingsDoc = co_await ref.get();
        }
    } catch (const StoreError& error) {
        // Denied access leaves reachable true; load then passes over the device's copy and goes on
        // to the defaults.
        read.reachable = read.reachable && !unreachable(error);
    }
    try {
        if (!restaurant.isEmpty()) {
            const DocumentReference ref = FirestorePaths::restaurant(restaurant);
            restaurantDoc = co_await ref.get();
        }
    } catch (const StoreError& error) {
        read.reachable = read.reachable && !unreachable(error);
    }
    // The choice is made for each field by itself: the settings document comes first, and the
    // restaurant document fills what it leaves empty.
    const auto pick = [](const QString& first, const QString& second) {
        return first.isEmpty() ? second : first;
    };
    read.config.publicKey =
        pick(textOf(settingsDoc, "publicKey"), textOf(restaurantDoc, "imagekitPublicKey"));
    read.config.urlEndpoint =
        pick(textOf(settingsDoc, "urlEndpoint"), textOf(restaurantDoc, "imagekitUrlEndpoint"));
    if (!viaServer) {
        // A key an older version kept in the restaurant document still works until the next
        // save moves it.
        read.config.privateKey =
            pick(textOf(settingsDoc, "privateKey"), textOf(restaurantDoc, "imagekitPrivateKey"));
    }
    co_return read;
}

} // namespace

bool ImageKitSettings::usesServer() {
    // The instance is asked for only after hasInstance, so without a store the answer is simply
    // false.
    return docstore::Firestore::hasInstance() &&
           std::dynamic_pointer_cast<remote::RemoteStore>(docstore::Firestore::instance().store());
}

bool ImageKitSettings::isUsable(const ImageKitConfig& config) {
    return usesServer() ? config.publicKeyValid() && config.urlEndpointValid() : config.isValid();
}

ImageKitConfig ImageKitSettings::defaultConfig() {
    return ImageKitConfig::operatorDefaults();
}

QString ImageKitSettings::defaultAccountId() {
    return ImageKitConfig::operatorDefault("VELMORA_IMAGEKIT_ID", "imagekitId");
}

void ImageKitSettings::clearCache() {
    cache().reset();
}

QCoro::Task<ImageKitConfig> ImageKitSettings::load() {
    const QString restaurant = scope();
    // Usability is tested again because it depends on the store in use: a configuration cached
    // without a private key is enough through the server but not on the embedded store.
    if (cache() && cache()->scope == restaurant && isUsable(cache()->config)) {
        ImageKitConfig cached = cache()->config;
        co_return cached;
    }
    // Must come before loadLocal, which looks for the private key in the secrets store alone and
    // would miss one still in the plain settings.
    co_await migratePlainPrivateKeys();

    const DatabaseRead stored = co_await loadFromDatabase(restaurant);
    if (isUsable(stored.config)) {
        // The cache is set before the local copy is written, so if that write throws, this call
        // fails but the next load is answered from the cache.
        cache() = Cached{restaurant, stored.config};
        co_await saveLocal(restaurant, stored.config);
        co_return stored.config;
    }
    // A database that answered but holds nothing usable does not lead here, so an old local copy
    // cannot bring back a configuration removed there.
    if (!stored.reachable) {
        const ImageKitConfig local = co_await loadLocal(restaurant);
        if (isUsable(local)) {
            cache() = Cached{restaurant, local};
            co_return local;
        }
    }
    const ImageKitConfig defaults = defaultConfig();
    if (isUsable(defaults)) {
        cache() = Cached{restaurant, defaults};
        // The defaults are copied to this device only; it takes resetToDefaults to put them in the
        // database.
        co_await saveLocal(restaurant, defaults);
        co_return defaults;
    }
    // The empty result is not cached, so the next load looks everywhere again and finds a
    // configuration added meanwhile.
    co_return ImageKitConfig{};
}

QCoro::Task<bool> ImageKitSettings::isConfigured() {
    const ImageKitConfig config = co_await load();
    co_return isUsable(config);
}

QCoro::Task<void> ImageKitSettings::save(ImageKitConfig config) {
    const ImageKitConfig clean = config.normalized();
    const bool keepServerKey = usesServer() && clean.privateKey.isEmpty();
    // An empty private key passes only through the server and with a valid public key and
    // endpoint; on the embedded store all three values are needed.
    if (!(clean.isValid() || (keepServerKey && isUsable(clean)))) {
        throw StoreError(docstore::StoreErrorCode::invalidArgument, kIncompleteMessage);
    }
    const QString restaurant = scope();
    Map settingsFields{{QStringLiteral("publicKey"), clean.publicKey},
                       {QStringLiteral("urlEndpoint"), clean.urlEndpoint},
                       {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
    // The merge leaves unnamed fields alone, so omitting the key keeps the stored one, whereas an
    // empty text would overwrite it.
    if (!keepServerKey) {
        settingsFields.insert(QStringLiteral("privateKey"), clean.privateKey);
    }
    // Both documents go into one batch, so they change together or not at all.
    docstore::WriteBatch batch = docstore::Firestore::instance().batch();
    batch.set(FirestorePaths::scopedDoc(QStringLiteral("settings"), QStringLiteral("imagekit")),
              settingsFields, docstore::SetOptions::merge());
    // Through velmora-server the restaurant document is what every device reads (the settings
    // document is its admins' only): the single-restaurant layout's is restaurants/default.
    if (hasRestaurant() || usesServer()) {
        // Deleting imagekitPrivateKey clears a key left in this document, and the merge keeps its
        // other fields, such as the restaurant's name.
        const Map restaurantFields{
            {QStringLiteral("imagekitPublicKey"), clean.publicKey},
            {QStringLiteral("imagekitUrlEndpoint"), clean.urlEndpoint},
            {QStringLiteral("imagekitPrivateKey"), FieldValue::deleteField()},
            {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}};
        batch.set(FirestorePaths::restaurant(restaurant), restaurantFields,
                  docstore::SetOptions::merge());
    }
    // A failed commit throws here, before the cache, the local settings or the secrets have been
    // touched.
    co_await batch.commit();
    // On the embedded store this may first put an old plain key among the secrets; saveLocal below
    // then replaces it with the key just saved.
    co_await migratePlainPrivateKeys();
    ImageKitConfig kept = clean;
    cache() = Cached{restaurant, kept};
    co_await saveLocal(restaurant, kept);
}

QCoro::Task<ImageKitConfig> ImageKitSettings::resetToDefaults() {
    // The cache goes first, so even when no defaults exist the next load reads the stored
    // configuration afresh.
    clearCache();
    const ImageKitConfig defaults = defaultConfig();
    // All three values are required here, even through the server, where save alone would accept
    // an empty private key.
    if (!defaults.isValid()) {
        throw StoreError(docstore::StoreErrorCode::invalidArgument, kIncompleteMessage);
    }
    co_await save(defaults);
    co_return defaults;
}

} // namespace velmora
