// `simhost eventlog` and `simhost reg` as scripts use them: writing, listing with message
// texts formatted like an event viewer does, clearing, and the registry commands.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "machine/database.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using simhost::testing::run_tool;

class ToolEventLog : public ::testing::Test {
protected:
    nlohmann::json json(const std::vector<std::string>& words)
    {
        auto result = run_tool(machine_.directory(), words);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }
    void ok(const std::vector<std::string>& words)
    {
        auto result = run_tool(machine_.directory(), words);
        EXPECT_EQ(result.exit_code, 0) << result.err;
    }

    simhost::testing::TempMachine machine_;
};

TEST_F(ToolEventLog, MessagesComeFromTheSourcesMessageFiles)
{
    auto drive = machine_.directory() / "drive_c";
    fs::create_directories(drive / "Monitor");
    // The text ends in %0, which in message-file text ends the message without a trailing newline,
    // so the formatted message equals the one-line string checked below.
    std::ofstream(drive / "Monitor" / "MONMSG.TXT") << "MessageId=0xC00003E8\n"
                                                      "Service %1 stopped: %2%0\n"
                                                      ".\n";
    std::ofstream(drive / "WINNT" / "system32" / "params.dll") << "MessageId=5\nAccess is denied.\n.\n";
    const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Monitor";
    // The source is registered under the Application log's key. ParameterMessageFile is set
    // without --type, yet its %SystemRoot% path still leads to the params.dll written under
    // drive_c\WINNT\system32 above.
    ok({"reg", "set", key, "EventMessageFile", "--type", "REG_EXPAND_SZ", "C:\\monitor\\monmsg.txt"});
    ok({"reg", "set", key, "ParameterMessageFile", "%SystemRoot%\\System32\\PARAMS.DLL"});

    // %1 becomes Spooler. %%5 is looked up as message 5 in the ParameterMessageFile, giving
    // "Access is denied.". The source is given in lower case and still matches the registered
    // Monitor key.
    ok({"eventlog", "write", "--source", "monitor", "--id", "0xC00003E8", "--string", "Spooler", "--string", "%%5",
        "--time", "2024-03-11T23:59:30"});
    // The identifier's severity bits alone would give another type, and the explicit --type wins
    // over them. MONMSG.TXT holds no message 0x40000001, so this record's message is null.
    ok({"eventlog", "write", "--source", "Monitor", "--id", "0x40000001", "--type", "audit_success"});
    ok({"eventlog", "write", "--source", "Other", "--id", "7"});

    // Records list in the order they were written, so index 0 is the first write.
    auto events = json({"eventlog", "list", "--json"});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["message"], "Service Spooler stopped: Access is denied.");
    EXPECT_EQ(events[0]["type"], "error");  // from the identifier's severity bits
    EXPECT_EQ(events[0]["event_id"], "0xC00003E8");
    EXPECT_EQ(events[1]["type"], "audit_success");
    EXPECT_EQ(events[1]["message"], nullptr);  // the file has no such message
    EXPECT_EQ(events[2]["message"], nullptr);  // no registration at all
    // Source filtering ignores case: MONITOR matches the two Monitor events but not the Other one.
    EXPECT_EQ(json({"eventlog", "list", "--source", "MONITOR", "--json"}).size(), 2u);

    // A broken message file is named with its line.
    std::ofstream(drive / "Monitor" / "MONMSG.TXT") << "MessageId=0xC00003E8\nno end\n";
    auto broken = run_tool(machine_.directory(), {"eventlog", "list"});
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_NE(broken.err.find("MONMSG.TXT:1"), std::string::npos) << broken.err;
}

TEST_F(ToolEventLog, EachComputerAndLogHasItsOwnRecords)
{
    ok({"computer", "add", "SRV2"});
    ok({"eventlog", "write", "--source", "S", "--id", "1"});
    // srv2 finds the computer added as SRV2. Record numbers are counted per computer, so SRV2's
    // first record is number 1 even though the local computer already holds one.
    ok({"eventlog", "write", "--source", "S", "--id", "2", "--computer", "srv2"});
    ok({"eventlog", "write", "--source", "S", "--id", "3", "--computer", "SRV2", "--log", "system"});
    // Without --log only the Application log is listed, so of SRV2's two records just the one
    // written without --log appears; the System record needs --log, and the log name is matched
    // regardless of case.
    auto remote = json({"eventlog", "list", "--computer", "SRV2", "--json"});
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0]["record"], 1);
    EXPECT_EQ(remote[0]["computer"], "SRV2");
    EXPECT_EQ(json({"eventlog", "list", "--computer", "SRV2", "--log", "System", "--json"}).size(), 1u);

    // Clearing SRV2's log leaves the local computer's record in place, as the last listing shows.
    ok({"eventlog", "clear", "--computer", "SRV2"});
    EXPECT_TRUE(json({"eventlog", "list", "--computer", "SRV2", "--json"}).empty());
    EXPECT_EQ(json({"eventlog", "list", "--json"}).size(), 1u);
}

