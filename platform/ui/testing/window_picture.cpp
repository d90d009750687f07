/*
 * Captures a window's pixels and polls them until one point has the wanted lightness, taking a
 * fresh picture on each try.
 */
#include "platform/ui/testing/window_picture.h"

#include "platform/testing/test_support.h"

#include <QColor>
#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace velmora::ui::testing {

QImage windowPicture(QWidget& window) {
    // Handles queued paint events first, so the picture includes updates already requested.
    QCoreApplication::processEvents();
    QPixmap shown;
    if (QScreen* screen = window.screen()) {
        shown = screen->grabWindow(window.winId(), 0, 0, window.width(), window.height());
    }
    // A null pixmap means no screen or a failed grab; the widget then renders itself.
    return (shown.isNull() ? window.grab() : shown).toImage();
}

bool waitForShownLightness(QWidget& window, QPoint at, const std::function<bool(int)>& test,
                           int* last) {
    return velmora::testing::waitUntil([&] {
        const int lightness = QColor(windowPicture(window).pixel(at)).lightness();
        if (last) {
            *last = lightness;
        }
        return test(lightness);
    });
}

} // namespace velmora::ui::testing
