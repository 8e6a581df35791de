// The configuration file: comments, blank lines, run-on lines, cut fields, the identifier
// conversion, and matching of records against the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config_file.h"
#include "record_builder.h"
#include "simhost/file_mapping.h"

namespace {

namespace fs = std::filesystem;

// A copy of a ConfigEntry's fields as std::string, so that whole lists compare with == and print
// readably when they differ.
struct Entry {
    DWORD dwEventID;
    std::string source, action, netSendTo, mailTo, userText;
    bool operator==(const Entry&) const = default;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to show Entry values in
// failure messages, with the fields separated by bars.
void PrintTo(const Entry& e, std::ostream* out)
{
    *out << e.dwEventID << "|" << e.source << "|" << e.action << "|" << e.netSendTo << "|" << e.mailTo << "|"
         << e.userText;
}

// Frees each node after std::exchange has read its pNext. The nodes are assumed to come from new,
// and a null head frees nothing.
void FreeConfigList(ConfigEntry* pEntry)
{
    while (pEntry != nullptr) delete std::exchange(pEntry, pEntry->pNext);
}

// Each fixture uses a directory of its own, named with a random number. The destructor frees
// whatever list was read and removes the directory.
class ConfigFile : public ::testing::Test {
protected:
    ConfigFile()
    {
        std::random_device random;
        directory_ = fs::temp_directory_path() / ("orskel-cfg-" + std::to_string(random()));
        fs::create_directories(directory_);
    }
    ~ConfigFile() override
    {
        FreeConfigList(pHead_);
        fs::remove_all(directory_);
    }

    std::string Write(const std::string& text)
    {
        auto file = directory_ / "orskel.cfg";
        // Binary mode writes "\n" and "\r\n" exactly as given, which the carriage-return cases
        // depend on.
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    BOOL Read(const std::string& text) { return ReadConfigFile(Write(text).c_str(), &pHead_); }

    std::vector<Entry> Entries() const
    {
        std::vector<Entry> entries;
        for (auto* p = pHead_; p != nullptr; p = p->pNext)
            entries.push_back({p->dwEventID, p->szSource, p->szAction, p->szNetSendTo, p->szMailTo, p->szUserText});
        return entries;
    }

    fs::path directory_;
    ConfigEntry* pHead_ = nullptr;
};

TEST_F(ConfigFile, LinesBecomeEntriesInFileOrder)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> expected;
    };
    const Entry sample{1000, "SampleService", "restart", "ADMIN1,ADMIN2", "Operators", "Check the service."};
    // The cases show that lines are not split first. The six fields are taken in turn: the first
    // five each end at ';', and the last ends at a line end or at the end of the file. So a
    // leading blank line becomes part of the identifier, where the number conversion skips it as
    // white space. A short line takes its missing fields from the next line. Extra semicolons stay
    // in the user text. A line is a comment only when ';' is its first character where an entry
    // would begin.
    const Case cases[] = {
        {"one line with a line end", "1000;SampleService;restart;ADMIN1,ADMIN2;Operators;Check the service.\n",
         {sample}},
        {"carriage returns before line feeds",
         "1000;SampleService;restart;ADMIN1,ADMIN2;Operators;Check the service.\r\n2;B;;;;\r\n",
         {sample, {2, "B", "", "", "", ""}}},
        {"no line end at the end", "7;Src;stop;;;text", {{7, "Src", "stop", "", "", "text"}}},
        {"comment lines are skipped", ";comment\n7;Src;stop;;;a\n; another\n", {{7, "Src", "stop", "", "", "a"}}},
        {"only a comment without a line end", "; nothing here", {}},
        {"blank lines at the end give one empty entry", "7;Src;;;;\n\n\n", {{7, "Src", "", "", "", ""}, {0, "", "", "", "", ""}}},
        {"blank lines in front merge with the entry", "\n\r\n7;Src;stop;;;a\n", {{7, "Src", "stop", "", "", "a"}}},
        {"a blank line before a comment swallows the comment", "\n;c\n7;S;stop;;;u\n",
         {{0, "c\n7", "S", "stop", "", ";u"}}},
        {"a short line runs on into the next", "5;Src;stop\n6;Other;restart;T1;M1;text\n",
         {{5, "Src", "stop\n6", "Other", "restart", "T1;M1;text"}}},
        {"extra fields stay in the user text", "1;S;stop;;;one;two;three\n", {{1, "S", "stop", "", "", "one;two;three"}}},
        {"a field at the end of the file ends there", "9;Src;sto", {{9, "Src", "sto", "", "", ""}}},
        {"nothing is trimmed", " 3; Src ;stop ;;;  \n", {{3, " Src ", "stop ", "", "", "  "}}},
        {"a leading blank before a comment starts an entry", " ;x;y;z;w;v\n", {{0, "x", "y", "z", "w", "v"}}},
    };
    for (const auto& c : cases) {
        // The previous case's list is freed and pHead_ set to null before each read, so lists
        // neither leak nor mix.
        FreeConfigList(std::exchange(pHead_, nullptr));
        ASSERT_TRUE(Read(c.text)) << c.name;
        EXPECT_EQ(Entries(), c.expected) << c.name;
    }
}

TEST_F(ConfigFile, TheIdentifierConvertsAsAnUnsignedDecimalNumber)
{
    struct Case {
        std::string field;
        DWORD dwExpected;
    };
    // The field converts like an unsigned base-10 strtoul. Leading white space and a sign are
    // accepted, and a minus wraps, so "-1" gives 4294967295. Values past the top saturate at
    // 4294967295. Conversion stops at the first non-digit, so "0x3E8" gives 0 and "12abc" gives
    // 12.
    const Case cases[] = {
        {"1000", 1000},         {"  \t1000", 1000},   {"+12", 12},           {"-1", 4294967295u},
        {"-2", 4294967294u},    {"0x3E8", 0},          {"abc", 0},            {" ", 0},
        {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"99999999999999999999999", 4294967295u},
        {"12abc", 12},
        // Far longer than any work buffer: the digits still convert, and the next field is right.
        {std::string(200, ' ') + "42", 42},
        {std::string(100, '0') + "7", 7},
    };
    for (const auto& c : cases) {
        FreeConfigList(std::exchange(pHead_, nullptr));
        // A source follows each identifier, so the check on "Src" proves that a long identifier
        // did not shift where the next field begins.
        ASSERT_TRUE(Read(c.field + ";Src;stop;;;\n")) << c.field;
        auto entries = Entries();
        ASSERT_EQ(entries.size(), 1u) << c.field;
        EXPECT_EQ(entries[0].dwEventID, c.dwExpected) << c.field;
        EXPECT_EQ(entries[0].source, "Src") << c.field;
    }
}

TEST_F(ConfigFile, LongFieldsAreCutAndTheNextFieldStillStartsInItsPlace)
{
    // Every field is longer than the reader keeps: 63, 31 and 255 characters survive. The rest of
    // each field is skipped up to its separator, so the second line still reads as an entry of its
    // own.
    std::string text = "1;" + std::string(100, 's') + ";" + std::string(40, 'a') + ";" + std::string(300, 'n') + ";" +
                       std::string(300, 'm') + ";" + std::string(300, 'u') + "\n2;Next;stop;;;\n";
    ASSERT_TRUE(Read(text));
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].source, std::string(63, 's'));
    EXPECT_EQ(entries[0].action, std::string(31, 'a'));
    EXPECT_EQ(entries[0].netSendTo, std::string(255, 'n'));
    EXPECT_EQ(entries[0].mailTo, std::string(255, 'm'));
    EXPECT_EQ(entries[0].userText, std::string(255, 'u'));
    EXPECT_EQ(entries[1], (Entry{2, "Next", "stop", "", "", ""}));
}

