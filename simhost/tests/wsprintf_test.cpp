// The wide formatted print as the configuration watcher uses it.
#include <gtest/gtest.h>

#include <string>

#include "simhost/kernel.h"
#include "simhost/wsprintf.h"

namespace {

TEST(WsprintfW, ConvertsAnsiTextOneByteToOneCodeUnit)
{
    WCHAR out[64];
    // Each byte of the narrow text becomes one code unit, so 8 bytes give 8.
    EXPECT_EQ(wsprintfW(out, u"%hs", "KestData"), 8);
    EXPECT_EQ(std::u16string(out), u"KestData");
    // 9 counts '[', two converted bytes, ']', a space, "100" and one '%' from "%%".
    EXPECT_EQ(wsprintfW(out, u"[%hs] 100%%", "\x80\xFC"), 9);
    EXPECT_EQ(std::u16string(out), u"[\u20AC\u00FC] 100%");
}

TEST(WsprintfW, CutsTheResultAt1023CodeUnits)
{
    std::string longName(1500, 'x');
    std::u16string out(1600, u'?');
    // 1500 characters are cut to 1023, with the terminator at index 1023.
    EXPECT_EQ(wsprintfW(out.data(), u"%hs", longName.c_str()), 1023);
    EXPECT_EQ(out[1023], u'\0');
}

TEST(WsprintfW, OtherConversionsAreNotBuilt)
{
    WCHAR out[16] = u"unchanged";
    testing::internal::CaptureStderr();
    // An unsupported conversion returns 0, writes a note naming wsprintfW to stderr, sets
    // ERROR_CALL_NOT_IMPLEMENTED and leaves an empty string.
    EXPECT_EQ(wsprintfW(out, u"%d", 5), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("wsprintfW"), std::string::npos);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(out[0], u'\0');
}

}  // namespace
