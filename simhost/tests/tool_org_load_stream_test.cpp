// `simhost org load` of files read as a stream, run as a person would: keys in any order,
// a mistake found late in a large file, and a replace that leaves what a fresh load does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "machine/database.h"
#include "machine/directory.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

using simhost::testing::run_tool;
namespace machine = simhost::machine;

// Writes the text in binary mode into the machine's directory and returns the full path. The
// unnamed stream is closed at the end of its statement, so the file is complete before the path is
// handed to the tool.
std::string write_file(const simhost::testing::TempMachine& on, const std::string& name, const std::string& text)
{
    auto path = on.directory() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// An organisation of `mailboxes` mail users "User N" in one container, each with an Inbox of
// `items` items and a subfolder, written with the keys in the order given (`sorted`: as a
// program that sorts them writes them, every list before the names it depends on).
nlohmann::ordered_json organisation(int mailboxes, int items, bool sorted)
{
    auto recipients = nlohmann::ordered_json::array();
    for (int user = 0; user < mailboxes; ++user) {
        auto inboxItems = nlohmann::ordered_json::array();
        // Item N gets size 100 + N and a delivery second of 10 + N % 50. For example, item 3 gives
        // "2024-01-01T00:00:13Z" and size 103, and the second always stays two digits, from 10 to
        // 59.
        for (int item = 0; item < items; ++item)
            inboxItems.push_back({{"subject", "Item " + std::to_string(item)},
                                  {"delivered", "2024-01-01T00:00:" + std::to_string(10 + item % 50) + "Z"},
                                  {"size", 100 + item}});
        nlohmann::ordered_json sub = {{"name", "Projects"}, {"items", {{{"subject", "deep"}}}}};
        // The sorted form has the keys in alphabetical order, so a folder's "name" arrives only
        // after its items and subfolders. The loader must hold those until it knows which folder
        // they belong to.
        nlohmann::ordered_json inbox = sorted ? nlohmann::ordered_json{{"folders", {sub}}, {"items", inboxItems}, {"name", "Inbox"}}
                                              : nlohmann::ordered_json{{"name", "Inbox"}, {"items", inboxItems}, {"folders", {sub}}};
        nlohmann::ordered_json calendar = {{"name", "Calendar"}, {"items", {{{"subject", "Meeting"}}}}};
        std::string name = "User " + std::to_string(user), alias = "User" + std::to_string(user);
        recipients.push_back(sorted ? nlohmann::ordered_json{{"alias", alias}, {"display_name", name},
                                                             {"folders", {inbox, calendar}}, {"type", "mailuser"}}
                                    : nlohmann::ordered_json{{"display_name", name}, {"alias", alias},
                                                             {"type", "mailuser"}, {"folders", {inbox, calendar}}});
    }
    // Sam sits in a nested container and has no "folders" key at all. This checks a mailbox whose
    // folders all come from the load.
    nlohmann::ordered_json sales = {{"name", "Sales"}, {"recipients", {{{"display_name", "Sam"}, {"alias", "Sam"}, {"type", "mailuser"}}}}};
    nlohmann::ordered_json container =
        sorted ? nlohmann::ordered_json{{"containers", {sales}}, {"name", "Recipients"}, {"recipients", recipients}}
               : nlohmann::ordered_json{{"name", "Recipients"}, {"recipients", recipients}, {"containers", {sales}}};
    // In the sorted form "containers", which holds all the mailboxes, is read before
    // "organisation" and "site", the names the DNs are built from.
    if (sorted)
        return {{"containers", {container}}, {"organisation", "Org"}, {"servers", {"SRV1"}}, {"site", "Site"}};
    return {{"organisation", "Org"}, {"site", "Site"}, {"servers", {"SRV1"}}, {"containers", {container}}};
}

TEST(ToolOrganisationStream, KeysInAnyOrderLoadAlike)
{
    // The array is indexed by the bool, so index 0 holds the output from the given order and index
    // 1 the output from the sorted order.
    std::string shown[2];
    for (bool sorted : {false, true}) {
        // Each order gets a fresh machine, so neither load can see what the other one wrote.
        simhost::testing::TempMachine on;
        auto loaded = run_tool(on.directory(), {"org", "load", write_file(on, "org.json", organisation(3, 4, sorted).dump())});
        ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
        for (std::string user : {"User 0", "User 2", "Sam"}) {
            auto mailbox = run_tool(on.directory(), {"mailbox", "show", user, "--json"});
            ASSERT_EQ(mailbox.exit_code, 0) << mailbox.err;
            shown[sorted] += mailbox.out;
        }
    }
    // The two orders must give byte-identical output for all three mailboxes, not merely equal
    // content.
    EXPECT_EQ(shown[1], shown[0]);
    // shown[0] is three JSON documents joined together. Cutting at the first newline that is
    // followed by "{" keeps only the first document, the one for User 0.
    auto tree = nlohmann::json::parse(shown[0].substr(0, shown[0].find("\n{")));
    std::vector<std::string> names;
    for (const auto& folder : tree["folders"]) names.push_back(folder["name"]);
    // The file's two folders come first, in file order. The three folders after them appear in the
    // output without being in the file.
    EXPECT_EQ(names, (std::vector<std::string>{"Inbox", "Calendar", "Outbox", "Sent Items", "Deleted Items"}));
    ASSERT_EQ(tree["folders"][0]["items"].size(), 4u);
    EXPECT_EQ(tree["folders"][0]["items"][3]["subject"], "Item 3");
    // The last of 4 items is item 3, so its size is 100 + 3.
    EXPECT_EQ(tree["folders"][0]["items"][3]["size"], 103);
    EXPECT_EQ(tree["folders"][0]["folders"][0]["items"][0]["subject"], "deep");
    EXPECT_EQ(tree["folders"][1]["items"][0]["subject"], "Meeting");
}

TEST(ToolOrganisationStream, AFileFromAPipeLoadsAsOneOnDisk)
{
    simhost::testing::TempMachine on;
    auto file = write_file(on, "org.json", organisation(2, 3, true).dump());
    // Read once, a pipe is read as it comes: its items wait in a temporary file.
    auto piped = simhost::testing::run_program(
        {"/bin/sh", "-c", "cat \"$1\" | \"$2\" --dir \"$3\" org load /dev/stdin", "sh", file, SIMHOST_TOOL_PATH,
         on.directory().string()});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    auto shown = run_tool(on.directory(), {"mailbox", "show", "User 1", "--json"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out)["folders"][0]["items"].size(), 3u);

    // This input is cut off after its first key, so the parse fails on the one line the pipe
    // carries.
    auto broken = simhost::testing::run_program(
        {"/bin/sh", "-c", "printf '{\"organisation\": 1,' | \"$1\" --dir \"$2\" org load /dev/stdin", "sh",
         SIMHOST_TOOL_PATH, on.directory().string()});
    EXPECT_EQ(broken.exit_code, 1);
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // this text.
    EXPECT_EQ(broken.err.rfind("simhost: /dev/stdin: parse error at line 1", 0), 0u) << broken.err;

    // Without a temporary directory the items have nowhere to wait.
    auto noTemporary = simhost::testing::run_program({SIMHOST_TOOL_PATH, "--dir", on.directory().string(), "org", "load", file},
                                                     {.environment = {{"TMPDIR", (on.directory() / "gone").string()}}});
    EXPECT_EQ(noTemporary.exit_code, 1);
    EXPECT_EQ(noTemporary.err, "simhost: " + file + ": cannot be read (no temporary directory)\n");
}

TEST(ToolOrganisationStream, AMistakeLateInTheFileChangesNothing)
{
    simhost::testing::TempMachine on;
    std::string old = R"({"organisation": "Org", "site": "Site", "servers": ["SRV1"], "containers": [{"name": "Recipients",
        "recipients": [{"display_name": "Alice Archer", "alias": "AliceA", "type": "mailuser",
                        "folders": [{"name": "Inbox", "items": [{"subject": "kept"}]}]}]}]})";
    // This small organisation is the state that every refused load below must leave untouched.
    ASSERT_EQ(run_tool(on.directory(), {"org", "load", write_file(on, "old.json", old)}).exit_code, 0);
    auto before = run_tool(on.directory(), {"mailbox", "show", "Alice Archer", "--json"});
    ASSERT_EQ(before.exit_code, 0);

    // By the mistake, 300 mailboxes and their items are written.
    auto large = organisation(300, 5, false);
    auto lateItem = large;
    // A size of -1 in the last mailbox falls outside the range 0 to 2147483647 that the message
    // gives.
    lateItem["containers"][0]["recipients"][299]["folders"][0]["items"][1]["size"] = -1;
    auto lateKey = large;
    // folders[1] is the Calendar, and "sent" is not one of an item's keys.
    lateKey["containers"][0]["recipients"][299]["folders"][1]["items"][0]["sent"] = true;
    // Refused once the whole file is read: its items were read and kept by then.
    auto lateDn = large;
    // The alias User0 already belongs to recipient 0, so both entries would get the same DN in one
    // container.
    lateDn["containers"][0]["recipients"][299]["alias"] = "User0";
    auto itemsOfAContainer = large;
    itemsOfAContainer["containers"][0]["items"] = {{{"subject", 1}}};
    // An indent of 1 spreads the text over many lines, so the line number in the parse error shows
    // where the input actually stopped.
    std::string text = large.dump(1);
    // Dropping the last three characters leaves the document unclosed. The error falls on its last
    // line, whose number is one more than the count of newlines.
    std::string truncated = text.substr(0, text.size() - 3);
    std::string twice = text;
    // The last "items" key in the text is the Calendar of recipient 299. Putting another "items"
    // key just before it makes that folder carry the key twice.
    twice.replace(twice.rfind("\"items\""), 7, R"("items": [{"subject": "first"}], "items")");
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {lateItem.dump(),
         "containers[0].recipients[299].folders[0].items[1].size: must be a whole number of bytes from 0 to 2147483647"},
        {lateKey.dump(), "containers[0].recipients[299].folders[1].items[0].sent: is not a known key"},
        {truncated, "parse error at line " + std::to_string(std::count(truncated.begin(), truncated.end(), '\n') + 1)},
        {twice, "containers[0].recipients[299].folders[1].items: is given twice"},
        {lateDn.dump(), "containers[0].recipients[299].alias: gives the DN /o=Org/ou=Site/cn=Recipients/cn=User0, "
                        "which another entry of the file has"},
        {itemsOfAContainer.dump(), "containers[0].items: is not a known key"},
    };
    for (const Case& c : cases) {
        auto path = write_file(on, "new.json", c.text);
        auto result = run_tool(on.directory(), {"org", "load", path});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err.rfind("simhost: " + path + ": " + c.message, 0), 0u) << result.err;
        // Each refusal must print exactly one line, with no further messages after the first
        // error.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        auto after = run_tool(on.directory(), {"mailbox", "show", "Alice Archer", "--json"});
        EXPECT_EQ(after.out, before.out);
        // User 0 comes from the refused file, so its absence shows that none of that file was
        // kept.
        EXPECT_EQ(run_tool(on.directory(), {"mailbox", "show", "User 0"}).exit_code, 1);
    }
}

