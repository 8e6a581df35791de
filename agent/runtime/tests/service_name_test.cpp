// The service name taken from the first argument of the service main function.
#include <gtest/gtest.h>

#include <string>

#include "service_entry.h"

namespace {

// The cases show that only a backslash or a colon separates components. The name is cut at the
// first dot after the last separator, and it is empty when it starts with a dot or when the path
// ends in a separator.
TEST(ServiceNameFromPath, TakesTheLastComponentUpToItsFirstDot)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"D:\\Agents\\Tarnwick.exe", "Tarnwick"},
        {"x:y\\z.a.b", "z"},
        {"Tarnwick", "Tarnwick"},
        {"dir/Tarnwick.exe", "dir/Tarnwick"},  // a slash separates nothing
        {"\\Tarnwick", "Tarnwick"},
        {".hidden", ""},
        {"C:Tarnwick", "Tarnwick"},
        {"D:\\Agents\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The argument is copied into a writable string because the function shortens its argument
        // in place, as the last test shows.
        std::string path = c.path;
        EXPECT_STREQ(ServiceNameFromPath(path.data()), c.name) << c.path;
    }
}

TEST(ServiceNameFromPath, NullGivesNull)
{
    EXPECT_EQ(ServiceNameFromPath(nullptr), nullptr);
}

TEST(ServiceNameFromPath, DotsBeforeTheLastSeparatorStay)
{
    std::string path = "C:\\a.b\\Tarnwick.exe";
    EXPECT_STREQ(ServiceNameFromPath(path.data()), "Tarnwick");
    // The dot after the last separator is overwritten with a terminator, so the caller's path
    // loses its extension.
    EXPECT_STREQ(path.c_str(), "C:\\a.b\\Tarnwick");
}

}  // namespace
