// `simhost org load` and `simhost kestdata`, run as a person would: the example
// organisation and configuration, the values in every form, and the mistakes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include <sys/file.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "machine/agent_configuration.h"
#include "machine/database_lock_wait.h"
#include "machine/directory.h"
#include "machine/mail_store.h"
#include "machine/organisation.h"
#include "simhost/section_blob.h"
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
    // EXAMPLES_DIR is the directory of the example files. The example organisation holds an agent,
    // which kestdata set needs.
    auto loaded = run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    auto written = run({"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    auto shown = run({"kestdata", "show", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    std::ifstream example(std::string(EXAMPLES_DIR) + "/kestdata.json");
    // Written and shown values are compared after parsing, so layout is not checked here; the next
    // test checks it.
    EXPECT_EQ(nlohmann::json::parse(shown.out), nlohmann::json::parse(example));
}

TEST_F(ToolOrganisation, EveryValueFormReadsBack)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    // One value of each form: plain strings, integers within 32 bits and booleans need no type,
    // and every other value carries its PT_ type. "Grüße" fits the ANSI code page, unlike the "日本"
    // refused in the mistakes test.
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
    // --section names the section written; without it the section is KestData, as the test of
    // replacing sections shows.
    ASSERT_EQ(run({"kestdata", "set", file("values.json", values.dump()), "--section", "Other"}).exit_code, 0);
    auto shown = run({"kestdata", "show", "--section", "Other", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out), values);
    // Printed as the values are read, in the layout of the tool's other JSON listings.
    EXPECT_EQ(shown.out, values.dump(2) + "\n");

    auto table = run({"kestdata", "show", "--section", "Other"});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    // Index 3 is followed by six spaces and index 12 by five, so every value starts in the eighth
    // column, under VALUE in "INDEX  VALUE".
    std::string expected = "INDEX  VALUE\n";
    for (std::size_t index = 0; index < values.size(); ++index)
        expected += std::to_string(index) + std::string(index < 10 ? 6 : 5, ' ') + values[index].dump() + "\n";
    EXPECT_EQ(table.out, expected);
}

// What showing a section costs, counting all the program takes as the kernel counts it
// (its largest resident size): a blob of a million empty elements once cost twenty times
// its own size, most of it the bookkeeping behind each element's decoded form.
TEST_F(ToolOrganisation, ShowTakesMemoryInProportionToTheBlobItReads)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"}).exit_code, 0);
    simhost::testing::release_free_memory();
    // The example section's peak resident size is the baseline subtracted below.
    auto small = run({"kestdata", "show", "--json"});
    ASSERT_EQ(small.exit_code, 0) << small.err;

    const uint32_t count = 1000000;
    std::size_t cbBlob = 0;
    {
        // cb is 0 for every element, so no element has bytes of its own and the blob's size comes
        // from the element count and the framing.
        std::vector<SBinary> empty(count, SBinary{0, reinterpret_cast<LPBYTE>(&empty)});
        SPropValue elements{PROP_TAG(PT_MV_BINARY, 0x6800), 0, {}};
        elements.Value.MVbin = {count, empty.data()};
        // Encodes one PT_MV_BINARY value with property id 0x6800 for section KestData; the bytes
        // are stored with --raw, and cbBlob keeps their length for the memory bound.
        auto encoded = simhost::section_blob::encode(u"KestData", {&elements, 1});
        cbBlob = encoded.size();
        ASSERT_EQ(run({"kestdata", "set", "--raw", file("raw.bin", std::string(encoded.begin(), encoded.end()))}).exit_code, 0);
    }
    simhost::testing::release_free_memory();
    struct Form {
        std::vector<std::string> arguments;
        std::size_t printed;  // "" and its separator for each element, and the frame
    } forms[] = {{{"kestdata", "show", "--json"}, 10u * count + 60}, {{"kestdata", "show"}, 3u * count + 54}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.arguments.size());
        auto large = run(form.arguments);
        ASSERT_EQ(large.exit_code, 0) << large.err;
        EXPECT_EQ(large.out.size(), form.printed);
        // The output sizes are checked everywhere, the memory bound only where the flag is set.
        if (simhost::testing::kResidentSizeIsTheProgramsOwn) {
            // The peak may exceed the small run's by at most three times the blob's size in KB: a
            // blob of 8000000 bytes would allow 23437 KB.
            EXPECT_LE(large.max_resident_kb - small.max_resident_kb, 3 * static_cast<long>(cbBlob) / 1024)
                << small.max_resident_kb << " KB for the example";
        }
    }
}

