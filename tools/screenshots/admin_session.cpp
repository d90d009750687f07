/*
 * Prepares the process-wide state that screens need before they are built, in one of two forms: a
 * store with a ready admin session, or a store with an authentication service on the same file.
 * Both install global instances and register a cleanup with the context that removes them again,
 * so they must run before any page is pushed.
 */
#include "tools/screenshots/admin_session.h"

#include "app/core/models/user_profile.h"
#include "app/core/services/restaurant_session.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QDir>

namespace velmora::screenshots {

void openAdminSession(ScreenshotContext& ctx, const QString& selectedRestaurantId) {
    auto store = docstore::LocalStore::open(QDir(ctx.dataDir()).filePath("store.sqlite"));
    docstore::Firestore::setInstance(store);
    // The callback holds its own copy of the store handle until it is released.
    ctx.onFinished([store] { docstore::Firestore::setInstance(nullptr); });

    ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
    auto& session = ui::Registry::find<RestaurantSession>();
    UserProfile profile;
    profile.uid = "admin1";
    profile.name = "Asha Menon";
    profile.email = "asha@spiceroute.example";
    profile.role = "Admin";
    // The profile's restaurant stays "r1" even when the caller selects another one, such as a
    // deliberately malformed id.
    profile.restaurantId = "r1";
    session.profile.set(profile);
    session.selectedRestaurantId = selectedRestaurantId;
}

std::shared_ptr<auth::LocalAuth> openStoreWithAccounts(ScreenshotContext& ctx) {
    const QString path = QDir(ctx.dataDir()).filePath("velmora.db");
    auto store = docstore::LocalStore::open(path);
    docstore::Firestore::setInstance(store);
    auth::LocalAuthOptions options;
    options.databasePath = path;
    options.sessionStore = std::make_shared<auth::MemorySessionStore>();
    auto accounts = std::make_shared<auth::LocalAuth>(options);
    auth::Auth::setInstance(accounts);
    ctx.onFinished([] {
        // Pages are cleared first, while the services they may use are still installed; then the
        // services go in reverse order of their installation.
        ui::Navigator::root().clear();
        auth::Auth::setInstance(nullptr);
        docstore::Firestore::setInstance(nullptr);
    });
    return accounts;
}

} // namespace velmora::screenshots
