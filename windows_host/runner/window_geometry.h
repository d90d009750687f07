#pragma once

namespace velmora::host {

// Logical pixels are pixels at 96 dots per inch (100 % scaling).
inline constexpr unsigned kBaseDpi = 96;

struct WindowPoint {
    int x = 0;
    int y = 0;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The main window's placement in logical pixels.
inline constexpr WindowPoint kMainWindowOrigin{10, 10};
inline constexpr WindowSize kMainWindowSize{1366, 768};
inline constexpr const char* kMainWindowTitle = "Velmora";

// dpi / 96, in double precision.
double scaleFactorForDpi(unsigned dpi);

// The origin and size in physical pixels of a monitor with the given DPI: each coordinate
// multiplied by the scale factor and truncated toward zero (at 120 DPI (10, 10) 1366 x 768
// becomes (12, 12) 1707 x 960).
WindowRect scaleWindowRect(WindowPoint origin, WindowSize size, unsigned dpi);

} // namespace velmora::host
