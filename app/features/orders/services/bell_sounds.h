#pragma once

#include <QString>

namespace velmora {

// The bell sounds under the asset folder. They are made with sox (mono, 16 bit, 22050 Hz):
//
//   serve_bell.wav    two rising notes, C6 then E6:
//     sox -n -r 22050 -c 1 -b 16 serve_bell.wav synth 0.18 sine 1046.5 fade q 0.005 0.18 0.04 :
//         synth 0.8 sine 1318.5 fade q 0.005 0.8 0.75 norm -3
//   phone_bell.wav    two short trilled rings (new order; also the serve bell's stand-in):
//     sox -n -r 22050 -c 1 -b 16 phone_bell.wav synth 0.45 sine 1000 sine 1250 remix 1,2
//         tremolo 20 90 fade q 0.01 0.45 0.05 pad 0 0.2 repeat 1 norm -3
//   complete_bell.wav three rising notes, C6 E6 G6 (order completion notice):
//     sox -n -r 22050 -c 1 -b 16 complete_bell.wav synth 0.16 sine 1046.5 fade q 0.005 0.16 0.03 :
//         synth 0.16 sine 1318.5 fade q 0.005 0.16 0.03 : synth 0.9 sine 1568 fade q 0.005 0.9 0.85
//         norm -3
//   update_bell.wav   G6 twice (kitchen: an order changed):
//     sox -n -r 22050 -c 1 -b 16 update_bell.wav synth 0.22 sine 1568 fade q 0.005 0.22 0.15 :
//         synth 0.5 sine 1568 fade q 0.005 0.5 0.45 norm -3
//   delete_bell.wav   G5 falling to C5 (kitchen: an order was removed):
//     sox -n -r 22050 -c 1 -b 16 delete_bell.wav synth 0.2 sine 784 fade q 0.005 0.2 0.05 :
//         synth 0.7 sine 523.25 fade q 0.005 0.7 0.65 norm -3
//
// Names are relative to the asset folder, as audio::BellPlayer takes them.
namespace BellSounds {
inline const QString kServeBell = QStringLiteral("sounds/serve_bell.wav");
inline const QString kPhoneBell = QStringLiteral("sounds/phone_bell.wav");
inline const QString kCompleteBell = QStringLiteral("sounds/complete_bell.wav");
inline const QString kUpdateBell = QStringLiteral("sounds/update_bell.wav");
inline const QString kDeleteBell = QStringLiteral("sounds/delete_bell.wav");
} // namespace BellSounds

} // namespace velmora
