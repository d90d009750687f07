#pragma once

#include "app/core/services/shell_pages.h"

class QWidget;

namespace velmora {

// A page with the tab's title bar and a short note, for a tab whose feature has not registered
// its own page.
QWidget* makePlaceholderPage(ShellTab tab);

} // namespace velmora
