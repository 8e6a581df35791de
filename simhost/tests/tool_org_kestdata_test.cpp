// `simhost org load` and `simhost kestdata`, run as a person would: the example
// organisation and configuration, the values in every form, and the mistakes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "machine/agent_configuration.h"
#include "machine/directory.h"
#include "machine/organisation.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

using simhost::testing::run_tool;

class ToolOrganisation : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) const
    {
        auto path = machine.directory() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    simhost::testing::ToolResult run(const std::vector<std::string>& arguments) const
    {
        return run_tool(machine.directory(), arguments);
    }

    simhost::testing::TempMachine machine;
};

TEST_F(ToolOrganisation, TheExampleKestDataReadsBackExactlyAsWritten)
{
    auto loaded = run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    auto written = run({"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    auto shown = run({"kestdata", "show", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    std::ifstream example(std::string(EXAMPLES_DIR) + "/kestdata.json");
    EXPECT_EQ(nlohmann::json::parse(shown.out), nlohmann::json::parse(example));
}

TEST_F(ToolOrganisation, EveryValueFormReadsBack)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    auto values = nlohmann::json::parse(R"([
        "Grüße", 2147483647, -2147483648, false,
        {"type": "PT_I2", "value": -32768},
        {"type": "PT_R4", "value": 0.5},
        {"type": "PT_DOUBLE", "value": 1.25},
        {"type": "PT_CURRENCY", "value": 12345678},
        {"type": "PT_APPTIME", "value": 45000.5},
        {"type": "PT_ERROR", "value": 2147746063},
        {"type": "PT_I8", "value": -9000000000},
        {"type": "PT_SYSTIME", "value": 133537247999990000},
        {"type": "PT_UNICODE", "value": "€ and 日本"},
        {"type": "PT_CLSID", "value": "00020303-0000-0000-c000-000000000046"},
        {"type": "PT_BINARY", "value": ""},
        {"type": "PT_BINARY", "value": "00FF7F"},
        {"type": "PT_MV_LONG", "value": [1, -2, 3]},
        {"type": "PT_MV_STRING8", "value": ["a", "", "c"]},
        {"type": "PT_MV_UNICODE", "value": ["x", "yz"]},
        {"type": "PT_MV_BINARY", "value": ["01", ""]},
        {"type": "PT_MV_CLSID", "value": ["00020303-0000-0000-c000-000000000046"]},
        {"type": "PT_MV_I8", "value": []}
    ])");
    ASSERT_EQ(run({"kestdata", "set", file("values.json", values.dump()), "--section", "Other"}).exit_code, 0);
    auto shown = run({"kestdata", "show", "--section", "Other", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out), values);
}

TEST_F(ToolOrganisation, ASetReplacesItsSectionAndMovesTheCounter)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", file("a.json", R"(["first"])")}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", file("b.json", R"(["other"])"), "--section", "kestdata"}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", file("c.json", R"(["second"])")}).exit_code, 0);

    auto database = simhost::machine::Database::open_machine();
    auto agent = simhost::machine::list_agents(database).front();
    auto sections = simhost::machine::configuration_sections(database, agent.object_id);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(simhost::machine::section_name_of(sections[0]), u"KestData");
    EXPECT_EQ(simhost::machine::section_name_of(sections[1]), u"kestdata");
    EXPECT_EQ(simhost::machine::change_counter(database, agent.object_id), 3u);
    EXPECT_EQ(nlohmann::json::parse(run({"kestdata", "show", "--json"}).out), nlohmann::json::parse(R"(["second"])"));

    // Raw bytes go in unchanged, and show says why they do not decode.
    std::string raw("K\0e\0s\0t\0D\0a\0t\0a\0\0\0\x10\x10\x10\x10\x02\0\0\0\0\0\0\0", 30);
    ASSERT_EQ(run({"kestdata", "set", "--raw", file("raw.bin", raw)}).exit_code, 0);
    auto shown = run({"kestdata", "show"});
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_EQ(shown.err, "simhost: the section KestData does not decode: the version is not 1\n");
}

