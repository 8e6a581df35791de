// UTF-16 to the ANSI code page.
#include <string>

#include <gtest/gtest.h>

#include "simhost/code_page.h"
#include "simhost/kernel.h"

namespace {

// The length passed excludes any NUL, and the result is built from the count written; a failed
// conversion is recorded and yields an empty string.
std::string Convert(std::u16string_view text, DWORD flags, BOOL* usedDefault = nullptr)
{
    char buffer[32] = {};
    int written = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), buffer,
                                      sizeof(buffer), nullptr, usedDefault);
    EXPECT_GT(written, 0);
    return std::string(buffer, written > 0 ? written : 0);
}

TEST(WideCharToMultiByte, ConvertsToCodePage1252)
{
    const struct {
        std::u16string text;
        std::string ansi;
        bool usedDefault;
    } cases[] = {
        {u"KestData", "KestData", false},
        {u"\u00e9\u00ff\u00a0", "\xe9\xff\xa0", false},
        {u"\u20ac\u2122\u0178", "\x80\x99\x9f", false},
        {u"e\u0301S\u030c", "\xe9\x8a", false},
        {u"\u0100\u4e00", "??", true},
        {u"\U0001F600", "?", true},  // one replacement for a surrogate pair
        {u"q\u0301", "q?", true},      // no letter to compose with
    };
    for (const auto& c : cases) {
        // usedDefault starts at -1 so the check shows the call writes FALSE, not just leaves the
        // flag alone.
        BOOL usedDefault = -1;
        // With WC_COMPOSITECHECK a letter followed by a combining mark becomes one byte where a
        // composed form exists; a mark with none, as after "q", becomes the default '?'.
        EXPECT_EQ(Convert(c.text, WC_COMPOSITECHECK | WC_SEPCHARS, &usedDefault), c.ansi);
        EXPECT_EQ(usedDefault, c.usedDefault ? TRUE : FALSE);
    }
    // Without the composite check the accent stays a character of its own.
    EXPECT_EQ(Convert(u"e\u0301", 0), "e?");
}

TEST(WideCharToMultiByte, MeasuresCountsTheNulAndRefusesShortBuffers)
{
    // A length of -1 takes the input up to and including its NUL, and a null output only measures:
    // "abc" needs 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
    char small[2];
    // Cleared so the error read next can only come from this call.
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 0, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Code page 65001 is refused with ERROR_CALL_NOT_IMPLEMENTED rather than a short-buffer error,
    // though the buffer is too small as well.
    EXPECT_EQ(WideCharToMultiByte(65001, 0, u"abc", 3, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace
