// Loading libraries by name: message files as data with their message tables, the built-in
// Simple MAPI library, and message texts from modules and from the system's table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "simhost/format_message.h"
#include "simhost/library.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Message-compiler text: each block starts at MessageId= and ends at a line holding only "."; "%n"
// breaks a line and the trailing "%0" leaves message 1001 without a final line end, while message
// 0xC00003E8 gets "\r\n".
constexpr const char* kMessages = R"(; test messages
MessageId=0xC00003E8
SymbolicName=SERVICE_FAILED
Service %1 failed with %2.
.

MessageId=1001
Three%ninserts: %1, %2 and %3%0
.
)";

class Libraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto system32 = machine_.directory() / "drive_c" / "WINNT" / "system32";
        // The same text is written to system32 and to C:\Apps, so a module can be found both by
        // bare name and by full path; notes.txt is a file with no message table.
        std::ofstream(system32 / "SAMPLEMSG.DLL") << kMessages;
        std::ofstream(system32 / "notes.txt") << "just some text\n";
        fs::create_directories(machine_.directory() / "drive_c" / "Apps");
        std::ofstream(machine_.directory() / "drive_c" / "Apps" / "appmsg.dll") << kMessages;
    }

    // The buffer is filled with '#' so that the check at text[length] proves a terminating null
    // was written, not merely left from before. The inserts are passed as an array of pointers, as
    // FORMAT_MESSAGE_ARGUMENT_ARRAY requires, and a failure becomes "<error N>" so that every case
    // compares as a string.
    std::string format(HMODULE module, DWORD id, std::vector<const char*> inserts, DWORD size = 256)
    {
        std::string text(size, '#');
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module, id, 0,
                                      text.data(), size, reinterpret_cast<va_list*>(inserts.data()));
        if (length == 0) return "<error " + std::to_string(GetLastError()) + ">";
        EXPECT_EQ(text[length], '\0');
        return text.substr(0, length);
    }

    simhost::testing::TempMachine machine_;
};

TEST_F(Libraries, AMessageFileLoadsAsAModuleWithItsMessages)
{
    HMODULE module = LoadLibraryA("sampleMsg.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadLibraryA("C:\\WINNT\\System32\\SampleMsg"), module);  // ".dll" is added; same module
    EXPECT_EQ(format(module, 0xC00003E8, {"Store", "code 5"}), "Service Store failed with code 5.\r\n");
    EXPECT_EQ(format(module, 1001, {"a", "b", "c"}), "Three\r\ninserts: a, b and c");
    EXPECT_EQ(format(module, 0x000003E8, {"x", "y"}), "<error 317>");  // the severity bits count
    // The filled text, "Service Store failed with a reason far too long.\r\n", is 50 characters;
    // with its null it cannot fit in 30, so the call fails.
    EXPECT_EQ(format(module, 0xC00003E8, {"Store", "a reason far too long"}, 30), "<error 122>");
    // A module loaded from a message file exports no procedures.
    EXPECT_EQ(GetProcAddress(module, "MAPILogon"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(format(module, 1001, {"a", "b", "c"}), "Three\r\ninserts: a, b and c");  // one load is left
    EXPECT_TRUE(FreeLibrary(module));
    // After the second free the handle no longer names a module, so formatting from it fails.
    EXPECT_EQ(format(module, 1001, {"a", "b", "c"}), "<error 6>");
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Libraries, NamesAreTakenAsTheyStand)
{
    struct Case {
        const char* name;
        DWORD error;
    };
    const Case cases[] = {
        {"%SystemRoot%\\system32\\SampleMsg.dll", ERROR_MOD_NOT_FOUND},  // nothing is expanded
        {"SampleMsg.dll;C:\\Apps\\appmsg.dll", ERROR_MOD_NOT_FOUND},     // one name, not a list
        {"missing.dll", ERROR_MOD_NOT_FOUND},
        {"notes.txt", ERROR_BAD_EXE_FORMAT},                             // no message file: never run
        {"notes.", ERROR_MOD_NOT_FOUND},                                 // a trailing dot: no extension added
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // A full path in a different case loads the copy in C:\Apps.
    HMODULE byPath = LoadLibraryA("C:\\Apps\\APPMSG.DLL");
    ASSERT_NE(byPath, nullptr);
    FreeLibrary(byPath);
}

TEST_F(Libraries, Mapi32GivesTheTwelveSimpleMapiEntryPoints)
{
    HMODULE mapi = LoadLibraryA("MAPI32.DLL");
    ASSERT_NE(mapi, nullptr);
    for (const char* name : {"MAPILogon", "MAPILogoff", "MAPISendMail", "MAPISendDocuments", "MAPIFindNext",
                             "MAPIReadMail", "MAPISaveMail", "MAPIDeleteMail", "MAPIFreeBuffer", "MAPIAddress",
                             "MAPIDetails", "MAPIResolveName"})
        EXPECT_NE(GetProcAddress(mapi, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(mapi, "MAPIInitialize"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // MAPI32 carries no message table, so no message can be formatted from it.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, mapi, 1, 0, nullptr, 0, nullptr), 0u);
    FreeLibrary(mapi);

    // With its file gone from system32 the library no longer loads, so the built-in entry points
    // are given only while that file is present.
    fs::remove(machine_.directory() / "drive_c" / "WINNT" / "system32" / "MAPI32.DLL");
    EXPECT_EQ(LoadLibraryA("MAPI32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(SystemMessages, EachTextEndsInALineEnd)
{
    struct Case {
        DWORD error;
        const char* text;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {RPC_S_SERVER_UNAVAILABLE, "The RPC server is unavailable.\r\n"},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
        {1051, "A stop control has been sent to a service that other running services are dependent on.\r\n"},
    };
    for (const auto& c : cases) {
        char text[256];
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, c.error, 0, text, sizeof(text), nullptr);
        EXPECT_STREQ(text, c.text);
        // The returned length counts the characters written, without the terminating null.
        EXPECT_EQ(length, std::string(c.text).size());
    }
    char text[256];
    // No system text exists for this number, which is reported as ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345, 0, text, sizeof(text), nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    char small[10];
    // The text for ERROR_FILE_NOT_FOUND is 44 characters plus a null, far more than the 10 bytes
    // given.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, sizeof(small), nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
