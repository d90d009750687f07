#pragma once

#include <QCoro/QCoroTask>

namespace velmora {

// Reads and writes the restaurant's `staffEditDeleteLimitMinutes`: the minutes during which
// staff may still change or remove the latest lines of an order (0: never). Static.
//
// Threading: GUI thread only.
class StaffPermissionSettingsService {
public:
    // The session restaurant's limit when it holds one; else 0 without a restaurant id or
    // document, else the stored number cut to a whole number (missing 0). Read errors and a
    // limit stored as anything but a number reach the caller.
    [[nodiscard]] static QCoro::Task<int> loadEditDeleteLimitMinutes();
    // Merge-writes max(minutes, 0) and updatedAt, then brings the session's restaurant up to
    // date. Throws AppError "No restaurant linked to save permission settings." without a
    // restaurant id.
    [[nodiscard]] static QCoro::Task<void> saveEditDeleteLimitMinutes(int minutes);
};

} // namespace velmora
