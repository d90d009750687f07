#pragma once

#include "platform/ui/navigator.h"

#include <QString>

namespace velmora {

// What a settings row opens for a screen that no feature has registered under its key: a page
// with the row's title saying that the screen is not built yet.
class ScreenNotBuiltPage {
public:
    static constexpr auto kRouteName = "settings_screen_not_built";
    static constexpr auto kText = "This screen is not built yet.";

    static ui::RouteSpec route(const QString& title);
};

// Opens the screen registered under the key (ShellPages::settingsScreen), else the page above.
void openSettingsScreen(const QString& key, const QString& title);

} // namespace velmora
