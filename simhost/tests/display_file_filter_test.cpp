// The file dialog's filter as programs write it, and which names each choice lets through.
#include <gtest/gtest.h>

#include "display/file_filter.h"

namespace {

using simhost::display::matches_any;
using simhost::display::parse_file_filter;

// The filter alternates description and pattern list between '|' characters, so each pair becomes
// one choice, and the choices keep the order they were written in.
TEST(FileFilter, PairsOfDescriptionAndPatternsInOrder)
{
    auto filters = parse_file_filter("Text Files (*.csv)|*.csv|All Files (*.*)|*.*");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Text Files (*.csv)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.csv"});
    EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*.*"});

    // A trailing '|' adds no empty choice; ';' separates patterns of one choice.
    EXPECT_EQ(parse_file_filter("(Import.exe)|import.exe|").size(), 1u);
    // The extra parentheses keep the comma inside the braced vector from splitting the macro's
    // arguments.
    EXPECT_EQ(parse_file_filter("Logs|*.log;*.txt")[0].patterns, (std::vector<std::string>{"*.log", "*.txt"}));
    EXPECT_TRUE(parse_file_filter("").empty());
}

// A pattern must match the whole name, ignoring case: '*' takes any run of characters, even an
// empty one, and '?' takes exactly one. "*.*" passes a name without a dot, and an empty pattern
// list passes every name.
TEST(FileFilter, WildcardsMatchWithoutRegardToCase)
{
    struct Case {
        std::vector<std::string> patterns;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {{"*.csv"}, "EXPORT.CSV", true},   {{"*.csv"}, "export.csv.bak", false}, {{"*.csv"}, "csv", false},
        {{"import.exe"}, "IMPORT.EXE", true}, {{"import.exe"}, "import.exe2", false},
        {{"*.*"}, "README", true},         {{"a?c.*"}, "abc.txt", true},          {{"a?c.*"}, "ac.txt", false},
        {{"*.log", "*.txt"}, "b.txt", true}, {{"*a*b"}, "xaab", true},           {{"*a*b"}, "xaba", false},
        {{}, "anything", true},
    };
    // Streaming the name into the failure message shows which case failed.
    for (const auto& [patterns, name, matches] : cases) EXPECT_EQ(matches_any(patterns, name), matches) << name;
}

}  // namespace
