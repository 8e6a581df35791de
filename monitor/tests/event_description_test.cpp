// The description of an event: the source's message file from the local registry with the
// record's strings filled in, or the fallback text that lists the strings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "event_description.h"
#include "record_builder.h"
#include "simhost/registry.h"
#include "temp_machine.h"

namespace {

using orskel_test::RecordBytes;
using orskel_test::RecordSpec;

// These are the contents written to STOREMSG.DLL. Each message starts at MessageId and ends at a
// line holding only a dot, and %n stands for the record's nth string. 0xC00003E8 keeps its top
// bits here, which the lookup compares in full.
constexpr const char* kMessages = R"(MessageId=0xC00003E8
Store failed: %1 (%2).
.

MessageId=2000
Many: %17 and %20.
.

MessageId=3000
Beyond: %1 and [%5].
.
)";

class EventDescription : public ::testing::Test {
protected:
    void SetUp() override
    {
        // drive_c is the machine's C: drive, so this directory is C:\WINNT\system32.
        auto system32 = machine_.directory() / "drive_c" / "WINNT" / "system32";
        std::ofstream(system32 / "STOREMSG.DLL") << kMessages;
        // A single message of 1100 characters, too long for the description, so it falls back.
        std::ofstream(system32 / "LONGMSG.DLL") << "MessageId=5\n" << std::string(1100, 'x') << "\n.\n";
    }

    // Stores the source's EventMessageFile value under its Application event log key in HKLM. With
    // terminated false, the stored byte count leaves out the terminating null.
    void SetMessageFile(const std::string& source, const std::string& value, DWORD type = REG_EXPAND_SZ,
                        bool terminated = true)
    {
        HKEY key = nullptr;
        std::string path = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "EventMessageFile", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + (terminated ? 1 : 0))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Builds a record from the identifier, source and strings, and returns its description.
    // GetEventDescription hands back text allocated with new[], which is copied and then freed
    // here.
    std::string Describe(DWORD dwEventID, const std::string& source, std::vector<std::string> strings)
    {
        RecordSpec spec;
        spec.dwEventID = dwEventID;
        spec.source = source;
        spec.strings = std::move(strings);
        RecordBytes record(spec);
        char* pszText = nullptr;
        EXPECT_TRUE(GetEventDescription(record.record(), &pszText));
        std::string text = pszText;
        delete[] pszText;
        return text;
    }

    simhost::testing::TempMachine machine_;
};

TEST_F(EventDescription, TheSourcesMessageFileGivesTheTextWithTheStrings)
{
    SetMessageFile("Store", "C:\\WINNT\\system32\\STOREMSG.DLL");
    EXPECT_EQ(Describe(0xC00003E8, "Store", {"disk full", "code 112"}), "Store failed: disk full (code 112).\r\n");
    // A bare file name is looked up in system32 and matched without regard to case.
    SetMessageFile("Bare", "storemsg.dll");
    EXPECT_EQ(Describe(0xC00003E8, "Bare", {"a", "b"}), "Store failed: a (b).\r\n");
    // The value need not carry its terminator.
    SetMessageFile("Unterminated", "STOREMSG.DLL", REG_SZ, false);
    EXPECT_EQ(Describe(0xC00003E8, "Unterminated", {"a", "b"}), "Store failed: a (b).\r\n");
}

TEST_F(EventDescription, InsertsReachPastSixteenStringsAndNeverPastTheRecord)
{
    SetMessageFile("Store", "STOREMSG.DLL");
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back("s" + std::to_string(i));
    // %17 and %20 take the 17th and 20th of the twenty strings, so inserts are not limited to
    // sixteen.
    EXPECT_EQ(Describe(2000, "Store", twenty), "Many: s17 and s20.\r\n");
    // %5 with only two strings inserts nothing, leaving "[]".
    EXPECT_EQ(Describe(3000, "Store", {"x", "y"}), "Beyond: x and [].\r\n");
}

TEST_F(EventDescription, EverythingElseGivesTheFallbackText)
{
    const std::string head = "The description for Event ID (1000) in Source (";
    const std::string middle = ") could not be found.It contains the following insertion string(s):";
    // Each of these values fails the lookup in its own way. %SystemRoot% is not expanded, a ';'
    // list is not split, the named file does not exist, and a 300-character value is too long to
    // use.
    SetMessageFile("Expanded", "%SystemRoot%\\system32\\STOREMSG.DLL");
    SetMessageFile("Listed", "STOREMSG.DLL;OTHER.DLL");
    SetMessageFile("Missing", "C:\\nowhere\\msg.dll");
    SetMessageFile("Store", "STOREMSG.DLL");
    SetMessageFile("Long", "LONGMSG.DLL");
    SetMessageFile("TooLongValue", std::string(300, 'v'));
    struct Case {
        DWORD dwEventID;
        std::string source;
        std::vector<std::string> strings;
        std::string expected;
    };
    const Case cases[] = {
        {1000, "Foo", {"a", "b"}, head + "Foo" + middle + " a b."},
        {1000, "Foo", {}, head + "Foo" + middle + "."},
        {0xC00003E8, "Foo", {"a"}, head + "Foo" + middle + " a."},  // the top four bits are cleared
        {0xC00003E8, "Expanded", {"a"}, head + "Expanded" + middle + " a."},
        {0xC00003E8, "Listed", {"a"}, head + "Listed" + middle + " a."},
        {0xC00003E8, "Missing", {"a"}, head + "Missing" + middle + " a."},
        {0x000003E8, "Store", {"a"}, head + "Store" + middle + " a."},  // the lookup uses the full identifier
        {0x000003E8, "TooLongValue", {"a"}, head + "TooLongValue" + middle + " a."},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.dwEventID, c.source, c.strings), c.expected) << c.source;

    // The 1100-character message does not fit, so the fallback text is used.
    std::string tooLong = Describe(5, "Long", {});
    EXPECT_TRUE(tooLong.starts_with("The description for Event ID (5) in Source (Long)")) << tooLong;
    std::string longSource(250, 's');
    // A 250-character source name still appears in full.
    EXPECT_EQ(Describe(1000, longSource, {"a"}), head + longSource + middle + " a.");
    std::string cut = Describe(1000, "Foo", {std::string(2000, 'z')});
    // A 2000-character string makes the fallback too long, and it is cut to 1023 characters.
    EXPECT_EQ(cut.size(), 1023u);
    EXPECT_TRUE(cut.starts_with(head + "Foo" + middle + " zzz"));
}

}  // namespace
