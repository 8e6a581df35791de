// Initialization files on the machine's drive: writing, replacing and removing keys and
// sections, reading values and lists, and refusing text that would break the lines.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "simhost/kernel.h"
#include "simhost/private_profile.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

// The Windows path handed to the profile calls. contents() and write_raw() reach the same file
// under the machine directory's drive_c.
constexpr char kFile[] = "C:\\WINNT\\system32\\TEST.INF";

class PrivateProfile : public ::testing::Test {
protected:
    std::string contents() const
    {
        return simhost::testing::read_file(machine.directory() / "drive_c" / "WINNT" / "system32" / "TEST.INF");
    }
    void write_raw(const std::string& text) const
    {
        // Written in binary, so "\n" stays a bare line feed and the tests can show the writer
        // turning every line end into "\r\n".
        std::ofstream(machine.directory() / "drive_c" / "WINNT" / "system32" / "TEST.INF", std::ios::binary) << text;
    }
    std::string get(const char* section, const char* key, const char* fallback = "") const
    {
        char buffer[256];
        // The return is the count of characters copied, without the terminator, so the string is
        // cut at that length. Values of 256 characters or more come back shortened.
        DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, kFile);
        return std::string(buffer, length);
    }

    // The profile file starts absent in each test, which the file-not-found check relies on.
    simhost::testing::TempMachine machine;
};

TEST_F(PrivateProfile, WritesReplacesAndRemovesKeysInPlace)
{
    EXPECT_TRUE(WritePrivateProfileStringA("Services", "First", "one", kFile));
    EXPECT_TRUE(WritePrivateProfileStringA("Other", "Key", "x", kFile));
    EXPECT_TRUE(WritePrivateProfileStringA("services", "Second", "two", kFile));
    // Section and key names match regardless of case. The section keeps the spelling of its first
    // write, "Services". The key takes the spelling of this write, "first", and stays in its place
    // ahead of Second.
    EXPECT_TRUE(WritePrivateProfileStringA("SERVICES", "first", "uno", kFile));
    EXPECT_EQ(contents(), "[Services]\r\nfirst=uno\r\nSecond=two\r\n[Other]\r\nKey=x\r\n");

    // A null value removes the key in whatever case it was written. Removing a key that is not
    // there still succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Services", "FIRST", nullptr, kFile));
    EXPECT_TRUE(WritePrivateProfileStringA("Services", "Missing", nullptr, kFile));
    EXPECT_EQ(contents(), "[Services]\r\nSecond=two\r\n[Other]\r\nKey=x\r\n");

    // A null key removes the whole section, its header included.
    EXPECT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, kFile));
    EXPECT_EQ(contents(), "[Services]\r\nSecond=two\r\n");

    // The flush finds nothing cached: every write is on disk already.
    EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile));
    EXPECT_EQ(contents(), "[Services]\r\nSecond=two\r\n");
}

TEST_F(PrivateProfile, KeepsCommentsAndAddsBeforeTheBlankLinesOfASection)
{
    // The hand-made file has bare "\n" endings, spaces around "=", a comment line and a blank line
    // closing section A.
    write_raw("; made by hand\n[A]\nk1 = v1\n\n[B]\nk2=v2\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k3", "v3", kFile));
    // The new key goes after A's last key, ahead of the blank line. The comment and the spacing
    // are kept, and every line end becomes "\r\n".
    EXPECT_EQ(contents(), "; made by hand\r\n[A]\r\nk1 = v1\r\nk3=v3\r\n\r\n[B]\r\nk2=v2\r\n");
    // Keys are found regardless of case, and the spaces around "=" are trimmed from the value.
    EXPECT_EQ(get("A", "K1"), "v1");
}

