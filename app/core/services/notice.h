#pragma once

#include <QString>

#include <functional>

namespace velmora {

// A message for the user from a back-office screen's controller: a floating bar with an
// optional bold title, green for success and red for a failure.
struct Notice {
    QString title;
    QString message;
    bool success = false;
    int durationMs = 4000;
};
using NoticeSink = std::function<void(const Notice&)>;

} // namespace velmora