// Values that point more than once at the same bytes take more than the value area
// holds; show refuses them at the first value that no longer fits, before it reads any
// later value, so a small blob never turns into a huge listing.
TEST_F(ToolOrganisation, ShowRefusesValuesThatTakeMoreThanTheValueArea)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    auto le32 = [](uint32_t value) {
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
        return bytes;
    };
    auto record = [&](uint32_t tag, uint32_t first, uint32_t second) { return le32(tag) + le32(0) + le32(first) + le32(second); };
    const uint32_t string8 = 0x001E;
    struct Case {
        const char* what;
        std::string records;
        std::string data;
    } cases[] = {
        {"two strings at one offset, then a value of no known type",
         record(0x68000000 | string8, 48, 0) + record(0x68010000 | string8, 48, 0) + record(0x68020999, 0, 0),
         std::string("SRV1", 5)},
        {"a thousand binaries over the same bytes", [&] {
             std::string records;
             for (int i = 0; i < 1000; ++i) records += record(0x68000102, 4096, 16000);
             return records;
         }(),
         std::string(4096, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t count = static_cast<uint32_t>(c.records.size() / 16);
        std::string blob = std::string("K\0e\0s\0t\0D\0a\0t\0a\0\0\0", 18) + le32(0x10101010) + le32(1) +
                           le32(count) + c.records + c.data;
        ASSERT_EQ(run({"kestdata", "set", "--raw", file("raw.bin", blob)}).exit_code, 0);
        auto shown = run({"kestdata", "show", "--json"});
        EXPECT_EQ(shown.exit_code, 1);
        EXPECT_EQ(shown.out, "");
        EXPECT_EQ(shown.err,
                  "simhost: the section KestData does not decode: the values take more bytes than the value area holds\n");
    }
}

TEST_F(ToolOrganisation, LoadWritesTheSiteAndTheAgentsObject)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    // Loading again replaces the organisation, configuration included.
    ASSERT_EQ(run({"kestdata", "set", file("a.json", R"(["x"])")}).exit_code, 0);
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);

    auto database = simhost::machine::Database::open_machine();
    auto agents = simhost::machine::list_agents(database);
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(agents[0].service, "Tarnwick");
    EXPECT_EQ(agents[0].server, "SRV1");
    auto object = simhost::machine::directory_object(database, agents[0].object_id);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->dn, "/o=Org/ou=Site/cn=Recipients/cn=Tarnwick");
    EXPECT_EQ(simhost::machine::change_counter(database, object->id), 0u);
    EXPECT_TRUE(simhost::machine::configuration_sections(database, object->id).empty());
    auto site = simhost::machine::find_site(database, agents[0].site_id);
    EXPECT_EQ(site->servers, (std::vector<std::string>{"SRV1", "SRV2"}));

    auto parameters = run({"reg", "get", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tarnwick\\Parameters", "--json"});
    ASSERT_EQ(parameters.exit_code, 0) << parameters.err;
    std::map<std::string, std::string> values;
    auto listing = nlohmann::json::parse(parameters.out);
    for (const auto& value : listing["values"]) {
        EXPECT_EQ(value["type"], "REG_SZ");
        values[value["name"]] = value["data"];
    }
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"HomeDSA", "SRV1"},
                                                          {"SiteDN", "/o=Org/ou=Site/cn=Recipients/cn="},
                                                          {"ObjectGUID", "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"},
                                                          {"CommonName", "Tarnwick"}}));
}

TEST_F(ToolOrganisation, MistakesNameTheFileAndThePlace)
{
    const std::string agent = R"("agent": {"service": "Tarnwick", "server": "SRV1", "common_name": "Tarnwick",
                                 "object_guid": "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"})";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"{\n\"organisation\": \"Org\",\n", "parse error at line 3"},
        {R"({"organisation": "Org", "site": "Site", "servers": []})", "servers: must be an array of at least one server name"},
        {R"({"organisation": "O/x", "site": "Site", "servers": ["S"]})", "organisation: must not hold \"/\""},
        {R"({"organisation": "Org", "site": "Site", "servers": ["S", "s"]})", "servers[1]: s is named twice"},
        {R"({"organisation": "Org", "site": "Site", "servers": ["S"], "extra": 1})", "extra: is not a known key"},
        {R"({"organisation": "Org", "site": "Site", "servers": ["SRV2"], )" + agent + "}",
         "agent.server: SRV1 is not one of the servers"},
        {R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "agent": {"service": "T", "server": "SRV1",
            "common_name": "T", "object_guid": "{3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3}"}})",
         "agent.object_guid: must be a GUID"},
        {R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "agent": {"service": "T", "server": "SRV1",
            "common_name": "Tab\there", "object_guid": "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"}})",
         "agent.common_name: must not hold control characters"},
        {R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "containers": [{"name": "Re/cipients"}]})",
         "containers[0].name: must not hold \"/\""},
    };
    for (const Case& c : cases) {
        auto path = file("org.json", c.text);
        auto result = run({"org", "load", path});
        EXPECT_EQ(result.exit_code, 1) << c.text;
        EXPECT_EQ(result.err.rfind("simhost: " + path + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST_F(ToolOrganisation, KestDataMistakes)
{
    auto none = run({"kestdata", "show"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "simhost: no agent: load an organisation with an agent first (simhost org load)\n");

    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    struct Case {
        std::string values;
        std::string message;
    };
    const Case cases[] = {
        {R"({"a": 1})", "must be a JSON array of values"},
        {R"([1, 2.5])", "[1]: must be a string, an integer, true or false"},
        {R"([4294967296])", "[0]: is out of range"},
        {R"([{"type": "PT_OBJECT", "value": 1}])", "[0].type: PT_OBJECT is not a type of the section format"},
        {R"([{"type": "PT_I2", "value": 40000}])", "[0].value: is out of range"},
        {R"([{"type": "PT_BINARY", "value": "0G"}])", "[0].value: must be hexadecimal text"},
        {R"([{"type": "PT_MV_LONG", "value": [1, "x"]}])", "[0].value[1]: must be an integer"},
        {R"(["日本"])", "[0]: holds a character the ANSI code page does not have"},
        {R"([{"type": "PT_LONG"}])", "[0].value: is missing"},
    };
    for (const Case& c : cases) {
        auto path = file("values.json", c.values);
        auto result = run({"kestdata", "set", path});
        EXPECT_EQ(result.exit_code, 1) << c.values;
        EXPECT_EQ(result.err.rfind("simhost: " + path + ": " + c.message, 0), 0u) << result.err;
    }
    auto missing = run({"kestdata", "show", "--section", "Nothing"});
    EXPECT_EQ(missing.err, "simhost: the agent Tarnwick has no section Nothing\n");
    EXPECT_EQ(run({"kestdata", "show", "--service", "Other"}).err, "simhost: no agent of the service Other (simhost org load)\n");
}

}  // namespace
