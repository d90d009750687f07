#pragma once

#include <QString>

namespace velmora {

// The one function every diagnostic line goes through (Qt's message handler, debug level).
// By convention a line starts with a short tag in brackets: "[MenuCacheService] Loaded 12 items."
void debugLog(const QString& line);

// debugLog("[" + tag + "] " + message).
void debugLog(const QString& tag, const QString& message);

} // namespace velmora
