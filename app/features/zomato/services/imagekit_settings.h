#pragma once

#include "platform/media/imagekit_config.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

using media::ImageKitConfig;

// The media service's configuration of the restaurant in scope, and where it is kept.
//
// The database is authoritative: the restaurant's `settings/imagekit` document holds the three
// values (the private key only there; only the restaurant's admins may read it), and the
// restaurant document the public key and the URL endpoint. This device keeps a copy as a cache,
// used only when the database cannot be read, and never written back over the database: the
// public key and endpoint in the local settings (per restaurant, and unscoped for the home
// restaurant), the private key in the user's keyring (or the encrypted secrets file). A private
// key once kept in plain text in the local settings is moved there and deleted.
//
// Through velmora-server the device never reads or keeps the private key: the server holds it
// and makes the uploads and deletions for the device, so the configuration counts as usable here
// once the public key and the endpoint are valid.
//
// No configuration is built in: the default configuration is what the operator provides
// (VELMORA_IMAGEKIT_PUBLIC_KEY, VELMORA_IMAGEKIT_PRIVATE_KEY, VELMORA_IMAGEKIT_URL_ENDPOINT and
// VELMORA_IMAGEKIT_ID, or a JSON file named by VELMORA_IMAGEKIT_DEFAULTS with publicKey,
// privateKey, urlEndpoint and imagekitId), empty unless given.
//
// Threading: GUI thread only.
class ImageKitSettings {
public:
    static inline const QString kIncompleteMessage = QStringLiteral(
        "ImageKit config is incomplete. Copy the full public key, private key, and URL endpoint "
        "from the ImageKit dashboard using the Copy buttons.");

    // The configuration in force (empty when none is usable); cached for the restaurant in
    // scope. A local copy failing to be kept, or the secrets store failing, propagates.
    [[nodiscard]] static QCoro::Task<ImageKitConfig> load();
    [[nodiscard]] static QCoro::Task<bool> isConfigured();
    // Normalises and checks (an incomplete configuration fails with kIncompleteMessage and
    // writes nothing), writes the database (a failure propagates: nothing was saved), then the
    // cache and this device's copy. Through the server an empty private key keeps the one the
    // server holds.
    [[nodiscard]] static QCoro::Task<void> save(ImageKitConfig config);
    // Saves the default configuration and returns it; without one, the incomplete error.
    [[nodiscard]] static QCoro::Task<ImageKitConfig> resetToDefaults();
    static void clearCache();

    static ImageKitConfig defaultConfig();
    static QString defaultAccountId();
    static bool hasDefaultConfig() { return defaultConfig().normalized().isValid(); }

    // The device works through velmora-server, which holds the private key.
    static bool usesServer();
    // Valid here: all three values on the embedded store; public key and endpoint through the
    // server.
    static bool isUsable(const ImageKitConfig& config);

    // Local keys (per restaurant: the key, "_" and the restaurant id).
    static constexpr auto kPublicKeyKey = "imagekit_public_key";
    static constexpr auto kPrivateKeyKey = "imagekit_private_key";
    static constexpr auto kUrlEndpointKey = "imagekit_url_endpoint";
};

} // namespace velmora
