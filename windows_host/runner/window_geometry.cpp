/*
 * Turns logical pixels into physical ones by dpi / 96, computed in double so that 120 DPI gives
 * 1.25 and not the 1 of integer division.
 */
#include "windows_host/runner/window_geometry.h"

namespace velmora::host {

double scaleFactorForDpi(unsigned dpi) {
    return static_cast<double>(dpi) / kBaseDpi;
}

WindowRect scaleWindowRect(WindowPoint origin, WindowSize size, unsigned dpi) {
    const double scale = scaleFactorForDpi(dpi);
    // Conversion to int truncates toward zero.
    return WindowRect{static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
                      static_cast<int>(size.width * scale), static_cast<int>(size.height * scale)};
}

} // namespace velmora::host
