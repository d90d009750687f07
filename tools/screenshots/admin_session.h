#pragma once

#include "tools/screenshots/screenshot_registry.h"

#include <QString>

#include <memory>

namespace velmora::auth {
class LocalAuth;
}

namespace velmora::screenshots {

// An embedded store in the screen's data folder as the process database, and a session of
// admin "Asha Menon" of restaurant "r1" with the given restaurant selected.
void openAdminSession(ScreenshotContext& ctx, const QString& selectedRestaurantId);

// The embedded store and real accounts on one file in the screen's data folder, as the
// process's database and authentication service until the picture is taken.
std::shared_ptr<auth::LocalAuth> openStoreWithAccounts(ScreenshotContext& ctx);

} // namespace velmora::screenshots
