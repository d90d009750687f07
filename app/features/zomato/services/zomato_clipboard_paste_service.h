#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// The clipboard's image as encoded bytes (PNG), for a pasted delivery-platform screenshot.
class ZomatoClipboardPasteService {
public:
    // None when the clipboard holds no image (a failure counts as none, with a debug line).
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> readImageBytes();
};

} // namespace velmora