TEST_F(ToolEventLog, ARowDamagedByHandIsNamedAndPassedOver)
{
    // Each case damages one column of record 2 with SQL, as a hand edit would, and gives the text
    // the single damage report must contain.
    struct Case {
        const char* what;
        const char* change;  // applied to the second of three records
        const char* damage;
    };
    // 100000000000 is wider than 32 bits, X'41' is one byte with no end so no whole string is
    // found in it, and 9223372036854775807 is the largest signed 64-bit value.
    const Case cases[] = {
        {"a negative string count", "string_count = -1", "its string count -1 is not the 1 strings it holds"},
        {"a string count past memory", "string_count = 100000000000",
         "its string count 100000000000 is not the 1 strings it holds"},
        {"strings without their end", "strings = X'41'", "its string count 1 is not the 0 strings it holds"},
        {"a time past every file time", "time_generated = 9223372036854775807", "lies outside 1601 to 30828"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first restarts the numbering, so "two" is always record 2 and the UPDATE below
        // hits it.
        ok({"eventlog", "clear"});
        for (const char* text : {"one", "two", "three"})
            ok({"eventlog", "write", "--source", "Test", "--id", "0x1", "--string", text});
        // Writes straight into the machine's database, past every check the tool's write command
        // makes.
        simhost::machine::Database::open(machine_.directory())
            .exec(std::string("UPDATE event_records SET ") + c.change + " WHERE record_number = 2");
        // Both output forms must pass over the damaged row, print exactly one stderr line naming
        // it, and still exit 0.
        for (bool asJson : {true, false}) {
            std::vector<std::string> words{"eventlog", "list", "--source", "Test"};
            if (asJson) words.push_back("--json");
            auto result = run_tool(machine_.directory(), words);
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_NE(result.err.find("simhost: record 2 of the Application log of SIMHOST is damaged ("),
                      std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find(c.damage), std::string::npos) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            if (asJson) {
                auto records = nlohmann::json::parse(result.out);
                ASSERT_EQ(records.size(), 2u);
                EXPECT_EQ(records[0]["strings"], nlohmann::json({"one"}));
                EXPECT_EQ(records[1]["strings"], nlohmann::json({"three"}));
            } else {
                EXPECT_NE(result.out.find("three"), std::string::npos) << result.out;
                EXPECT_EQ(result.out.find("two"), std::string::npos) << result.out;
            }
        }
    }
}

TEST_F(ToolEventLog, MistakesAreOneClearLine)
{
    struct Case {
        std::vector<std::string> words;
        int exit_code;
        const char* says;
    };
    // Exit code 2 marks a command line the tool cannot accept, and 1 a well-formed command that
    // fails. 0x1FFFFFFFF is wider than 32 bits, and -1 lies below what REG_DWORD can hold.
    const Case cases[] = {
        {{"eventlog", "write", "--source", "S", "--id", "0x1FFFFFFFF"}, 2, "--id"},
        {{"eventlog", "write", "--id", "1"}, 2, "--source"},
        {{"eventlog", "write", "--source", "S", "--id", "1", "--type", "fatal"}, 2, "--type"},
        {{"eventlog", "write", "--source", "S", "--id", "1", "--time", "yesterday"}, 2, "--time"},
        {{"eventlog", "list", "--computer", "NOWHERE"}, 1, "NOWHERE"},
        {{"eventlog", "list", "--log", "Custom"}, 1, "Custom"},
        {{"reg", "get", "HKLM\\Nothing"}, 1, "no key"},
        {{"reg", "set", "HKXX\\A", "v", "d"}, 2, "key path"},
        {{"reg", "set", "HKLM\\A", "v", "--type", "REG_DWORD", "-1"}, 2, "REG_DWORD"},
        {{"reg", "set", "HKLM\\A", "v", "--type", "REG_MULTI_SZ", "x"}, 2, "--type"},
        {{"reg", "delete", "HKLM"}, 1, "root"},
    };
    for (const auto& c : cases) {
        auto result = run_tool(machine_.directory(), c.words);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST_F(ToolEventLog, RegistryKeysAndValuesReadBackAndGo)
{
    const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tarnwick\\Parameters";
    ok({"reg", "set", key, "HomeDSA", "SRV1"});
    // The same key spelled in lower case: key paths match regardless of case, so this adds a
    // second value to the key above. 4294967295 is the largest value REG_DWORD holds.
    ok({"reg", "set", "hklm\\system\\currentcontrolset\\services\\tarnwick\\parameters", "Limit", "--type",
        "REG_DWORD", "4294967295"});
    ok({"reg", "set", key, "Site", "Caf\u00e9"});  // kept in the ANSI code page, shown as UTF-8

    auto whole = json({"reg", "get", key, "--json"});
    // key.substr(4) drops "HKLM", so the listed key is "HKEY_LOCAL_MACHINE" followed by
    // \SYSTEM\CurrentControlSet\..., the root's full name.
    EXPECT_EQ(whole["key"], "HKEY_LOCAL_MACHINE" + key.substr(4));
    // Values come back in the order they were set, each with its type; HomeDSA was set without
    // --type and is REG_SZ.
    ASSERT_EQ(whole["values"].size(), 3u);
    EXPECT_EQ(whole["values"][0], (nlohmann::json{{"name", "HomeDSA"}, {"type", "REG_SZ"}, {"data", "SRV1"}}));
    EXPECT_EQ(whole["values"][1]["data"], 4294967295u);
    EXPECT_EQ(whole["values"][2]["data"], "Caf\u00e9");
    // The Services key holds only the one subkey made by the first set above.
    EXPECT_EQ(json({"reg", "get", "HKLM\\SYSTEM\\CurrentControlSet\\Services", "--json"})["subkeys"],
              nlohmann::json::array({"Tarnwick"}));

    // Value names also match regardless of case.
    ok({"reg", "delete", key, "homedsa"});
    EXPECT_EQ(json({"reg", "get", key, "--json"})["values"].size(), 2u);
    // Deleting a key removes its subkeys too: Parameters is gone afterwards, so get on it exits 1.
    ok({"reg", "delete", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\TARNWICK"});
    EXPECT_EQ(run_tool(machine_.directory(), {"reg", "get", key}).exit_code, 1);
    EXPECT_EQ(json({"reg", "get", "HKLM\\SYSTEM\\CurrentControlSet\\Services", "--json"})["subkeys"],
              nlohmann::json::array());
}

}  // namespace
