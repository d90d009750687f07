#pragma once

#include <QColor>

namespace velmora {

// The recurring colours of the screens.
struct AppColors {
    static inline const QColor navy{0x1A, 0x3A, 0x5C};       // app bars, headers, titles
    static inline const QColor accent{0xF5, 0x7C, 0x35};     // primary buttons, selection, busy
    static inline const QColor background{0xF5, 0xF6, 0xFA}; // page background
    static inline const QColor error{0xD3, 0x2F, 0x2F};      // warnings and errors
    static inline const QColor white{0xFF, 0xFF, 0xFF};
};

} // namespace velmora
