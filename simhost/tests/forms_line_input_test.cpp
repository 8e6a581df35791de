// Line input of the forms runtime: the rest of a line, then fields from the next line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "forms_fixture.h"

namespace {

using forms_test::FormsTest;

TEST_F(FormsTest, LineInputTakesTheRestOfTheLineAndStepsOverOneLineEnd)
{
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a,\"b,c\"\r\nd", {"a,\"b,c\"", "d"}},
        {"a\n\nb\r\r\n", {"a", "", "b", ""}},
        {"", {}},
    };
    auto path = machine_.directory() / "drive_c" / "lines.txt";
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.content;
        ASSERT_EQ(OpenForInput(1, "C:\\lines.txt"), 0);
        std::vector<std::string> lines;
        std::string line;
        while (LineInput(1, line) == 0) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.content;
        CloseFile(1);
    }

    std::ofstream(path, std::ios::binary) << "Obj-Class,Display Name\r\nMailbox,Ann\r\n";
    ASSERT_EQ(OpenForInput(1, "C:\\lines.txt"), 0);
    std::string text;
    ASSERT_EQ(LineInput(1, text), 0);
    ASSERT_EQ(InputField(1, text), 0);
    EXPECT_EQ(text, "Mailbox");
    CloseFile(1);
    EXPECT_EQ(LineInput(1, text), errBadFileNumber);
}

}  // namespace
