#pragma once

#include <QString>

namespace velmora {

// A file in the user's data folder of Velmora (organisation and application "Velmora", e.g.
// ~/.local/share/Velmora/Velmora/<fileName>), whatever names the running program has set for
// itself. The program and the operator's tools find the same store this way.
QString applicationDataFile(const QString& fileName);

} // namespace velmora
