// The agent's event source and writer on a machine made with the simhost tool: the
// registration values, the open and close rules, the limits of one entry and the
// debugger lines of every failure.
#include "event_log_writer.h"

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "simhost/debug_output.h"
#include "simhost/faults.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

// The source's key under the Application log, as HrOpenEventSource("Tarnwick", …) creates it.
// Value reads it, and one test edits it directly.
const char szSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Tarnwick";

// The strings and codes of one entry, passed to the variadic writer as separate arguments.
template <std::size_t S, std::size_t C>
void LogWith(DWORD dwEventId, const std::array<LPCSTR, S>& rgpsz, const std::array<LONG, C>& rglCodes)
{
    // Expands both index packs into one variadic call: the count and strings, then the count and
    // codes. For S = 2 and C = 1 this is LogAgentEvent(id, 2, s0, s1, 1, c0).
    [&]<std::size_t... I, std::size_t... J>(std::index_sequence<I...>, std::index_sequence<J...>) {
        LogAgentEvent(dwEventId, static_cast<DWORD>(S), rgpsz[I]..., static_cast<DWORD>(C), rglCodes[J]...);
    }(std::make_index_sequence<S>{}, std::make_index_sequence<C>{});
}

// S strings "s" and C error codes 0 to C - 1.
template <std::size_t S, std::size_t C>
void LogCounts()
{
    std::array<LPCSTR, S> rgpsz;
    rgpsz.fill("s");
    std::array<LONG, C> rglCodes;
    // Codes 0 to C - 1 come back as inserts "%%0" to "%%C-1", which the limits test checks at the
    // end.
    for (std::size_t i = 0; i < C; i++) rglCodes[i] = static_cast<LONG>(i);
    LogWith(EVENT_AGENT_INFORMATION, rgpsz, rglCodes);
}

// The wide form, which the agent itself does not use.
void LogWide(DWORD dwEventId, DWORD cStrings, ...)
{
    va_list vaArgs;
    va_start(vaArgs, cStrings);
    // The TRUE argument makes LogEventCommon read the variadic strings as UTF-16 instead of as the
    // narrow strings LogAgentEvent passes.
    LogEventCommon(TRUE, dwEventId, cStrings, vaArgs);
    va_end(vaArgs);
}

std::vector<std::string> Failure(const char* pszReason, const char* pszId)
{
    // Each failed entry leaves two debugger lines: the reason, then the event id. The id text is
    // passed exactly as expected, so "0x60000000" and "0xe0000002" differ in case.
    return {pszReason, std::string("Unable to log event ") + pszId + "\n"};
}

class EventLogWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // A randomly named directory per test, so runs do not share a registry or event log.
        machine_ = fs::temp_directory_path() / ("writer-test-" + std::to_string(random()) + std::to_string(random()));
        // The computer name given here is the "computer" field the events read back with.
        auto init = simhost::testing::run_tool(machine_, {"init", "--computer", "MAILHOST"});
        ASSERT_EQ(init.exit_code, 0) << init.err;
        // Points the simulated system calls at this test's machine, so the later registry and
        // event log calls work on it.
        setenv("SIMHOST_DIR", machine_.c_str(), 1);
        simhost::debug_output::clear();
    }
    void TearDown() override
    {
        // Faults are cleared before the close, so an injected failure cannot reach it. Closing
        // with nothing open succeeds.
        simhost::faults::clear();
        HrCloseEventSource();
        unsetenv("SIMHOST_DIR");
        fs::remove_all(machine_);
    }

    // Names only the event message file, leaving the other files to their defaults.
    HRESULT Open() { return HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, nullptr); }

    nlohmann::json Events()
    {
        auto result = simhost::testing::run_tool(machine_, {"eventlog", "list", "--json"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }

    // A value of the source's key: its type and data, or nothing when absent.
    std::optional<std::pair<DWORD, std::vector<BYTE>>> Value(LPCSTR pszName)
    {
        HKEY hKey = nullptr;
        // Gives nullopt when either the key or the value is absent.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, szSourceKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return std::nullopt;
        DWORD dwType = 0, cb = 0;
        std::optional<std::pair<DWORD, std::vector<BYTE>>> value;
        // The first query passes no buffer and only learns type and size. The second fills a
        // buffer of that size.
        if (RegQueryValueExA(hKey, pszName, nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS) {
            std::vector<BYTE> data(cb);
            RegQueryValueExA(hKey, pszName, nullptr, &dwType, data.data(), &cb);
            value.emplace(dwType, std::move(data));
        }
        RegCloseKey(hKey);
        return value;
    }
    // A string value as programs write it: with its NUL.
    static std::pair<DWORD, std::vector<BYTE>> String(const std::string& text)
    {
        // The data includes the NUL, matching what a program stores for REG_SZ, so it compares
        // byte for byte with what the writer stored.
        std::vector<BYTE> data(text.begin(), text.end());
        data.push_back(0);
        return {REG_SZ, data};
    }

    static std::string ModulePath()
    {
        char sz[MAX_PATH + 1];
        // Leaves one byte spare beyond the MAX_PATH it passes.
        GetModuleFileNameA(nullptr, sz, MAX_PATH);
        return sz;
    }

    fs::path machine_;
};

TEST_F(EventLogWriter, OpeningRegistersTheSourceUnderTheApplicationLog)
{
    HANDLE hSource = nullptr;
    ASSERT_EQ(HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, &hSource), S_OK);
    EXPECT_NE(hSource, nullptr);
    EXPECT_EQ(Value("EventMessageFile"), String("EDKMSG.DLL"));
    // Stored as REG_SZ, so the reference is not expanded.
    EXPECT_EQ(Value("ParameterMessageFile"), String("%SystemRoot%\\System32\\kernel32.dll"));
    EXPECT_EQ(Value("CategoryMessageFile"), String(ModulePath()));
    std::vector<BYTE> seven(4);
    DWORD dwSeven = 7;
    // TypesSupported is 7, the error, warning and information bits (1, 2 and 4), compared as the
    // four bytes the registry holds.
    std::memcpy(seven.data(), &dwSeven, 4);
    EXPECT_EQ(Value("TypesSupported"), std::make_pair(REG_DWORD, seven));
}

TEST_F(EventLogWriter, MissingFilesDefaultToTheModulePath)
{
    // With every file null, the event and category files both default to this process's path.
    ASSERT_EQ(HrOpenEventSource("Tarnwick", nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Value("EventMessageFile"), String(ModulePath()));
    EXPECT_EQ(Value("CategoryMessageFile"), String(ModulePath()));
    ASSERT_EQ(HrCloseEventSource(), S_OK);

    // A module path in the second argument takes the place of the process path as the event
    // message file's default, while explicit parameter and category files are stored as given.
    ASSERT_EQ(HrOpenEventSource("Tarnwick", "C:\\AGENT\\AGENT.EXE", nullptr, "PARAMS.DLL", "CATS.DLL", nullptr), S_OK);
    EXPECT_EQ(Value("EventMessageFile"), String("C:\\AGENT\\AGENT.EXE"));
    EXPECT_EQ(Value("ParameterMessageFile"), String("PARAMS.DLL"));
    EXPECT_EQ(Value("CategoryMessageFile"), String("CATS.DLL"));
}

TEST_F(EventLogWriter, OneSourceAtATimeAndReopeningWritesTheValuesAgain)
{
    HANDLE hFirst = nullptr, hSecond = nullptr;
    ASSERT_EQ(HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, &hFirst), S_OK);
    // A second open while one source is open fails with E_FAIL, gives no handle and leaves the
    // first source in use, so the next entry is logged under it.
    EXPECT_EQ(HrOpenEventSource("Other", nullptr, "EDKMSG.DLL", nullptr, nullptr, &hSecond), E_FAIL);
    EXPECT_EQ(hSecond, nullptr);
    LogWith(EVENT_AGENT_INFORMATION, std::array<LPCSTR, 1>{"still the first"}, std::array<LONG, 0>{});
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["source"], "Tarnwick");

    EXPECT_EQ(HrCloseEventSource(), S_OK);
    EXPECT_EQ(HrCloseEventSource(), S_OK);  // nothing open
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, szSourceKey, 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
    // Length 2 covers "X" and its NUL. The reopen must overwrite this value rather than keep it.
    RegSetValueExA(hKey, "EventMessageFile", 0, REG_SZ, reinterpret_cast<const BYTE*>("X"), 2);
    RegCloseKey(hKey);
    EXPECT_EQ(Open(), S_OK);
    EXPECT_EQ(Value("EventMessageFile"), String("EDKMSG.DLL"));
}

