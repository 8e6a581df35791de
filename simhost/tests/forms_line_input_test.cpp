// Line input of the forms runtime: the rest of a line, and the end of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "bytes_read.h"
#include "forms_fixture.h"

namespace {

using forms_test::FormsTest;

std::vector<std::string> with_blank_lines(std::vector<std::string> lines, std::size_t blank,
                                          std::optional<std::string> last = std::nullopt)
{
    lines.resize(lines.size() + blank);
    if (last) lines.push_back(*last);
    return lines;
}

TEST_F(FormsTest, LineInputTakesTheRestOfTheLineAndStepsOverOneLineEnd)
{
    struct Case {
        std::string content;
        std::vector<std::string> lines;
        std::size_t beforeEnd;  // lines read before EndOfFile: only line ends are left after them
    };
    const Case cases[] = {
        {"a,\"b,c\"\r\nd", {"a,\"b,c\"", "d"}, 2},
        {"a\n\nb\r\r", {"a", "", "b", ""}, 3},
        {"a\r\n\r\n", {"a", ""}, 1},
        {"caf\xe9\r\x80", {"caf\xe9", "\x80"}, 2},
        {"", {}, 0},
        // CR CR LF, from a file converted twice, is one line end.
        {"a\r\r\nb\r\r\n", {"a", "b"}, 2},
        {"a\r\r\r\nb", {"a", "", "b"}, 3},
        // A final Ctrl-Z marks the end of the file and is not read; elsewhere it is text.
        {"a\r\n\x1a", {"a"}, 1},
        {"a\x1a", {"a"}, 1},
        {"\x1a", {}, 0},
        {"a\x1a\r\nb", {"a\x1a", "b"}, 2},
        // Lines and line ends across the pieces in which the file is read.
        {std::string(65535, 'a') + "\r\r\nb", {std::string(65535, 'a'), "b"}, 2},
        {std::string(65534, 'a') + "\r\r\nb", {std::string(65534, 'a'), "b"}, 2},
        {std::string(200000, 'a') + "\n", {std::string(200000, 'a')}, 1},
        {"a" + std::string(140001, '\n'), with_blank_lines({"a"}, 140000), 1},
        {"a" + std::string(140001, '\n') + "b", with_blank_lines({"a"}, 140000, "b"), 140002},
    };
    auto path = machine_.directory() / "drive_c" / "lines.txt";
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.content;
        ASSERT_EQ(OpenForInput(1, "C:\\lines.txt"), 0);
        std::vector<std::string> lines;
        std::size_t beforeEnd = 0;
        std::string line;
        for (; !EndOfFile(1); ++beforeEnd) {
            ASSERT_EQ(LineInput(1, line), 0);
            lines.push_back(line);
        }
        while (LineInput(1, line) == 0) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.content;
        EXPECT_EQ(beforeEnd, c.beforeEnd) << c.content;
        CloseFile(1);
    }
    std::string text;
    EXPECT_EQ(LineInput(1, text), errBadFileNumber);
    EXPECT_TRUE(EndOfFile(1));
}

// A long file is read as far as its lines are taken, and no further than the piece that
// holds the last one: a reader that stops early leaves the rest unread.
TEST_F(FormsTest, LineInputReadsTheFileAsFarAsItsLinesAreTaken)
{
    constexpr std::size_t kFileSize = 32 << 20;
    {
        std::ofstream file(machine_.directory() / "drive_c" / "long.txt", std::ios::binary);
        std::string line = std::string(78, 'x') + "\r\n";
        for (std::size_t written = 0; written < kFileSize; written += line.size()) file << line;
    }
    uint64_t before = bytes_read();
    ASSERT_EQ(OpenForInput(1, "C:\\long.txt"), 0);
    std::string line;
    for (int n = 0; n < 100; ++n) {
        ASSERT_FALSE(EndOfFile(1));
        ASSERT_EQ(LineInput(1, line), 0);
    }
    EXPECT_EQ(line, std::string(78, 'x'));
    EXPECT_LT(bytes_read() - before, 1u << 20);
    CloseFile(1);
}

}  // namespace
