#pragma once

#include "tools/screenshots/screenshot_registry.h"

#include <QString>

namespace velmora::screenshots {

// An embedded store in the screen's data folder as the process database, and a session of
// admin "Asha Menon" of restaurant "r1" with the given restaurant selected.
void openAdminSession(ScreenshotContext& ctx, const QString& selectedRestaurantId);

} // namespace velmora::screenshots
