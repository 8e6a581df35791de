// The shared routines that need no page: the directory part of a path, centring, and
// picking one address out of a row's address list.
#include <gtest/gtest.h>

#include "mod_shared.h"

namespace {

// Per the table, a path ending in a backslash comes back whole, a doubled trailing backslash keeps
// one, and a lone backslash or a name without one gives an empty string.
TEST(GetPathPart, KeepsTheTextUpToTheLastBackslashItReaches)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\exports\\dir.csv", "C:\\exports\\"},
        {"C:\\dir.csv", "C:\\"},
        {"dir.csv", ""},
        {"", ""},
        {"C:\\exports\\", "C:\\exports\\"},
        {"\\", ""},
        {"C:\\exports\\\\", "C:\\exports\\"},
        {"\\\\server\\share\\f.csv", "\\\\server\\share\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPathPart(c.path), c.expected) << c.path;
}

// All five cases fit a 9600 by 7200 twip screen: left is (9600 - 6465) / 2 = 1567.5. A form larger
// than the screen gets negative offsets, and odd sizes keep their half twips.
TEST(CenterForm, PutsTheWindowInTheMiddleOfTheScreenKeepingHalfTwips)
{
    struct Case {
        LONG width, height;
        float left, top;
    };
    const Case cases[] = {
        {6480, 4410, 1560, 1395},
        {6465, 4425, 1567.5f, 1387.5f},
        {3915, 1305, 2842.5f, 2947.5f},
        {12000, 9000, -1200, -900},
        {12001, 9001, -1200.5f, -900.5f},
    };
    for (const Case& c : cases) {
        Form form("form", c.width, c.height);
        CenterForm(form);
        EXPECT_EQ(form.Left(), c.left) << c.width;
        EXPECT_EQ(form.Top(), c.top) << c.height;
    }
}

// Kind 2 matches SMTP, 0 matches MS and 1 matches X400. The prefix must match in case, text after
// the first colon is kept whole, entries without a colon are passed over, and kinds outside 0 to 2
// give an empty string.
TEST(GetAddressOfType, TheLastEntryOfTheTypeWinsAndCaseCounts)
{
    const std::string list = "SMTP:first@example.com%MS:ORG/SITE/ANNA%SMTP:second@example.com";
    struct Case {
        std::string list;
        int16_t kind;
        const char* expected;
    };
    const Case cases[] = {
        {list, 2, "second@example.com"},
        {list, 0, "ORG/SITE/ANNA"},
        {list, 1, ""},
        {"smtp:small@example.com", 2, ""},
        {"SMTP:a:b@example.com", 2, "a:b@example.com"},
        {"X400:c=US;a= ;p=Org", 1, "c=US;a= ;p=Org"},
        {"", 0, ""},
        {"SMTP%SMTP:", 2, ""},
        {"no colon here%MS:X", 0, "X"},
        {list, 3, ""},
        {list, -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetAddressOfType(c.list, c.kind), c.expected) << c.list << " " << c.kind;
}

}  // namespace
