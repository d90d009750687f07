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
    static inline const QColor info{0x19, 0x76, 0xD2};           // counts and neutral figures
    static inline const QColor success{0x1B, 0x5E, 0x20};        // completed work, its buttons
    static inline const QColor successFill{0xE8, 0xF5, 0xE9};    // behind a success text
    static inline const QColor warningFill{0xFF, 0xF3, 0xE0};    // behind a warning
    static inline const QColor warningEdge{0xFF, 0xCC, 0x80};    // a warning's outline
    static inline const QColor warningText{0x5D, 0x40, 0x37};    // a warning's text
};

} // namespace velmora