// The rows of each table an organisation has.
std::map<std::string, int64_t> row_counts(const std::filesystem::path& machineDirectory)
{
    // The counts cover the tables for the organisation, the directory and mail, so leftovers from
    // a replace show up as a difference.
    auto database = machine::Database::open(machineDirectory);
    std::map<std::string, int64_t> counts;
    for (std::string table : {"org_organisations", "org_sites", "org_servers", "org_agents", "directory_objects",
                              "directory_properties", "mail_stores", "mail_folders", "mail_messages",
                              "mail_message_properties", "mail_recipients"})
        counts[table] = database.query_one("SELECT count(*) FROM " + table)->integer(0);
    return counts;
}

TEST(ToolOrganisationStream, AReplaceLeavesWhatAFreshLoadLeaves)
{
    std::string other = R"({"organisation": "Other", "site": "S", "servers": ["SRV9"], "containers": [{"name": "C",
        "recipients": [{"display_name": "Olga", "alias": "Olga", "type": "mailuser",
                        "folders": [{"name": "Inbox", "items": [{"subject": "hers"}]}]}]}]})";
    // The fresh machine goes through the same loads, but nothing is added to it between them.
    simhost::testing::TempMachine fresh;
    ASSERT_EQ(run_tool(fresh.directory(), {"org", "load", write_file(fresh, "other.json", other)}).exit_code, 0);
    ASSERT_EQ(run_tool(fresh.directory(), {"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);

    simhost::testing::TempMachine replaced;
    ASSERT_EQ(run_tool(replaced.directory(), {"org", "load", write_file(replaced, "other.json", other)}).exit_code, 0);
    ASSERT_EQ(run_tool(replaced.directory(), {"org", "load", std::string(EXAMPLES_DIR) + "/organisation.json"}).exit_code, 0);
    // kestdata is set only on the replaced machine. The counts at the end expect the final load to
    // leave no difference from this either.
    ASSERT_EQ(run_tool(replaced.directory(), {"kestdata", "set", std::string(EXAMPLES_DIR) + "/kestdata.json"}).exit_code, 0);
    {
        // What the organisation gathered since it was loaded: mail with its recipients, deep folders.
        auto database = machine::Database::open(replaced.directory());
        auto alice = machine::find_directory_object(database, "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
        ASSERT_TRUE(alice);
        auto store = machine::find_mail_store_of_owner(database, alice->id);
        // The 50 folders and the message are written in one transaction, so they are added
        // together or not at all.
        database.transaction([&] {
            int64_t folder = *store->inbox;
            // Each new folder is made the child of the one before it, which gives a chain 50
            // levels deep under the Inbox.
            for (int level = 0; level < 50; ++level) folder = machine::add_folder(database, store->id, folder, "Level").id;
            machine::MessageContent mail;
            // The message gets one recipient row with the display string "Bob", so mail_recipients
            // has a row for the replace to remove.
            mail.recipients.push_back({{0x3001001E, std::string("Bob")}});
            machine::add_message(database, folder, mail);
        });
    }
    auto organisation = write_file(replaced, "org.json", ::organisation(20, 3, true).dump());
    ASSERT_EQ(run_tool(replaced.directory(), {"org", "load", organisation}).exit_code, 0);
    ASSERT_EQ(run_tool(fresh.directory(), {"org", "load", organisation}).exit_code, 0);

    // Equal counts in every table mean the replace removed the deep folders, the mail and its
    // recipients, just as a fresh load never had them.
    EXPECT_EQ(row_counts(replaced.directory()), row_counts(fresh.directory()));
    auto database = machine::Database::open(replaced.directory());
    EXPECT_TRUE(database.query("PRAGMA foreign_key_check").empty());
    for (std::string user : {"User 19", "Olga"})
        EXPECT_EQ(run_tool(replaced.directory(), {"mailbox", "show", user, "--json"}).out,
                  run_tool(fresh.directory(), {"mailbox", "show", user, "--json"}).out);
    // Alice came from the example organisation that was replaced, so her mailbox is gone.
    EXPECT_EQ(run_tool(replaced.directory(), {"mailbox", "show", "Alice Archer"}).exit_code, 1);
}

// This simulates a machine made before these indexes existed by dropping them after a first load.
TEST(ToolOrganisationStream, AnEarlierMachineGainsTheIndexesAReplaceNeeds)
{
    simhost::testing::TempMachine on;
    auto file = write_file(on, "org.json", organisation(2, 1, false).dump());
    ASSERT_EQ(run_tool(on.directory(), {"org", "load", file}).exit_code, 0);
    // A replace searches by these columns (folders by store, directory objects by parent and by
    // site), which is presumably why these three are dropped.
    const char* indexes[] = {"mail_folders_by_store", "directory_objects_by_parent", "directory_objects_by_site"};
    {
        auto database = machine::Database::open(on.directory());
        for (std::string index : indexes) database.exec("DROP INDEX " + index);
    }
    // The second load of the same file is a replace, and it must recreate each dropped index.
    ASSERT_EQ(run_tool(on.directory(), {"org", "load", file}).exit_code, 0);
    auto database = machine::Database::open(on.directory());
    for (std::string index : indexes)
        EXPECT_TRUE(database.query_one("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", index)) << index;
}

}  // namespace
