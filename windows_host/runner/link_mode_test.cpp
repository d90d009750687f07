/*
 * Runs the link functions on literal command lines, some helpers by themselves and the path from
 * argument to file name as a whole. Tables pair an input with its expected result, and the loops
 * print the input on a mismatch so that the failing row can be found. An expected nullopt means
 * that no file name came out, an empty text that the query gave no value.
 */
#include "windows_host/runner/link_mode.h"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

TEST(LinkModeTest, ProtocolLinkInAnyLetterCaseAndPosition) {
    EXPECT_FALSE(HasProtocolLink({}));
    // Near misses: one slash too few, and the prefix in the middle of an argument instead of at
    // its start.
    EXPECT_FALSE(HasProtocolLink({"--flag", "velmora:/x", "http://velmora://"}));
    EXPECT_TRUE(HasProtocolLink({"velmora://reveal-pdf?name=a.pdf"}));
    EXPECT_TRUE(HasProtocolLink({"VELMORA://anything"}));
    EXPECT_TRUE(HasProtocolLink({"one", "two", "VelMora://"}));
}

// A reset link opens the window; only the first link of the scheme decides.
TEST(LinkModeTest, PasswordResetLinkOpensTheApplication) {
    EXPECT_TRUE(HasPasswordResetLink({"--x", "velmora://reset-password?token=abc"}));
    // The slash before the "?" adds an empty last segment, which changes nothing as
    // "reset-password" has matched already.
    EXPECT_TRUE(HasPasswordResetLink({"VELMORA://Reset-Password/?token=abc"}));
    EXPECT_FALSE(HasPasswordResetLink({}));
    EXPECT_FALSE(HasPasswordResetLink({"velmora://reveal-pdf?name=reset-password"}));
    EXPECT_FALSE(HasPasswordResetLink(
        {"velmora://reveal-pdf?name=a.pdf", "velmora://reset-password?token=abc"}));
}

TEST(LinkModeTest, QueryParameter) {
    struct Case {
        const char* link;
        const char* expected;
    };
    // In "a=1?name=b" the second "?" splits nothing, so the one segment begins with "a=". "&&"
    // gives an empty segment that is passed over, and a fragment stays part of the value.
    const Case cases[] = {
        {"velmora://reveal-pdf?x=1&name=a.pdf&name=b.pdf", "a.pdf"},
        {"velmora://reveal-pdf?Name=a.pdf", ""},
        {"velmora://reveal-pdf?name=", ""},
        {"velmora://reveal-pdf", ""},
        {"", ""},
        {"velmora://reveal-pdf?name=a.pdf#frag", "a.pdf#frag"},
        {"velmora://reveal-pdf?a=1?name=b", ""},
        {"velmora://x?q=1&&name=c.pdf", "c.pdf"},
        {"velmora://x?names=c.pdf", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetQueryParameter(c.link, "name"), c.expected) << c.link;
    }
}

TEST(LinkModeTest, PercentDecode) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // "a%4" and "100%" lack two characters after the sign and "%4g" is read only up to the "4", so
    // they stay as written. "% 4" counts because strtol skips the leading blank and still uses up
    // both characters, giving byte 4.
    const Case cases[] = {
        {"Table%201.pdf", "Table 1.pdf"},
        {"Table+1.pdf", "Table 1.pdf"},
        {"%41", "A"},
        {"a%4", "a%4"},
        {"%zz", "%zz"},
        {"%", "%"},
        {"%4g", "%4g"},
        {"%C3%A9", "\xC3\xA9"},
        {"%2B", "+"},
        {"%25", "%"},
        {"100%", "100%"},
        {"% 4", std::string("\x04", 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentDecode(c.text), c.expected) << c.text;
    }
}