TEST_F(ToolOrganisation, ASetReplacesItsSectionAndMovesTheCounter)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    // Without --section the write goes to KestData, which c.json later replaces. --section
    // kestdata makes a second, separate section, since section names are compared with case.
    ASSERT_EQ(run({"kestdata", "set", file("a.json", R"(["first"])")}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", file("b.json", R"(["other"])"), "--section", "kestdata"}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", file("c.json", R"(["second"])")}).exit_code, 0);

    auto database = simhost::machine::Database::open_machine();
    auto agent = simhost::machine::list_agents(database).front();
    // Replacing KestData keeps it first: sections stay in the order they were made.
    auto sections = simhost::machine::configuration_sections(database, agent.object_id);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(simhost::machine::section_name_of(sections[0]), u"KestData");
    EXPECT_EQ(simhost::machine::section_name_of(sections[1]), u"kestdata");
    // Every set, to either section, moves the counter by one, so three sets give 3.
    EXPECT_EQ(simhost::machine::change_counter(database, agent.object_id), 3u);
    EXPECT_EQ(nlohmann::json::parse(run({"kestdata", "show", "--json"}).out), nlohmann::json::parse(R"(["second"])"));

    // Raw bytes go in unchanged, and show says why they do not decode.
    std::string raw("K\0e\0s\0t\0D\0a\0t\0a\0\0\0\x10\x10\x10\x10\x02\0\0\0\0\0\0\0", 30);
    ASSERT_EQ(run({"kestdata", "set", "--raw", file("raw.bin", raw)}).exit_code, 0);
    auto shown = run({"kestdata", "show"});
    EXPECT_EQ(shown.exit_code, 1);
    // set --raw stores the bytes without decoding them; only show decodes, and it fails with exit
    // 1 and this one line.
    EXPECT_EQ(shown.err, "simhost: the section KestData does not decode: the version is not 1\n");
}

// Values that point more than once at the same bytes take more than the value area
// holds; show refuses them at the first value that no longer fits, before it reads any
// later value, so a small blob never turns into a huge listing.
TEST_F(ToolOrganisation, ShowRefusesValuesThatTakeMoreThanTheValueArea)
{
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    // Gives the four bytes of value, least significant first: le32(0x68000102) yields 02, 01, 00,
    // 68.
    auto le32 = [](uint32_t value) {
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
        return bytes;
    };
    // Each value record is 16 bytes: the tag, a zero word, and two words. In the cases below 48
    // and 16000 are each the byte length of that case's records, which is where c.data begins, and
    // 4096 is the length of c.data.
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
        // 16 bytes per record gives 3 records in the first case and 1000 in the second.
        uint32_t count = static_cast<uint32_t>(c.records.size() / 16);
        // The UTF-16 name KestData with its terminator (18 bytes), the 0x10101010 word, 1, the
        // value count, then the records and the data.
        std::string blob = std::string("K\0e\0s\0t\0D\0a\0t\0a\0\0\0", 18) + le32(0x10101010) + le32(1) +
                           le32(count) + c.records + c.data;
        ASSERT_EQ(run({"kestdata", "set", "--raw", file("raw.bin", blob)}).exit_code, 0);
        // First case: two PT_STRING8 values both read "SRV1" and its NUL, 5 bytes, and take 10
        // together, so show stops there before reading the third record's type 0x0999. Second
        // case: 1000 values each claim the same 4096 bytes.
        auto shown = run({"kestdata", "show", "--json"});
        EXPECT_EQ(shown.exit_code, 1);
        // Nothing reaches stdout: the listing is refused before any of it is printed.
        EXPECT_EQ(shown.out, "");
        EXPECT_EQ(shown.err,
                  "simhost: the section KestData does not decode: the values take more bytes than the value area holds\n");
    }
}