TEST_F(EventLogWriter, EventsWrittenByTheAgentReadBackWithTheirMessageText)
{
    ASSERT_EQ(Open(), S_OK);
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "Tarnwick started.", 0);
    LogAgentEvent(EVENT_AGENT_ERROR, 1, "The run failed.\r\nMailbox: Alice Archer", 0);
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    // Records are numbered from 1. The message is the message file's text with the string
    // inserted.
    EXPECT_EQ(events[0]["record"], 1);
    EXPECT_EQ(events[0]["event_id"], "0x60000000");
    EXPECT_EQ(events[0]["type"], "information");
    EXPECT_EQ(events[0]["category"], 0);
    EXPECT_EQ(events[0]["computer"], "MAILHOST");
    EXPECT_EQ(events[0]["strings"], nlohmann::json::array({"Tarnwick started."}));
    EXPECT_EQ(events[0]["message"], "Agent information: Tarnwick started.");
    EXPECT_EQ(events[1]["record"], 2);
    EXPECT_EQ(events[1]["event_id"], "0xE0000002");
    EXPECT_EQ(events[1]["type"], "error");
    EXPECT_EQ(events[1]["message"], "Agent error: The run failed.\r\nMailbox: Alice Archer");
    EXPECT_TRUE(simhost::debug_output::lines().empty());
}

TEST_F(EventLogWriter, LoggingWithoutASourceLeavesTwoDebuggerLinesAndTheLastError)
{
    // Logging with no source open leaves the caller's last error as it was.
    SetLastError(ERROR_ACCESS_DENIED);
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "lost", 0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(simhost::debug_output::lines(),
              Failure("Event log is not open in LogEventCommon()\n", "0x60000000"));
}

TEST_F(EventLogWriter, TheLimitsOfOneEntry)
{
    ASSERT_EQ(Open(), S_OK);
    struct Case {
        const char* name;
        void (*log)();
        // Each case fills just one of these fields: inserts for an accepted entry, reason for a
        // refused one.
        std::size_t inserts;  // when reported
        const char* reason;   // when refused
    };
    // The limit is 20 inserts in all, strings and codes together. 19 strings and 2 codes make 21
    // and are refused as too many codes, while 20 of either kind alone pass. A null string refuses
    // the whole entry.
    const Case cases[] = {
        {"20 strings", LogCounts<20, 0>, 20, nullptr},
        {"21 strings", LogCounts<21, 0>, 0, "Too many string parameters in LogEventCommon()\n"},
        {"19 strings and 2 codes", LogCounts<19, 2>, 0, "Too many error code parameters in LogEventCommon()\n"},
        {"0 strings and 20 codes", LogCounts<0, 20>, 20, nullptr},
        {"a null string",
         [] { LogWith(EVENT_AGENT_INFORMATION, std::array<LPCSTR, 3>{"a", nullptr, "c"}, std::array<LONG, 0>{}); }, 0,
         "Invalid string parameter in LogEventCommon()\n"},
    };
    // Counts only the accepted entries, since a refused one writes no event.
    std::size_t cExpected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simhost::debug_output::clear();
        c.log();
        if (c.reason != nullptr) {
            EXPECT_EQ(simhost::debug_output::lines(), Failure(c.reason, "0x60000000"));
            continue;
        }
        EXPECT_TRUE(simhost::debug_output::lines().empty());
        auto events = Events();
        ASSERT_EQ(events.size(), ++cExpected);
        EXPECT_EQ(events.back()["strings"].size(), c.inserts);
    }
    // The last accepted entry is the one with 0 strings and 20 codes, so its inserts run from
    // "%%0" to "%%19".
    auto codes = Events().back()["strings"];
    EXPECT_EQ(codes[0], "%%0");
    EXPECT_EQ(codes[19], "%%19");
}

