// `simhost org load` of containers and mailboxes, `simhost mailbox show` and `simhost mail
// list`, run as a person would: the folder tree with its default folders, item times
// against the machine's clock, and the mistakes an organisation file can hold.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "machine/iso_time.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

using simhost::testing::run_tool;

class ToolMailbox : public ::testing::Test {
protected:
    // Writes the text to org.json in the machine directory, replacing any earlier file. It writes
    // in binary so the bytes reach the tool unchanged, and returns the path for org load.
    std::string file(const std::string& text) const
    {
        auto path = machine.directory() / "org.json";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    simhost::testing::ToolResult run(const std::vector<std::string>& arguments) const
    {
        return run_tool(machine.directory(), arguments);
    }
    // An organisation of one container holding the given recipients.
    static std::string organisation(const std::string& recipients)
    {
        // SRV1 and SRV2 are the only names a recipient's server may take. The one container is
        // named Recipients, so recipients get DNs under /o=Org/ou=Site/cn=Recipients, as the
        // mistakes test's messages show.
        return R"({"organisation": "Org", "site": "Site", "servers": ["SRV1", "SRV2"],
                   "containers": [{"name": "Recipients", "recipients": [)" +
               recipients + "]}]}";
    }

    simhost::testing::TempMachine machine;
};

TEST_F(ToolMailbox, AMailboxShowsItsFoldersInFileOrderWithTheDefaultsAndItsItems)
{
    // age_days counts back from the machine's clock at load, so the clock is fixed first and its
    // UTC reading kept for the comparison below.
    ASSERT_EQ(run({"clock", "set", "2024-03-11T23:59:30"}).exit_code, 0);
    auto clock = run({"clock", "show", "--json"});
    auto now = simhost::machine::parse_utc_iso(nlohmann::json::parse(clock.out)["utc"].get<std::string>());
    ASSERT_TRUE(now);
    auto loaded = run({"org", "load", file(organisation(R"(
        {"display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser", "server": "SRV2",
         "folders": [
           {"name": "Deleted Items", "items": [{"subject": "gone", "delivered": "2020-01-01T00:00:00Z", "size": 1}]},
           {"name": "Inbox", "items": [{"subject": "Q1 plan", "age_days": 10, "size": 10000},
                                        {"subject": "undated"}],
            "folders": [{"name": "Projects", "items": [{"subject": "old", "age_days": 120.5, "size": 7}]}]},
           {"name": "Calendar"}]},
        {"display_name": "All Staff", "alias": "AllStaff", "type": "distlist"})"))});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;

    // Display names match regardless of case.
    auto shown = run({"mailbox", "show", "alice archer", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    auto tree = nlohmann::json::parse(shown.out);
    EXPECT_EQ(tree["name"], "Top of Information Store");
    std::vector<std::string> names;
    for (const auto& folder : tree["folders"]) names.push_back(folder["name"]);
    // Folders given in the file keep the file's order; the defaults the file does not give, Outbox
    // and Sent Items, follow them.
    EXPECT_EQ(names, (std::vector<std::string>{"Deleted Items", "Inbox", "Calendar", "Outbox", "Sent Items"}));
    auto deleted = tree["folders"][0]["items"];
    ASSERT_EQ(deleted.size(), 1u);
    // An item with an explicit delivered time keeps it exactly, and read comes back true though
    // the file gives none.
    EXPECT_EQ(deleted[0], (nlohmann::json{{"subject", "gone"}, {"delivered", "2020-01-01T00:00:00Z"}, {"size", 1},
                                          {"read", true}}));
    auto inbox = tree["folders"][1];
    ASSERT_EQ(inbox["items"].size(), 2u);
    // age_days 10 becomes a delivered time of the clock at load minus 240 hours.
    auto delivered = simhost::machine::parse_utc_iso(inbox["items"][0]["delivered"].get<std::string>());
    ASSERT_TRUE(delivered);
    // Ten days before the machine's clock at load, which ran on by a few seconds at most.
    EXPECT_GE(*delivered, *now - std::chrono::hours(240));
    EXPECT_LT(*delivered, *now - std::chrono::hours(240) + std::chrono::minutes(1));
    // An item without delivered or size shows both as null, not a default value.
    EXPECT_EQ(inbox["items"][1]["delivered"], nullptr);
    EXPECT_EQ(inbox["items"][1]["size"], nullptr);
    EXPECT_EQ(inbox["folders"][0]["name"], "Projects");
    EXPECT_EQ(inbox["folders"][0]["items"][0]["subject"], "old");

    auto text = run({"mailbox", "show", "Alice Archer"});
    ASSERT_EQ(text.exit_code, 0);
    // In text form Projects, two levels below the top, is printed with four leading spaces and its
    // item count.
    EXPECT_NE(text.out.find("    Projects (1 items)"), std::string::npos) << text.out;

    // A distribution list has no mailbox, so show reports that none has this name.
    auto list = run({"mailbox", "show", "All Staff"});
    EXPECT_EQ(list.exit_code, 1);
    EXPECT_EQ(list.err, "simhost: no mailbox is named All Staff\n");
    // Items loaded into mailboxes do not show up in mail list, which stays empty here.
    auto mail = run({"mail", "list", "--json"});
    ASSERT_EQ(mail.exit_code, 0);
    EXPECT_EQ(nlohmann::json::parse(mail.out), nlohmann::json::array());
}

TEST_F(ToolMailbox, TimesFarFromTodayAreKeptAsGiven)
{
    // The clock may be set centuries ahead; the time read back starts with the date given.
    ASSERT_EQ(run({"clock", "set", "2300-01-01T00:00:00"}).exit_code, 0);
    auto clock = run({"clock", "show", "--json"});
    ASSERT_EQ(clock.exit_code, 0) << clock.err;
    EXPECT_EQ(nlohmann::json::parse(clock.out)["time"].get<std::string>().substr(0, 16), "2300-01-01T00:00");

    // An event time given as local time in 1650 comes back as the same instant, written in UTC.
    ASSERT_EQ(run({"eventlog", "write", "--source", "Old", "--id", "0x1", "--time", "1650-06-01T12:00:00"}).exit_code,
              0);
    auto events = run({"eventlog", "list", "--source", "Old", "--json"});
    ASSERT_EQ(events.exit_code, 0) << events.err;
    EXPECT_EQ(simhost::machine::parse_utc_iso(nlohmann::json::parse(events.out)[0]["time_generated"].get<std::string>()),
              simhost::machine::parse_local_iso("1650-06-01T12:00:00"));

    // With the clock at 2300, age_days 365 lands in 2299. The explicit times at the ends of the
    // accepted range, 1601 and 9999, are stored as given, not moved toward the clock.
    auto loaded = run({"org", "load", file(organisation(R"(
        {"display_name": "A", "alias": "A", "type": "mailuser",
         "folders": [{"name": "Inbox", "items": [{"subject": "future", "delivered": "9999-12-31T23:59:59Z"},
                                                  {"subject": "past", "delivered": "1601-01-01T00:00:00Z"},
                                                  {"subject": "a year ago", "age_days": 365}]}]})"))});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    auto shown = run({"mailbox", "show", "A", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    auto items = nlohmann::json::parse(shown.out)["folders"][0]["items"];
    ASSERT_EQ(items.size(), 3u);
    // Oldest first.
    EXPECT_EQ(items[0]["delivered"], "1601-01-01T00:00:00Z");
    EXPECT_EQ(items[1]["delivered"].get<std::string>().substr(0, 4), "2299");
    EXPECT_EQ(items[2]["delivered"], "9999-12-31T23:59:59Z");
}

TEST_F(ToolMailbox, LoadingAgainReplacesTheMailboxes)
{
    std::string alice = R"({"display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser",
                            "folders": [{"name": "Inbox", "items": [{"subject": "first"}]}]})";
    // Loading the same file twice must leave one item, not two: each load replaces the mailboxes
    // instead of adding to them.
    ASSERT_EQ(run({"org", "load", file(organisation(alice))}).exit_code, 0);
    ASSERT_EQ(run({"org", "load", file(organisation(alice))}).exit_code, 0);
    auto shown = run({"mailbox", "show", "Alice Archer", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out)["folders"][0]["items"].size(), 1u);
}

TEST_F(ToolMailbox, MistakesNameTheFileAndTheJsonPath)
{
    // The keys of a valid mailuser; cases that splice this in test only the keys they add.
    const std::string user = R"("display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser")";
    struct Case {
        std::string recipients;
        std::string message;
    };
    // Each message must follow "simhost: <path>: " at the start of stderr, so the JSON path of the
    // bad value must be exact. An alias a collides with A because DNs are compared regardless of
    // case; 1e9 and -1e8 days fall outside 1601 to 30828; the body is 16 MiB plus one byte.
    const Case cases[] = {
        {R"({"display_name": "A", "alias": "a/b", "type": "mailuser"})",
         R"(containers[0].recipients[0].alias: must not hold "/")"},
        {R"({"display_name": "A", "alias": "A", "type": "group"})",
         "containers[0].recipients[0].type: must be mailuser, distlist or remote"},
        {R"({"display_name": "A", "alias": "A", "type": "mailuser", "server": "SRV9"})",
         "containers[0].recipients[0].server: SRV9 is not one of the servers"},
        {R"({"display_name": "A", "alias": "A", "type": "distlist", "folders": []})",
         "containers[0].recipients[0].folders: only a mailuser has a mailbox"},
        {R"({"display_name": "A", "alias": "A", "type": "mailuser"}, {"display_name": "B", "alias": "a", "type": "remote"})",
         "containers[0].recipients[1].alias: gives the DN /o=Org/ou=Site/cn=Recipients/cn=a, which another entry"},
        {"{" + user + R"(, "folders": [{"name": "Inbox"}, {"name": "INBOX"}]})",
         "containers[0].recipients[0].folders[1].name: INBOX is named twice in one folder"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"subject": "x", "age_days": 1, "delivered": "2024-01-01T00:00:00Z"}]}]})",
         "containers[0].recipients[0].folders[0].items[0]: gives both"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"delivered": "yesterday"}]}]})",
         "containers[0].recipients[0].folders[0].items[0].delivered: must be a UTC time"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "folders": [{"name": "P", "items": [{"age_days": "old"}]}]}]})",
         "containers[0].recipients[0].folders[0].folders[0].items[0].age_days: must be a number of days"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"age_days": 1e9}]}]})",
         "containers[0].recipients[0].folders[0].items[0].age_days: puts the delivery time outside 1601-01-01 to "
         "30828-09-14"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"age_days": -1e8}]}]})",
         "containers[0].recipients[0].folders[0].items[0].age_days: puts the delivery time outside"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"subject": "a\u0000b"}]}]})",
         "containers[0].recipients[0].folders[0].items[0].subject: must not hold a NUL character"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"body": ")" + std::string(16 * 1024 * 1024 + 1, 'x') +
             R"("}]}]})",
         "containers[0].recipients[0].folders[0].items[0].body: is 16777217 bytes long; at most 16777216 are kept"},
        {"{" + user + R"(, "folders": [{"name": "Inbox", "items": [{"size": -1}]}]})",
         "containers[0].recipients[0].folders[0].items[0].size: must be a whole number"},
        {"{" + user + R"(, "store": {"without": ["Calendar"]}})",
         "containers[0].recipients[0].store.without[0]: must be Top of Information Store, Inbox"},
        {"{" + user + R"(, "withhold": ["PR_SUBJECT"]})", "containers[0].recipients[0].withhold[0]: must be one of"},
        {"{" + user + R"(, "mailbox": true})", "containers[0].recipients[0].mailbox: is not a known key"},
    };
    for (const Case& c : cases) {
        auto path = file(organisation(c.recipients));
        auto result = run({"org", "load", path});
        EXPECT_EQ(result.exit_code, 1) << c.recipients;
        // rfind with position 0 tests for a prefix: only a match at the very start returns 0.
        EXPECT_EQ(result.err.rfind("simhost: " + path + ": " + c.message, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // Nothing of a refused file is kept.
    EXPECT_EQ(run({"mailbox", "show", "A"}).exit_code, 1);
}

}  // namespace