TEST_F(PrivateProfile, RefusesTextThatWouldBreakTheLines)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", kFile));
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each write would put a line break, a bracket, an "=" or a leading ";" where a reader takes
    // it for another line, section, value or comment. A null section with a key or value is
    // refused as well.
    const Case refused[] = {
        {"S", "K", "two\nlines"}, {"S", "K", "two\rlines"}, {"S", "K", "[Injected]"}, {"S", "K", "a[b"},
        {"S", "K=x", "v"},        {"S", "[K", "v"},         {"S", ";K", "v"},        {"S]x", "K", "v"},
        {"S\n", "K", "v"},        {nullptr, "K", "v"},      {nullptr, nullptr, "v"},
    };
    for (const Case& c : refused) {
        // Clearing the error first shows that this very call set ERROR_INVALID_PARAMETER.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, kFile)) << c.key << " " << c.value;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The refused writes leave the file as the first write made it.
    EXPECT_EQ(contents(), "[S]\r\nK=v\r\n");
}

TEST_F(PrivateProfile, MissingDirectoriesAndFiles)
{
    SetLastError(0);
    // A missing directory is not created, and a path on a network share fails with the same error.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "C:\\NoSuchDir\\X.INI"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "\\\\server\\share\\X.INI"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    SetLastError(0);
    // The fallback's trailing spaces are trimmed. A read of a file that does not exist still
    // returns it but sets ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(get("S", "K", "fallback  "), "fallback");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A bare name lies in the Windows directory.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "K", "v", "BARE.INI"));
    EXPECT_TRUE(std::filesystem::exists(machine.directory() / "drive_c" / "WINNT" / "BARE.INI"));
}

TEST_F(PrivateProfile, ReadsValuesListsAndSectionsWithTheirLimits)
{
    write_raw("[S]\nalpha = \"quoted value\" \nbeta=2\n[T]\ngamma=3\n");
    // The quotes around the value and the spaces after them are dropped.
    EXPECT_EQ(get("s", "ALPHA"), "quoted value");
    EXPECT_EQ(get("S", "missing", "dflt"), "dflt");
    EXPECT_EQ(get("S", "missing", nullptr), "");

    char small[5];
    // With room for 5 bytes, the value is cut to 4 characters plus the terminator, and 4 is
    // returned.
    EXPECT_EQ(GetPrivateProfileStringA("S", "alpha", "", small, sizeof small, kFile), 4u);
    EXPECT_STREQ(small, "quot");

    char list[64];
    // A null key lists the section's key names, each ended by a zero, with one more zero after the
    // last. The length leaves that final zero out: "alpha\0beta\0" is 11, so length + 1 = 12 bytes
    // are compared.
    DWORD length = GetPrivateProfileStringA("S", nullptr, "", list, sizeof list, kFile);
    EXPECT_EQ(std::string(list, length + 1), std::string("alpha\0beta\0\0", 12));
    length = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, kFile);
    EXPECT_EQ(std::string(list, length + 1), std::string("S\0T\0\0", 5));
    // With 5 bytes, the list is cut to "alp" and two zeros, and the return is 3, the size minus 2.
    length = GetPrivateProfileStringA("S", nullptr, "", list, 5, kFile);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(list, 5), std::string("alp\0\0", 5));

    // The section comes back as whole lines with the spaces around "=" trimmed but the quotes
    // kept, each line ended by a zero.
    length = GetPrivateProfileSectionA("S", list, sizeof list, kFile);
    EXPECT_EQ(std::string(list, length + 1), std::string("alpha=\"quoted value\"\0beta=2\0\0", 29));
    length = GetPrivateProfileSectionA("None", list, sizeof list, kFile);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(list[0], '\0');
}

// Each thread writes 40 keys of its own to one section at the same time. All 80 must be there
// afterwards, so one thread's write of the file may not drop a key the other has just added.
TEST_F(PrivateProfile, WritersOfOneFileDoNotLoseEachOthersKeys)
{
    auto writer = [](const std::string& prefix) {
        for (int index = 0; index < 40; ++index)
            WritePrivateProfileStringA("S", (prefix + std::to_string(index)).c_str(), "v", kFile);
    };
    std::thread first(writer, "a"), second(writer, "b");
    first.join();
    second.join();
    char list[4096];
    DWORD length = GetPrivateProfileStringA("S", nullptr, "", list, sizeof list, kFile);
    int keys = 0;
    // Every name ends in exactly one zero, and the extra final zero lies past `length`, so
    // counting zeros counts keys.
    for (DWORD index = 0; index < length; ++index) keys += list[index] == '\0';
    EXPECT_EQ(keys, 80);
}

}  // namespace