TEST_F(EventLogWriter, ErrorCodesBecomeParameterInsertsAfterTheStrings)
{
    ASSERT_EQ(Open(), S_OK);
    // The smallest LONG is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // a LONG. Codes print as signed decimals after the strings.
    LogAgentEvent(EVENT_AGENT_ERROR, 2, "first", "second", 3, static_cast<LONG>(5), static_cast<LONG>(-1),
                  static_cast<LONG>(-2147483647 - 1));
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["strings"], nlohmann::json::array({"first", "second", "%%5", "%%-1", "%%-2147483648"}));
}

TEST_F(EventLogWriter, TheEntryTypeFollowsTheSeverityBits)
{
    ASSERT_EQ(Open(), S_OK);
    // The type follows the top two bits: 11 is error, 10 is warning, and 01 and 00 are
    // information. For example, 0xBFFFFFFF has top bits 10 and gives a warning.
    const std::pair<DWORD, const char*> cases[] = {
        {0xC0000000, "error"},       {0xFFFFFFFF, "error"},       {0x80000000, "warning"},
        {0xBFFFFFFF, "warning"},     {0x40000000, "information"}, {0x7FFFFFFF, "information"},
        {0x00000000, "information"}, {0x3FFFFFFF, "information"},
    };
    for (const auto& [dwId, pszType] : cases) LogAgentEvent(dwId, 1, "x", 0);
    auto events = Events();
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(events[i]["type"], cases[i].second) << i;
}

TEST_F(EventLogWriter, TheWideFormTakesUtf16Strings)
{
    ASSERT_EQ(Open(), S_OK);
    LogWide(EVENT_AGENT_INFORMATION, 2, u"Gr\u00fc\u00dfe", u"two", 1, static_cast<LONG>(5));
    // A null wide string refuses this second entry, so only the first is written.
    LogWide(EVENT_AGENT_INFORMATION, 1, static_cast<LPCWSTR>(nullptr), 0);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["strings"], nlohmann::json::array({"Gr\u00fc\u00dfe", "two", "%%5"}));
    EXPECT_EQ(simhost::debug_output::lines(), Failure("Invalid string parameter in LogEventCommon()\n", "0x60000000"));
}

