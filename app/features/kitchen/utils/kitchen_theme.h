#pragma once

#include <QColor>
#include <QString>

namespace velmora {

// The kitchen cards' colours that carry meaning.
class KitchenTheme {
public:
    static inline const QColor zomatoHeader{0xE8, 0x4C, 0x3D};
    static inline const QColor delayedHeader{0xF4, 0xC4, 0x30};
    static inline const QColor tableHeader{0x34, 0x98, 0xDB};
    static inline const QColor takeAwayHeader{0x4C, 0xAF, 0x50};
    static inline const QColor darkTitle{0x21, 0x21, 0x21};
    static inline const QColor priority{0xD3, 0x2F, 0x2F};
    static inline const QColor paidTag{0x4C, 0xAF, 0x50};
    static inline const QColor timeBar{0xF0, 0xF4, 0xF8};
    static inline const QColor timeBarClock{0x94, 0xA3, 0xB8};
    static inline const QColor timeBarText{0x47, 0x55, 0x69};
    static inline const QColor delayedTimeBar{0xFF, 0xF9, 0xE6};
    static inline const QColor delayedText{0xB8, 0x86, 0x0B};
    static inline const QColor highlightedLine{0xD7, 0xCC, 0xC8};
    static inline const QColor delayedLine{0xFF, 0xF9, 0xE6};
    static inline const QColor delayedLineBlink{0xFF, 0xF3, 0xC4};
    static inline const QColor roundDivider{0x3D, 0x4F, 0x61};

    // Delivery platform red, else delayed yellow, else a dining table ("Table" in the name)
    // blue, else take-away green.
    static QColor headerForOrderTable(const QString& name, bool isZomato, bool isDelayed = false);
    // Yellow, green or blue by a stable hash of the key.
    static QColor headerForOrderKey(const QString& key);
    static bool isYellowHeader(const QColor& color);
    // Dark on the yellow header, white on the others.
    static QColor headerTitleColor(const QColor& header);
};

} // namespace velmora
