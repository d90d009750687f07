#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Registers the bundled fonts of <assetsDir>/fonts with the application's font database under
// the family names the screens use: "Mulish Regular", "Mulish Medium", "Mulish SemiBold",
// "Mulish Bold" (each one face, so naming the family alone gives its weight) and "Noto Sans"
// (receipts), and makes "Mulish Regular" at 14 px the application's default font. Runs once per
// process; later calls return the families registered the first time.
// A file that cannot be read or registered is skipped with a debug line.
QStringList registerBundledFonts(const QString& assetsDir);

// The assets folder at run time: "assets" beside the loaded application module (data/assets),
// or the source tree's assets when that one does not exist (tests, tools).
QString bundledAssetsDir();

} // namespace velmora
