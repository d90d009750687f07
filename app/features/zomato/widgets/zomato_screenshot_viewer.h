#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// A delivery-platform order's screenshot in full, as a dialog at most 720 px wide and 90 % of
// the window's height: the title ("Zomato Order Screenshot" by default) with a close button,
// and the image fitted in an area that zooms from 0.5 to 4 times (wheel, or the buttons) and
// pans by dragging. Bytes are shown as they are (never loaded from the network); otherwise the
// image at the address, with a progress indicator, "Could not load screenshot." when it fails,
// and "No screenshot available." without an address.
class ZomatoScreenshotViewer {
public:
    struct Options {
        std::optional<QByteArray> imageBytes;
        std::optional<QString> imageUrl;
        std::optional<QString> title;
    };
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;

    // Completes when the viewer is closed.
    [[nodiscard]] static QCoro::Task<void> show(Options options);
    // The viewer's content, for the dialog and the screenshot tool.
    static QWidget* build(const Options& options);
};

} // namespace velmora