TEST_F(ToolOrganisation, LoadWritesTheSiteAndTheAgentsObject)
{
    // Loading again replaces the organisation.
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    // The second load replaces the first, so there is one agent, not two.
    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);

    auto database = simhost::machine::Database::open_machine();
    auto agents = simhost::machine::list_agents(database);
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(agents[0].service, "Tarnwick");
    EXPECT_EQ(agents[0].server, "SRV1");
    auto object = simhost::machine::directory_object(database, agents[0].object_id);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->dn, "/o=Org/ou=Site/cn=Recipients/cn=Tarnwick");
    // The agent's object starts with counter 0 and no configuration sections.
    EXPECT_EQ(simhost::machine::change_counter(database, object->id), 0u);
    EXPECT_TRUE(simhost::machine::configuration_sections(database, object->id).empty());
    auto site = simhost::machine::find_site(database, agents[0].site_id);
    EXPECT_EQ(site->servers, (std::vector<std::string>{"SRV1", "SRV2"}));

    // The load also writes the agent service's Parameters key, every value of it as REG_SZ.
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
    // A valid agent block naming SRV1; the cases that splice it in vary only the rest.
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
        // Every message starts with "simhost: " and the file's path; the case text may come
        // anywhere after that.
        EXPECT_EQ(result.err.rfind("simhost: " + path + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

// An organisation of one container holding one mail user, whose Inbox holds `folders`
// (a JSON array) and whose container holds `containers`.
std::string small_organisation(const std::string& folders = "[]", const std::string& containers = "[]")
{
    // The recipient's alias AliceA under the container Recipients gives the DN
    // /o=Org/ou=Site/cn=Recipients/cn=AliceA that later tests look up.
    return R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "containers": [{"name": "Recipients",
        "containers": )" + containers + R"(, "recipients": [{"display_name": "Alice Archer", "alias": "AliceA",
        "type": "mailuser", "folders": [{"name": "Inbox", "folders": )" + folders + "}]}]}]}";
}

// `levels` folders (or containers), each the only one in the one before.
std::string nested(const std::string& key, std::size_t levels)
{
    std::string text = "[]";
    for (std::size_t level = levels; level > 0; --level)
        text = R"([{"name": "L)" + std::to_string(level) + R"(", ")" + key + R"(": )" + text + "}]";
    return text;
}

