#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

class AppUpdateService {
public:
    // A description of an available update, or nothing. This system has no update channel, so
    // it always gives nothing.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> checkForUpdate();
};

} // namespace velmora
