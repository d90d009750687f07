/*
 * Checks the scaling of the main window at several DPI values and the rounding of negative
 * coordinates.
 */
#include "windows_host/runner/window_geometry.h"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

TEST(WindowGeometryTest, MainWindowScaledToMonitorDpiWithTruncation) {
    struct Case {
        unsigned dpi;
        WindowRect expected;
    };
    const Case cases[] = {
        {96, {10, 10, 1366, 768}},   {120, {12, 12, 1707, 960}}, // 12.5 and 1707.5 are truncated
        {144, {15, 15, 2049, 1152}}, {192, {20, 20, 2732, 1536}},
        {72, {7, 7, 1024, 576}}, // 7.5 and 1024.5 are truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleWindowRect(kMainWindowOrigin, kMainWindowSize, c.dpi), c.expected)
            << c.dpi << " dpi";
    }
}

// The factor is 1.25: -10 gives -12.5 and then -12, where rounding down would give -13; -3 gives
// -3.75 and then -3.
TEST(WindowGeometryTest, NegativeCoordinatesTruncateTowardZero) {
    EXPECT_EQ(scaleWindowRect({-10, -3}, {1, 1}, 120), (WindowRect{-12, -3, 1, 1}));
}

} // namespace
} // namespace velmora::host