std::string repeated(const std::string& part, std::size_t times)
{
    // repeated(".folders[0]", 2) gives ".folders[0].folders[0]".
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

TEST_F(ToolOrganisation, NestingDeeperThanTheLimitIsRefusedWithItsPath)
{
    // The Inbox is the first level of folders; the containers' first level is Recipients.
    auto deepest = run({"org", "load", file("deep.json", small_organisation(nested("folders", 199)))});
    EXPECT_EQ(deepest.exit_code, 0) << deepest.err;

    struct Case {
        std::string text;
        std::string path;
        std::string message;
    };
    // With 200 nested there are 201 levels, and the path names the 201st: folders[0] followed by
    // 200 ".folders[0]". For containers, Recipients plus 200 nested containers also makes 201.
    const Case cases[] = {
        {small_organisation(nested("folders", 200)),
         "containers[0].recipients[0].folders[0]" + repeated(".folders[0]", 200),
         ": nests folders deeper than 200 levels\n"},
        {small_organisation("[]", nested("containers", 200)), "containers[0]" + repeated(".containers[0]", 200),
         ": nests containers deeper than 200 levels\n"},
    };
    for (const Case& c : cases) {
        auto path = file("org.json", c.text);
        auto result = run({"org", "load", path});
        EXPECT_EQ(result.exit_code, 1);
        // The whole of stderr is compared, path and message on one line.
        EXPECT_EQ(result.err, "simhost: " + path + ": " + c.path + c.message);
    }
}

TEST_F(ToolOrganisation, AnOrganisationOfAnyDepthCanBeReplaced)
{
    auto organisation = file("org.json", small_organisation());
    ASSERT_EQ(run({"org", "load", organisation}).exit_code, 0);
    // Chains far deeper than a file may give, as a program's own folders could make them.
    {
        namespace machine = simhost::machine;
        auto database = machine::Database::open_machine();
        auto alice = machine::find_directory_object(database, "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
        ASSERT_TRUE(alice);
        auto store = machine::find_mail_store_of_owner(database, alice->id);
        database.transaction([&] {
            // Each step adds a folder inside the one before and a container object under the one
            // before, in one transaction, past the file loader's 200-level limit, so both chains
            // end 1000 levels deep.
            int64_t folder = *store->inbox;
            std::optional<int64_t> container = alice->parent_id;
            for (int level = 0; level < 1000; ++level) {
                folder = machine::add_folder(database, store->id, folder, "Level").id;
                container = machine::add_directory_object(database, alice->site_id, container,
                                                          "/o=Org/ou=Site/cn=Deep" + std::to_string(level),
                                                          "Deep", "container")
                                .id;
            }
        });
    }
    // Reloading must remove chains of any depth: afterwards neither Deep objects nor Level folders
    // remain.
    auto replaced = run({"org", "load", organisation});
    EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
    auto database = simhost::machine::Database::open_machine();
    EXPECT_FALSE(simhost::machine::find_directory_object(database, "/o=Org/ou=Site/cn=Deep0"));
    EXPECT_EQ(database.query_one("SELECT count(*) FROM mail_folders WHERE name = 'Level'")->integer(0), 0);
}

// An agent that runs while its organisation is loaded again goes on reading its
// configuration: a replace keeps the object, its id and its configuration when the new
// organisation has its DN again, and says which configuration it drops when not.
TEST_F(ToolOrganisation, AReplaceKeepsTheConfigurationOfAnObjectStillThereAndNamesWhatItDrops)
{
    const std::string example = std::string(EXAMPLES_DIR) + "/organisation.json";
    // The example without its agent block; loading it leaves the agent's DN out of the
    // organisation.
    auto withoutAgent = nlohmann::json::parse(std::ifstream(example));
    withoutAgent.erase("agent");
    ASSERT_EQ(run({"org", "load", example}).exit_code, 0);
    ASSERT_EQ(run({"kestdata", "set", file("a.json", R"(["x"])")}).exit_code, 0);
    // Returns the first agent's object id, or nothing when no agent remains.
    auto agent_object = [] {
        auto database = simhost::machine::Database::open_machine();
        auto agents = simhost::machine::list_agents(database);
        return agents.empty() ? std::optional<int64_t>() : agents[0].object_id;
    };
    int64_t object = agent_object().value();

    struct Case {
        const char* what;
        std::string file;
        bool kept;
        std::string err;
    } cases[] = {
        {"the same organisation", example, true, ""},
        {"an organisation without the agent", file("without.json", withoutAgent.dump()), false,
         "org load: /o=Org/ou=Site/cn=Recipients/cn=Tarnwick is no longer in the organisation: its configuration "
         "(sections KestData) was dropped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = run({"org", "load", c.file});
        ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
        // Reloading the same organisation writes nothing to stderr. The file without the agent
        // names the DN and its dropped sections on stderr but still exits 0.
        EXPECT_EQ(loaded.err, c.err);
        auto shown = run({"kestdata", "show", "--json"});
        EXPECT_EQ(shown.exit_code == 0, c.kept) << shown.err;
        if (!c.kept) continue;
        EXPECT_EQ(nlohmann::json::parse(shown.out), nlohmann::json::parse(R"(["x"])"));
        // Kept means the same object id and a counter still at 1, from the one set above.
        EXPECT_EQ(agent_object(), object);
        auto database = simhost::machine::Database::open_machine();
        EXPECT_EQ(simhost::machine::change_counter(database, object), 1u);
    }
    // Back again, the agent's object starts without a configuration.
    ASSERT_EQ(run({"org", "load", example}).exit_code, 0);
    auto database = simhost::machine::Database::open_machine();
    // The agent's object comes back with no sections, so the dropped configuration is not
    // restored.
    EXPECT_TRUE(simhost::machine::configuration_sections(database, agent_object().value()).empty());
}

// The load writes without the references' row by row checks, and checks them all before
// it commits: a load that would leave a row referring to nothing is refused whole.
TEST_F(ToolOrganisation, ALoadThatWouldLeaveAReferenceToNothingIsRefusedAndWritesNothing)
{
    auto other = small_organisation();
    // The same organisation renamed Other. Org's AliceA is still found after Other is loaded, so
    // organisations of different names are kept side by side.
    other.replace(other.find("\"Org\""), 5, "\"Other\"");
    ASSERT_EQ(run({"org", "load", file("org.json", small_organisation())}).exit_code, 0);
    ASSERT_EQ(run({"org", "load", file("other.json", other)}).exit_code, 0);
    // A row of the other organisation refers to Alice of the first, as a hand-made
    // database could.
    {
        auto database = simhost::machine::Database::open_machine();
        // Makes Other's AliceA a child of Org's AliceA, so replacing Org would leave this
        // parent_id pointing at a removed row.
        database.run("UPDATE directory_objects SET parent_id = (SELECT id FROM directory_objects WHERE dn = "
                     "'/o=Org/ou=Site/cn=Recipients/cn=AliceA') WHERE dn = '/o=Other/ou=Site/cn=Recipients/cn=AliceA'");
    }
    auto alice = [] {
        auto database = simhost::machine::Database::open_machine();
        return simhost::machine::find_directory_object(database, "/o=Org/ou=Site/cn=Recipients/cn=AliceA").value().id;
    };
    int64_t before = alice();

    // The new file adds a Projects folder. After the refusal no such folder exists, and Org's
    // AliceA keeps its id.
    auto refused = run({"org", "load", file("new.json", small_organisation(R"([{"name": "Projects"}])"))});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("a row of directory_objects"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    EXPECT_EQ(alice(), before);
    auto database = simhost::machine::Database::open_machine();
    EXPECT_EQ(database.query_one("SELECT count(*) FROM mail_folders WHERE name = 'Projects'")->integer(0), 0);
}

TEST_F(ToolOrganisation, ALoadKilledPartWayLeavesTheOldOrganisationWhole)
{
    ASSERT_EQ(run({"org", "load", file("old.json", small_organisation())}).exit_code, 0);
    auto before = run({"mailbox", "show", "Alice Archer", "--json"});
    ASSERT_EQ(before.exit_code, 0) << before.err;

    auto recipients = nlohmann::json::array();
    for (int i = 0; i < 2000; ++i)
        recipients.push_back({{"display_name", "User " + std::to_string(i)}, {"alias", "U" + std::to_string(i)},
                              {"type", "mailuser"}});
    nlohmann::json large = {{"organisation", "Org"}, {"site", "Site"}, {"servers", {"SRV1"}},
                            {"containers", {{{"name", "Recipients"}, {"recipients", recipients}}}}};
    auto output = (machine.directory() / "load").string();
    // Runs the tool as a separate process so it can be killed part way; its stdout and stderr go
    // to files in the machine directory.
    pid_t load = simhost::testing::spawn_program(
        {SIMHOST_TOOL_PATH, "--dir", machine.directory().string(), "org", "load", file("new.json", large.dump())}, {},
        output + ".out", output + ".err", true);
    // Killed once its transaction is writing: it holds the machine's writer mark.
    int mark = open(simhost::machine::writer_mark_file(machine.directory()).c_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(mark, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A shared lock taken without waiting succeeds while no writer holds the mark. The loop
    // releases it and tries again every 200 microseconds until it fails, meaning the loader holds
    // the mark, or 30 seconds pass.
    while (flock(mark, LOCK_SH | LOCK_NB) == 0 && std::chrono::steady_clock::now() < deadline) {
        flock(mark, LOCK_UN);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into its deletions and insertions
    kill(load, SIGKILL);
    int status = 0;
    waitpid(load, &status, 0);
    close(mark);
    // WIFSIGNALED shows the loader died by the signal and did not finish first.
    EXPECT_TRUE(WIFSIGNALED(status));

    auto after = run({"mailbox", "show", "Alice Archer", "--json"});
    EXPECT_EQ(after.exit_code, 0) << after.err;
    // The old mailbox prints byte for byte as before, and none of the new users exist.
    EXPECT_EQ(after.out, before.out);
    auto database = simhost::machine::Database::open_machine();
    EXPECT_FALSE(simhost::machine::find_directory_object(database, "/o=Org/ou=Site/cn=Recipients/cn=U0"));
}

TEST_F(ToolOrganisation, KestDataMistakes)
{
    // With no organisation loaded there is no agent to show.
    auto none = run({"kestdata", "show"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "simhost: no agent: load an organisation with an agent first (simhost org load)\n");

    ASSERT_EQ(run({"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    struct Case {
        std::string values;
        std::string message;
    };
    // 4294967296 is 2 to the 32nd power, past the range whose ends 2147483647 and -2147483648 were
    // accepted earlier. 40000 is above PT_I2's 32767, "0G" is not hexadecimal, and a plain 2.5 is
    // refused because an untyped number must be an integer.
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
    // The message for a missing section names the agent's service; --service picks the agent by
    // its service name.
    EXPECT_EQ(missing.err, "simhost: the agent Tarnwick has no section Nothing\n");
    EXPECT_EQ(run({"kestdata", "show", "--service", "Other"}).err, "simhost: no agent of the service Other (simhost org load)\n");
}

}  // namespace
