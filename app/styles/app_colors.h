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
    static inline const QColor ink = navy;                       // body titles on white
    static inline const QColor panelEnd{0x0D, 0x21, 0x37};       // end of the navy gradient
    static inline const QColor bodyText{0x33, 0x33, 0x33};       // running text
    static inline const QColor muted{0x75, 0x75, 0x75};          // secondary text, hints' icons
    static inline const QColor hint{0x9E, 0x9E, 0x9E};           // hints, inactive icons
    static inline const QColor border{0xD0, 0xD4, 0xDC};         // field outlines
    static inline const QColor divider{0xE0, 0xE0, 0xE0};        // dividers, quiet outlines
    static inline const QColor chip{0xEE, 0xF1, 0xF6};           // chips on white cards
    static inline const QColor deepOrange{0xF4, 0x51, 0x1E};     // removed menu items
    static inline const QColor accentDisabled{0xF3, 0xB4, 0x8F}; // accent buttons while disabled
};

} // namespace velmora
