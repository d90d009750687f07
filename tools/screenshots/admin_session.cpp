#include "tools/screenshots/admin_session.h"

#include "app/core/models/user_profile.h"
#include "app/core/services/restaurant_session.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/ui/service_registry.h"

#include <QDir>

namespace velmora::screenshots {

void openAdminSession(ScreenshotContext& ctx, const QString& selectedRestaurantId) {
    auto store = docstore::LocalStore::open(QDir(ctx.dataDir()).filePath("store.sqlite"));
    docstore::Firestore::setInstance(store);
    ctx.onFinished([store] { docstore::Firestore::setInstance(nullptr); });

    ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
    auto& session = ui::Registry::find<RestaurantSession>();
    UserProfile profile;
    profile.uid = "admin1";
    profile.name = "Asha Menon";
    profile.email = "asha@spiceroute.example";
    profile.role = "Admin";
    profile.restaurantId = "r1";
    session.profile.set(profile);
    session.selectedRestaurantId = selectedRestaurantId;
}

} // namespace velmora::screenshots
