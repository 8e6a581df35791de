// Message files and the way inserts are filled into their texts.
#include <gtest/gtest.h>

#include "kernel/message_file.h"

namespace {

using simhost::kernel::format_message_text;
using simhost::kernel::MessageFileError;
using simhost::kernel::parse_message_file;

TEST(MessageFile, BlocksGiveTextsWithLineEnds)
{
    // Comment lines, blank lines and the SymbolicName and Language headers stay out of the text.
    // Every text line ends in "\r\n", whether the source line ended in "\n" or "\r\n".
    auto table = parse_message_file("; a comment\r\n"
                                    "\n"
                                    "MessageId=0x60000000\n"
                                    "SymbolicName=EVENT_AGENT_INFORMATION\n"
                                    "Language=English\n"
                                    "First line %1\n"
                                    "second line\n"
                                    ".\n"
                                    "MessageId=5\n"
                                    "Access is denied.\r\n"
                                    ".\n",
                                    "test.mc");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(0x60000000), "First line %1\r\nsecond line\r\n");
    EXPECT_EQ(table.at(5), "Access is denied.\r\n");
}

TEST(MessageFile, MalformedFilesNameTheLineAtFault)
{
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"MessageId=0x1\ntext\n", "f.mc:1"},        // no closing "."
        {"\nstray text\n", "f.mc:2"},               // text outside a block
        {"MessageId=0xZZ\n.\n", "f.mc:1"},          // not a number
        {"MessageId=0x100000000\n.\n", "f.mc:1"},   // wider than 32 bits
        {"MessageId=1\n.\nMessageId=1\n.\n", "f.mc:3"},
    };
    for (const auto& c : cases) {
        try {
            parse_message_file(c.text, "f.mc");
            ADD_FAILURE() << c.text;
        } catch (const MessageFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
        }
    }
}

TEST(MessageFile, InsertsAreFilledLikeFormatMessage)
{
    const std::vector<std::string> inserts = {"one", "two", "%2"};
    struct Case {
        const char* message;
        const char* expected;
    };
    // "%9" names an insert beyond the three given and stays as written. "%%", "%." and "%!" give
    // the bare character. "%n", "%t", "%r" and "%b" give "\r\n", a tab, a carriage return and a
    // space. "%0" ends the text with no line end and drops what follows, and a lone trailing "%"
    // is kept.
    const Case cases[] = {
        {"%1 and %2\r\n", "one and two\r\n"},
        {"%3", "%2"},  // an insert's own text is not read again
        {"%1!s! done", "one done"},
        {"%9 stays", "%9 stays"},
        {"100%% sure%.%!", "100% sure.!"},
        {"a%nb%tc%rd%be", "a\r\nb\tc\rd e"},
        {"no line end%0\r\n", "no line end"},
        {"trailing %", "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_message_text(c.message, inserts), c.expected) << c.message;
}

}  // namespace
