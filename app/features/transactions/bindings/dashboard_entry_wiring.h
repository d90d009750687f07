#pragma once

namespace velmora {

// Fills in the tables dashboard's entry points with the ordering screen and the
// billing flow: the dashboard opens them without linking to either.
void installDashboardEntryPoints();

} // namespace velmora
