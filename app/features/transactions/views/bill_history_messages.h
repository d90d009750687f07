#pragma once

#include <QString>

namespace velmora {

// The message bars of the bill history: green for work done, red for a failure or a refusal.
void showBillSuccess(const QString& message, int durationMs = 3000);
void showBillFailure(const QString& message, int durationMs = 4000);

} // namespace velmora