TEST(LinkModeTest, RevealPdfFileNameOfFirstRevealLink) {
    EXPECT_EQ(revealPdfFileName({"velmora://reveal-pdf?name=Table%201.pdf"}), "Table 1.pdf");
    EXPECT_EQ(revealPdfFileName({"VELMORA://REVEAL-PDF?name=a.pdf"}), "a.pdf");
    // The action is matched in the lowered link, but the key is looked up in the original, where
    // "NAME=" differs from "name=".
    EXPECT_EQ(revealPdfFileName({"VELMORA://REVEAL-PDF?NAME=a.pdf"}), std::nullopt);
    // Only the first reveal-pdf link counts, even when it names nothing.
    EXPECT_EQ(revealPdfFileName({"velmora://open?name=x.pdf", "velmora://reveal-pdf?name=a.pdf",
                                 "velmora://reveal-pdf?name=b.pdf"}),
              "a.pdf");
    EXPECT_EQ(revealPdfFileName({"velmora://reveal-pdf?name=", "velmora://reveal-pdf?name=b.pdf"}),
              std::nullopt);
    EXPECT_EQ(revealPdfFileName({"velmora://somewhere?name=a.pdf"}), std::nullopt);
    // The action is the link's host or a segment of its path, never a word of its query.
    EXPECT_EQ(revealPdfFileName({"velmora://open?x=reveal-pdf&name=a.pdf"}), std::nullopt);
    // The "#" comes first, so the part that is searched is just "open".
    EXPECT_EQ(revealPdfFileName({"velmora://open#reveal-pdf?name=a.pdf"}), std::nullopt);
    EXPECT_EQ(revealPdfFileName({"velmora://reveal-pdfs?name=a.pdf"}), std::nullopt);
    EXPECT_EQ(revealPdfFileName({"other", "velmora://x/reveal-pdf/?y=2&name=Bill+-+1.pdf"}),
              "Bill - 1.pdf");
}

TEST(LinkModeTest, RevealedNameIsAlwaysAPlainFileName) {
    struct Case {
        const char* link;
        std::optional<std::string> expected;
    };
    // "%2E%2E" decodes to ".." and is refused just like the plain form, while "..%5Cx.pdf" has its
    // backslash replaced and passes.
    const Case cases[] = {
        {"velmora://reveal-pdf?name=..%5Cx.pdf", ".._x.pdf"},
        {"velmora://reveal-pdf?name=sub/x.pdf", "sub_x.pdf"},
        {"velmora://reveal-pdf?name=%2Fetc%2Fpasswd", "_etc_passwd"},
        {"velmora://reveal-pdf?name=C:%5Cx.pdf", "C__x.pdf"},
        {"velmora://reveal-pdf?name=%3C%3E%22%7C%3F*", "______"},
        {"velmora://reveal-pdf?name=..", std::nullopt},
        {"velmora://reveal-pdf?name=.", std::nullopt},
        {"velmora://reveal-pdf?name=%2E%2E", std::nullopt},
        {"velmora://reveal-pdf?name=%00x.pdf", std::nullopt},
        // A zero byte would cut the name short (a.pdf%00.exe): refused whole.
        {"velmora://reveal-pdf?name=a.pdf%00.exe", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(revealPdfFileName({c.link}), c.expected) << c.link;
    }
}

TEST(LinkModeTest, PlainFileName) {
    EXPECT_TRUE(isPlainFileName("Table 1 - BILL-20240101-0001.pdf"));
    EXPECT_TRUE(isPlainFileName(".._x.pdf"));
    EXPECT_TRUE(isPlainFileName("...pdf"));
    EXPECT_FALSE(isPlainFileName(""));
    EXPECT_FALSE(isPlainFileName(".."));
    EXPECT_FALSE(isPlainFileName("a/b"));
    EXPECT_FALSE(isPlainFileName("a\\b"));
    EXPECT_FALSE(isPlainFileName("C:x"));
    // The explicit length keeps the zero byte; from the bare literal the text would be just "a", a
    // plain name.
    EXPECT_FALSE(isPlainFileName(std::string("a\0b", 3)));
}

} // namespace
} // namespace velmora::host
