// The registry calls on the machine database, with the platform's error codes.
#include <gtest/gtest.h>

#include <cstring>

#include "simhost/faults.h"
#include "simhost/registry.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

// Five levels below HKEY_LOCAL_MACHINE, so creating it on a fresh machine also has to make the
// four keys above it; the first test checks this through the disposition and by opening the Sample
// key afterwards.
constexpr const char* kKey = "SYSTEM\\CurrentControlSet\\Services\\Sample\\Parameters";

// Each test gets a fresh TempMachine, built with the fixture before the test body runs, and
// TearDown clears every injected fault so one armed in a test cannot fail a call in the next.
class Registry : public ::testing::Test {
protected:
    void TearDown() override { simhost::faults::clear(); }

    // A failed create is recorded as a non-fatal expectation and the handle is returned as the
    // call left it, so the test goes on with it.
    HKEY create(LPCSTR path, DWORD* disposition = nullptr, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                  disposition),
                  ERROR_SUCCESS);
        return key;
    }
    static LONG set_string(HKEY key, LPCSTR name, LPCSTR text)
    {
        // The length counts the terminating NUL, so "SRV1" is stored as 5 bytes, the size the
        // query test expects back.
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>(std::strlen(text) + 1));
    }

    simhost::testing::TempMachine machine_;
};

TEST_F(Registry, CreateMakesTheMissingKeysAndSaysSo)
{
    DWORD disposition = 0;
    HKEY key = create(kKey, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The same path in other letter cases and with a trailing backslash opens the key made above:
    // names match regardless of case and the trailing separator is accepted.
    key = create("system\\currentcontrolset\\services\\SAMPLE\\parameters\\", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Sample", 0, KEY_READ, &parent),
              ERROR_SUCCESS);
    RegCloseKey(parent);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\Nothing", 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
    // The two hives are apart.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QueryGivesTheSizeFirstAndRefusesSmallBuffers)
{
    HKEY key = create(kKey);
    ASSERT_EQ(set_string(key, "HomeDSA", "SRV1"), ERROR_SUCCESS);
    DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
              ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // With no data buffer the call reports only type and size; "homedsa" finds the value set as
    // "HomeDSA", and 5 is "SRV1" plus its NUL.
    EXPECT_EQ(RegQueryValueExA(key, "homedsa", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 5u);

    char small[4] = "abc";
    // size goes in as the buffer's capacity, 4, one byte short of 5: the call fails with
    // ERROR_MORE_DATA and still writes the needed 5 back.
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(key, "HomeDSA", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);

    char text[16] = {};
    size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(key, "HomeDSA", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "SRV1");
    EXPECT_EQ(size, 5u);

    DWORD read = 0;
    size = sizeof(read);
    EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, 7u);

    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer given without a size pointer is refused, as there is no capacity to check it
    // against.
    EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&read), nullptr),
              ERROR_INVALID_PARAMETER);

    // A value written again takes the new type and data.
    ASSERT_EQ(set_string(key, "COUNT", "seven"), ERROR_SUCCESS);
    // The rewrite under "COUNT" replaced the value read here as "Count" instead of adding a second
    // one that differs only in case.
    EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    RegCloseKey(key);
}

TEST_F(Registry, HandlesAreCheckedAndAccessIsEnforced)
{
    HKEY key = create(kKey);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // After the first close the handle is stale: closing, writing and flushing through it all give
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(set_string(key, "x", "y"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_HANDLE);
    // The root keys are always open.
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    // Rights belong to the handle: the key was created with KEY_ALL_ACCESS, but this handle opened
    // with KEY_READ is refused a write.
    EXPECT_EQ(set_string(readOnly, "x", "y"), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
}

TEST_F(Registry, BadPathsAreRefused)
{
    HKEY key = nullptr;
    const std::string longName(256, 'k');
    struct Case {
        std::string path;
        LONG error;
    };
    // A leading backslash and an empty segment are both ERROR_BAD_PATHNAME, whereas a trailing
    // backslash is accepted (first test); the 256-character segment gets ERROR_INVALID_PARAMETER
    // instead.
    const Case cases[] = {
        {"\\SYSTEM", ERROR_BAD_PATHNAME},
        {"SYSTEM\\\\Sample", ERROR_BAD_PATHNAME},
        {"SYSTEM\\" + longName, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  c.error)
            << c.path;
    }
    // The cast makes both sides of EXPECT_EQ a LONG.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM", 0, nullptr, 1 /* volatile */, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              static_cast<LONG>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(Registry, AKeyDeletedBehindAnOpenHandleIsReportedAsDeleted)
{
    HKEY key = create(kKey);
    // The tool runs as its own process on the same machine directory and deletes Sample, the
    // parent of the key still open here; writing through that handle then gives ERROR_KEY_DELETED
    // rather than ERROR_INVALID_HANDLE.
    auto result = simhost::testing::run_tool(machine_.directory(),
                                             {"reg", "delete", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Sample"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(set_string(key, "x", "y"), ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(Registry, ValuesWrittenByProgramsAreSeenByTheTool)
{
    HKEY key = create(kKey);
    set_string(key, "SiteDN", "/o=Org/ou=Site");
    RegCloseKey(key);
    // The tool looks the value up as "sitedn", finding "SiteDN" regardless of case, and prints its
    // data followed by a newline.
    auto result = simhost::testing::run_tool(
        machine_.directory(), {"reg", "get", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Sample\\Parameters", "sitedn"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "/o=Org/ou=Site\n");

    result = simhost::testing::run_tool(machine_.directory(),
                                        {"reg", "set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Sample\\Parameters",
                                         "Limit", "--type", "REG_DWORD", "0x10"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // create reopens the existing key; the tool parsed "0x10" as hexadecimal and stored the DWORD
    // 16.
    key = create(kKey);
    DWORD limit = 0, size = sizeof(limit), type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Limit", nullptr, &type, reinterpret_cast<BYTE*>(&limit), &size), ERROR_SUCCESS);
    EXPECT_EQ(limit, 16u);
    RegCloseKey(key);
}

TEST_F(Registry, InjectedFailuresComeBackAsTheirError)
{
    HKEY key = create(kKey);
    // The injected fault fails just one call here: the first write gets ERROR_ACCESS_DENIED, and
    // the identical second one succeeds.
    simhost::faults::inject("RegSetValueExA", {ERROR_ACCESS_DENIED, std::nullopt});
    EXPECT_EQ(set_string(key, "x", "y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(set_string(key, "x", "y"), ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace
