/*
 * Checks the conversions between UTF-16 and UTF-8 on null, empty, accented, malformed and
 * zero-holding text.
 */
#include "windows_host/win32/src/command_line.h"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

TEST(CommandLineTest, Utf8FromUtf16) {
    EXPECT_EQ(Utf8FromUtf16(nullptr), "");
    EXPECT_EQ(Utf8FromUtf16(L""), "");
    EXPECT_EQ(Utf8FromUtf16(L"Table 1"), "Table 1");
    EXPECT_EQ(Utf8FromUtf16(L"\u20ac \u00fc"), "\xE2\x82\xAC \xC3\xBC");
    // A lone surrogate empties the whole result instead of giving "ab".
    const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    EXPECT_EQ(Utf8FromUtf16(unpaired), "");
}

TEST(CommandLineTest, Utf16FromUtf8EndsAtTheFirstZeroByte) {
    EXPECT_EQ(Utf16FromUtf8("a.pdf"), L"a.pdf");
    // The length of 10 is needed to get the zero byte and ".exe" into the string.
    EXPECT_EQ(Utf16FromUtf8(std::string("a.pdf\0.exe", 10)), L"a.pdf");
    EXPECT_EQ(Utf16FromUtf8(""), L"");
    EXPECT_EQ(Utf16FromUtf8("\xC3\xA9"), L"\u00e9");
}

} // namespace
} // namespace velmora::host