TEST_F(EventLogWriter, AFailedReportIsToldOnlyToTheDebugger)
{
    ASSERT_EQ(Open(), S_OK);
    // ReportEventA fails with ERROR_NOT_ENOUGH_MEMORY, but the caller's last error of
    // ERROR_FILE_NOT_FOUND must survive. Only the debugger lines record the failure.
    simhost::faults::inject("ReportEventA", {ERROR_NOT_ENOUGH_MEMORY, std::nullopt});
    SetLastError(ERROR_FILE_NOT_FOUND);
    LogAgentEvent(EVENT_AGENT_ERROR, 1, "x", 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(simhost::debug_output::lines(), Failure("ReportEvent() failed in LogEventCommon()\n", "0xe0000002"));
    EXPECT_TRUE(Events().empty());
}

TEST_F(EventLogWriter, OpenFailuresLeaveNoSourceOpen)
{
    struct Case {
        const char* call;
        unsigned skip;
        HRESULT hr;
    };
    const Case cases[] = {
        {"GetModuleFileNameA", 0, E_FAIL},
        {"RegCreateKeyExA", 0, E_FAIL},
        {"RegSetValueExA", 1, static_cast<HRESULT>(0x80070005)},  // the second value, access denied
        {"RegisterEventSourceA", 0, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        simhost::faults::inject(c.call, {ERROR_ACCESS_DENIED, std::nullopt}, c.skip);
        EXPECT_EQ(HrOpenEventSource("Tarnwick", nullptr, nullptr, nullptr, nullptr, nullptr), c.hr);
        simhost::debug_output::clear();
        // After each failed open, logging finds no source open.
        LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "x", 0);
        EXPECT_EQ(simhost::debug_output::lines(), Failure("Event log is not open in LogEventCommon()\n", "0x60000000"));
        simhost::faults::clear();
    }
}

TEST_F(EventLogWriter, AValueNotWrittenStopsTheLaterOnes)
{
    // The first value is written, and the failure of the second stops the remaining two.
    simhost::faults::inject("RegSetValueExA", {ERROR_ACCESS_DENIED, std::nullopt}, 1);
    EXPECT_EQ(Open(), static_cast<HRESULT>(0x80070005));
    EXPECT_TRUE(Value("EventMessageFile"));
    EXPECT_FALSE(Value("ParameterMessageFile"));
    EXPECT_FALSE(Value("CategoryMessageFile"));
    EXPECT_FALSE(Value("TypesSupported"));
}

TEST_F(EventLogWriter, AKeyThatDoesNotCloseFailsTheOpenButLeavesTheSourceOpen)
{
    // Only the key close fails. The source is already registered and keeps working, although the
    // open reports E_FAIL.
    simhost::faults::inject("RegCloseKey", {ERROR_INVALID_HANDLE, std::nullopt});
    HANDLE hSource = nullptr;
    EXPECT_EQ(HrOpenEventSource("Tarnwick", nullptr, "EDKMSG.DLL", nullptr, nullptr, &hSource), E_FAIL);
    EXPECT_NE(hSource, nullptr);
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "logged all the same", 0);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(EventLogWriter, AFailedDeregisterStillForgetsTheSource)
{
    ASSERT_EQ(Open(), S_OK);
    simhost::faults::inject("DeregisterEventSource", {ERROR_INVALID_HANDLE, std::nullopt});
    // The close reports the failure but still drops the source, so logging finds none open and a
    // new open succeeds.
    EXPECT_EQ(HrCloseEventSource(), E_FAIL);
    LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "x", 0);
    EXPECT_EQ(simhost::debug_output::lines(), Failure("Event log is not open in LogEventCommon()\n", "0x60000000"));
    EXPECT_EQ(Open(), S_OK);
}

TEST_F(EventLogWriter, ASourceNameTooLongForTheKeyPathIsRefused)
{
    // The key path holds 260 characters, 55 of them fixed.
    EXPECT_EQ(HrOpenEventSource(std::string(206, 'S').c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(HrOpenEventSource(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    // The fixed part is 55 characters, so 205 more make 260 and are accepted, while 206 make 261
    // and are refused. A null name is refused too.
    EXPECT_EQ(HrOpenEventSource(std::string(205, 'S').c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(EventLogWriter, ClosingWhileOtherThreadsLogLosesNothingHalfWay)
{
    ASSERT_EQ(Open(), S_OK);
    constexpr int cThreads = 3, cEach = 20;
    std::atomic<int> cStarted{0};
    std::vector<std::thread> rgThreads;
    for (int t = 0; t < cThreads; t++) {
        rgThreads.emplace_back([&] {
            cStarted++;
            for (int i = 0; i < cEach; i++) LogAgentEvent(EVENT_AGENT_INFORMATION, 1, "busy", 0);
        });
    }
    while (cStarted < cThreads) std::this_thread::yield();
    EXPECT_EQ(HrCloseEventSource(), S_OK);
    for (auto& thread : rgThreads) thread.join();

    // Every entry was either written whole or refused as "not open", never sent to a dead handle.
    auto cWritten = Events().size();
    std::size_t cRefused = 0;
    for (const auto& line : simhost::debug_output::lines()) {
        EXPECT_NE(line, "ReportEvent() failed in LogEventCommon()\n");
        if (line == "Event log is not open in LogEventCommon()\n") cRefused++;
    }
    // The 3 threads each log 20 entries, and each of the 60 is either in the log or counted as
    // refused.
    EXPECT_EQ(cWritten + cRefused, static_cast<std::size_t>(cThreads * cEach));
}

}  // namespace