TEST_F(ConfigFile, FilesThatCannotBeReadFailWithTheirError)
{
    SetLastError(0);
    // A missing file gives FALSE, leaves pHead_ null and leaves the system error for the caller to
    // report. Clearing the error first proves the code came from this call.
    EXPECT_FALSE(ReadConfigFile((directory_ / "missing.cfg").c_str(), &pHead_));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(pHead_, nullptr);

    EXPECT_FALSE(Read(""));  // an empty file cannot be mapped
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);

    // Passing a directory instead of a file gives ERROR_ACCESS_DENIED.
    EXPECT_FALSE(ReadConfigFile(directory_.c_str(), &pHead_));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(ConfigFile, EntriesMatchOnTheLowIdentifierBitsAndTheSourceWithoutCase)
{
    // The first two entries differ only in the case of their source, so a match on "first" shows
    // that the earliest entry in file order wins.
    ASSERT_TRUE(Read("1000;SampleService;stop;;;first\n"
                     "1000;sampleservice;restart;;;second\n"
                     "0;;;;;empty\n"
                     "2000;Trailing ;stop;;;blank\n"));
    struct Case {
        DWORD dwEventID;
        std::string source;
        const char* expectedUserText;  // null: no match
    };
    // The top four identifier bits are ignored, so 0xC00003E8 and 0xF00003E8 both match 1000, and
    // 0x10000000 matches 0. The source must match exactly apart from case: "Trailing" misses
    // "Trailing ", and an empty source matches the entry whose source is empty.
    const Case cases[] = {
        {1000, "SampleService", "first"},
        {0xC00003E8, "SAMPLESERVICE", "first"},  // severity and customer bits do not count
        {0xF00003E8, "sampleservice", "first"},
        {1001, "SampleService", nullptr},
        {1000, "SampleService2", nullptr},
        {0x10000000, "", "empty"},
        {2000, "Trailing", nullptr},
        {2000, "Trailing ", "blank"},
    };
    for (const auto& c : cases) {
        orskel_test::RecordSpec spec;
        spec.dwEventID = c.dwEventID;
        spec.source = c.source;
        orskel_test::RecordBytes record(spec);
        // pEntry starts as a non-null dummy, so finding it null after a miss proves
        // FindConfigEntry wrote it.
        ConfigEntry* pEntry = reinterpret_cast<ConfigEntry*>(1);
        BOOL fFound = FindConfigEntry(record.record(), pHead_, &pEntry);
        if (c.expectedUserText == nullptr) {
            EXPECT_FALSE(fFound) << c.source;
            EXPECT_EQ(pEntry, nullptr);
        } else {
            ASSERT_TRUE(fFound) << c.source;
            EXPECT_STREQ(pEntry->szUserText, c.expectedUserText) << c.source;
        }
    }
}

}  // namespace
