#pragma once

#include "app/core/services/shell_pages.h"

class QWidget;

namespace velmora {

// A page with the tab's title bar and a short note, for a tab whose feature has not registered
// its own page. The settings placeholder also offers the device's tab mode and "Sign Out".
QWidget* makePlaceholderPage(ShellTab tab);

} // namespace velmora
