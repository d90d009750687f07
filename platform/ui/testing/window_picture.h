#pragma once

#include <QImage>
#include <QPoint>

#include <functional>

class QWidget;

namespace velmora::ui::testing {

// The window as a display shows it: read back from the window system where it keeps the
// window's pixels (an X server), else the widgets' own rendering.
QImage windowPicture(QWidget& window);

// Waits until the lightness (0–255) of the shown window at a point passes the test, for the
// window system's copy follows a paint only once the server has it. Stores the last reading.
bool waitForShownLightness(QWidget& window, QPoint at, const std::function<bool(int)>& test,
                           int* last = nullptr);

} // namespace velmora::ui::testing
