// Whole cleanup runs over an organisation loaded into a test machine, on the manual
// clock: what is moved and deleted, the report mail and the events, byte for byte.
#include "mailbox_run.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "agent_org.h"
#include "kestdata_configuration.h"
#include "kestdata_values.h"
#include "machine/database.h"
#include "simhost/clock.h"
#include "simhost/faults.h"

namespace {

using namespace cleanup_testing;
using namespace std::chrono;

const simhost::clock::TimePoint tpNow = sys_days(year(2024) / March / 11) + hours(0) + minutes(5);

std::string DeliveredDaysAgo(double dblDays)
{
    auto tp = time_point_cast<seconds>(tpNow - duration_cast<seconds>(duration<double, days::period>(dblDays)));
    auto day = floor<days>(tp);
    year_month_day date(day);
    hh_mm_ss time(tp - day);
    char sz[32];
    snprintf(sz, sizeof(sz), "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
             static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return sz;
}

nlohmann::json Item(const char* pszSubject, double dblDays, int cb)
{
    return {{"subject", pszSubject}, {"delivered", DeliveredDaysAgo(dblDays)}, {"size", cb}};
}

nlohmann::json Folder(const char* pszName, nlohmann::json items, nlohmann::json folders = nlohmann::json::array())
{
    return {{"name", pszName}, {"items", items}, {"folders", folders}};
}

nlohmann::json RunOrganisation(int cExtraOldInbox = 0)
{
    auto inboxItems = nlohmann::json::array({Item("Old inbox", 120, 1000), Item("Young inbox", 5, 100)});
    for (int i = 0; i < cExtraOldInbox; i++) inboxItems.push_back(Item(("Bulk " + std::to_string(i)).c_str(), 500 - i, 10));
    auto folders = nlohmann::json::array({
        Folder("Inbox", inboxItems,
               {Folder("Projects", {Item("Old project", 250, 2000)}, {Folder("2019", {Item("Old contract", 400, 3000)})})}),
        Folder("Outbox", nlohmann::json::array()),
        Folder("Sent Items", {Item("Old sent", 200, 500), Item("Young sent", 100, 50)}),
        Folder("Deleted Items", {Item("Old deleted", 45, 700), Item("Young deleted", 2, 70)}),
        Folder("Calendar", {Item("Old calendar", 300, 400)}),
        Folder("SYSTEM CLEANUP", {Item("Kept", 999, 1)}),
    });
    return {{"organisation", "Org"}, {"site", "Site"}, {"servers", {"SRV1", "SRV2"}},
            {"agent", {{"service", "Tarnwick"}, {"server", "SRV1"}, {"common_name", "Tarnwick"},
                       {"object_guid", "3F8E2C71-9A4D-4B6E-8C15-7D2A90E4B6F3"}}},
            {"containers",
             {{{"name", "Recipients"},
               {"recipients",
                {{{"display_name", "Alice Archer"}, {"alias", "AliceA"}, {"type", "mailuser"}, {"server", "SRV1"},
                  {"folders", folders}},
                 {{"display_name", "All Staff"}, {"alias", "AllStaff"}, {"type", "distlist"}},
                 {{"display_name", "Bob Baker"}, {"alias", "BobB"}, {"type", "mailuser"}, {"server", "SRV2"}},
                 {{"display_name", "Ext Partner"}, {"alias", "ExtP"}, {"type", "remote"}},
                 {{"display_name", "Frank Fox"}, {"alias", "FrankF"}, {"type", "mailuser"}, {"server", "SRV1"}}}}}}}};
}

const std::string szIntro =
    "Sorvane Agent has performed an automated cleanup of folders in your mailbox. The following items have been "
    "moved because their age is beyond the system age limit.\n\n";
const std::string szClosing =
    "\nYou can retrieve moved items except for those that have been deleted. Old items that you want to keep should "
    "be kept in a personal folders file. Otherwise these items will be moved or deleted again the next time the "
    "system cleanup is performed.";

class MailboxRun : public AgentOrgTest {
protected:
    void SetUp() override
    {
        simhost::clock::use_manual(tpNow);
        AgentOrgTest::SetUp();
        LoadOrganisation(RunOrganisation(cExtraOldInbox));
        OpenAgentStoreAndOutbox();
        auto local = simhost::clock::to_local(tpNow);
        char sz[64];
        snprintf(sz, sizeof(sz), "%02d/%02d/%02d %02d:%02d:%02d", local.month, local.day, local.year % 100,
                 local.hour, local.minute, local.second);
        szNow = sz;
    }
    void TearDown() override
    {
        MAPIFreeBuffer(g_schedule.lpConfigValues);
        g_schedule = ScheduleState{};
        AgentOrgTest::TearDown();
        simhost::clock::use_real();
    }

    void Configure(std::vector<std::string> entries)
    {
        std::vector<KestValue> values{std::string("Daily"), LONG{1}, LONG{1}};
        for (int i = 0; i < 7; i++) values.emplace_back(Boolean{false});
        values.insert(values.end(), {KestValue{Boolean{true}}, LONG{1}, LONG{1}, LONG{0}, LONG{0}, LONG{1},
                                     std::string("SRV1"), std::string("Org"), std::string("Site"), std::string("/"),
                                     std::string(";"), static_cast<LONG>(entries.size()), Binary{}});
        for (auto& entry : entries) values.emplace_back(entry);
        ASSERT_EQ(HrOnConfigurationChanged(0, u"KestData", static_cast<ULONG>(values.size()), MakeValues(values)), S_OK);
    }

    std::string Summary(int cMailboxes, int cMoved, const char* pszMoved, int cDeleted, const char* pszDeleted)
    {
        return "The Sorvane Agent has completed processing mailboxes\r\nStarted at:\t" + szNow +
               "\r\nCompleted at:\t" + szNow + "\r\nMailboxes processed:\t" + std::to_string(cMailboxes) +
               "\r\nNumber of msgs moved:\t" + std::to_string(cMoved) + "\r\nSize of msgs moved:\t" + pszMoved +
               "\r\nNumber of msgs deleted from Deleted Items folder:\t" + std::to_string(cDeleted) +
               "\r\nSize of msgs deleted from Deleted Items Folder:\t" + pszDeleted + ".";
    }

    // The run's events after the configuration event.
    std::vector<AgentEvent> RunEvents()
    {
        auto events = Events();
        events.erase(events.begin());
        return events;
    }

    // Subjects of a folder of a mailbox, Alice's unless named, by a path of names below the top.
    std::vector<std::string> Subjects(std::vector<std::string> path, const std::string& strMailbox = "Alice Archer")
    {
        auto folder = ToolJson({"mailbox", "show", strMailbox});
        for (const auto& name : path) {
            nlohmann::json next;
            for (const auto& child : folder["folders"])
                if (child["name"] == name) next = child;
            if (next.is_null()) return {"<no folder " + name + ">"};
            folder = next;
        }
        std::vector<std::string> subjects;
        for (const auto& item : folder["items"]) subjects.push_back(item["subject"]);
        return subjects;
    }

    int cExtraOldInbox = 0;
    std::string szNow;
};

using Names = std::vector<std::string>;

TEST_F(MailboxRun, ModeOneMirrorsTheFoldersUnderSystemCleanup)
{
    Configure({"Recipients;Y;90;180;100;30;0;xxBob Baker"});
    RunMailboxCleanup();

    EXPECT_EQ(RunEvents(), (std::vector<AgentEvent>{
                               Information("Sorvane Agent started processing mailboxes at the scheduled time of " +
                                           szNow + "."),
                               Information(Summary(2, 5, "6.74 Kb", 1, "0.68 Kb"))}));
    EXPECT_EQ(Subjects({"Inbox"}), (Names{"Young inbox", "Sorvane Report"}));
    EXPECT_EQ(Subjects({"Deleted Items"}), (Names{"Young deleted"}));
    // The user's own "SYSTEM CLEANUP" is the tree's root: reused, and never aged.
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP"}), (Names{"Kept"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP", "Inbox"}), (Names{"Old inbox"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP", "Inbox", "Projects"}), (Names{"Old project"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP", "Inbox", "Projects", "2019"}), (Names{"Old contract"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP", "Sent Items"}), (Names{"Old sent"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP", "Calendar"}), (Names{"Old calendar"}));

    auto mails = ToolJson({"mail", "list"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["recipients"][0]["name"], "Alice Archer");
    EXPECT_EQ(mails[0]["body"], szIntro + "1 items were moved from the Inbox folder to the System Cleanup folder.\n"
                                          "1 items were moved from the Projects folder to the System Cleanup folder.\n"
                                          "1 items were moved from the 2019 folder to the System Cleanup folder.\n"
                                          "1 items were moved from the Sent Items folder to the System Cleanup folder.\n"
                                          "1 items were moved from the Calendar folder to the System Cleanup folder.\n"
                                          "\n1 items were deleted.\n" +
                                    szClosing);
}

TEST_F(MailboxRun, ModeZeroMovesToDeletedItemsAndThePurgeDeletesThemInTheSameRun)
{
    Configure({"Recipients;t;90;180;100;30;0;xxBob Baker"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(2, 5, "6.74 Kb", 6, "7.42 Kb")));
    EXPECT_EQ(Subjects({"Deleted Items"}), (Names{"Young deleted"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP"}), (Names{"Kept"}));
    auto mails = ToolJson({"mail", "list"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["body"], szIntro + "1 items were moved from the Inbox folder to the Deleted Items folder.\n"
                                          "1 items were moved from the Projects folder to the Deleted Items folder.\n"
                                          "1 items were moved from the 2019 folder to the Deleted Items folder.\n"
                                          "1 items were moved from the Sent Items folder to the Deleted Items folder.\n"
                                          "1 items were moved from the Calendar folder to the Deleted Items folder.\n"
                                          "\n6 items were deleted.\n" +
                                    szClosing);
}

TEST_F(MailboxRun, TheItemLimitStopsTheWalkAndSkipsThePurge)
{
    Configure({"Recipients;Y;90;180;100;30;2;xxBob Baker"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(2, 2, "2.93 Kb", 0, "0.00 Kb")));
    EXPECT_EQ(Subjects({"Calendar"}), (Names{"Old calendar"}));
    EXPECT_EQ(Subjects({"Deleted Items"}), (Names{"Old deleted", "Young deleted"}));
    auto mails = ToolJson({"mail", "list"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["body"], szIntro + "1 items were moved from the Inbox folder to the System Cleanup folder.\n"
                                          "1 items were moved from the Projects folder to the System Cleanup folder.\n" +
                                    szClosing);
}

class LargeInbox : public MailboxRun {
protected:
    void SetUp() override
    {
        cExtraOldInbox = 120;
        MailboxRun::SetUp();
    }
};

TEST_F(LargeInbox, TheLimitCountsAcrossBatchesOfFifty)
{
    Configure({"Recipients;Y;90;180;100;30;75;xxBob Baker"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(2, 75, "0.73 Kb", 0, "0.00 Kb")));
    auto moved = Subjects({"SYSTEM CLEANUP", "Inbox"});
    ASSERT_EQ(moved.size(), 75u);
    EXPECT_EQ(moved.front(), "Bulk 0");  // the oldest first
    EXPECT_EQ(moved.back(), "Bulk 74");
}

TEST_F(MailboxRun, AMissingContainerEndsTheRunWithItsPath)
{
    Configure({"Recipients/Missing;t;0;0;0;0;0;xx", "Recipients;t;0;0;0;0;0;xx"});
    RunMailboxCleanup();
    auto events = RunEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], Error("Sorvane Agent could not open container Org/Site/Recipients/Missing."));
    EXPECT_EQ(events[2], Information(Summary(0, 0, "0.00 Kb", 0, "0.00 Kb")));
}

TEST_F(MailboxRun, MalformedEntriesNeverOpenTheRoot)
{
    // A number field of more than 11 characters is refused rather than cut into another
    // number: cut, this one would read as 0 and so as 200 days.
    for (const char* pszEntry : {"Recipients", "Recipients;t;90;180", "Recipients;t;000000000009;0;0;0;0;xx",
                                 "Recipients;t;90;180;0;30;            5;xx"}) {
        SCOPED_TRACE(pszEntry);
        Configure({pszEntry});
        RunMailboxCleanup();
        auto events = RunEvents();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2], Error("Sorvane Agent could not open container Org/Site/Recipients."));
        EXPECT_EQ(events.back(), Information(Summary(0, 0, "0.00 Kb", 0, "0.00 Kb")));
    }
    EXPECT_TRUE(ToolJson({"mail", "list"}).empty());
}

// A negative age is an age no item reaches: the entry moves nothing of that folder kind,
// and the entries after it are read as usual.
TEST_F(MailboxRun, ANegativeAgeIsNeverOld)
{
    Configure({"Recipients;Y;-5;-1;-100;-30;0;xxBob Baker", "Recipients;Y;90;180;100;30;0;xxBob Baker"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents(), (std::vector<AgentEvent>{
                               Information("Sorvane Agent started processing mailboxes at the scheduled time of " +
                                           szNow + "."),
                               Information(Summary(4, 5, "6.74 Kb", 1, "0.68 Kb"))}));
    EXPECT_EQ(ToolJson({"mail", "list"}).size(), 1u);
}

// The summary counts an item only once it has really been moved or deleted: a move or a
// deletion that fails leaves its items out, and so does the report's deleted line.
TEST_F(MailboxRun, TheSummaryCountsOnlyWhatReallyMoved)
{
    // Gina's Inbox holds an old item, and a chain of folders below it down to the 52nd
    // level below the top, where another old item lies.
    nlohmann::json deepest = Folder("L52", {Item("Deep", 400, 2048)});
    for (int iLevel = 51; iLevel >= 2; iLevel--)
        deepest = Folder(("L" + std::to_string(iLevel)).c_str(), nlohmann::json::array(), {deepest});
    auto gina = [&](bool fWithDeletedItems) {
        nlohmann::json mailbox = {{"display_name", "Gina Grey"}, {"alias", "GinaG"}, {"type", "mailuser"},
                                  {"server", "SRV1"}, {"folders", {Folder("Inbox", {Item("Shallow", 300, 1024)}, {deepest})}}};
        if (!fWithDeletedItems) mailbox["store"] = {{"without", {"Deleted Items"}}};
        return mailbox;
    };
    std::vector<std::string> mirror = {"System Cleanup"};
    for (int iLevel = 3; iLevel <= 52; iLevel++) mirror.push_back("L" + std::to_string(iLevel));

    struct Case {
        const char* what;
        bool fGina;  // the run is over Gina's container instead of Alice's
        bool fWithDeletedItems;
        const char* pszEntry;
        const char* pszFault;
        std::string summary;
    } cases[] = {
        // Alice's Inbox is moved first: it stays, with its subfolders, and only Sent Items
        // and Calendar count.
        {"a move that fails", false, true, "Recipients;Y;90;180;100;30;0;xxBob Baker", "IMAPIFolder::CopyMessages",
         Summary(2, 2, "0.88 Kb", 1, "0.68 Kb")},
        {"a deletion that fails", false, true, "Recipients;Y;90;180;100;30;0;xxBob Baker", "IMAPIFolder::DeleteMessages",
         Summary(2, 5, "6.74 Kb", 0, "0.00 Kb")},
        // What moved before the report failed has moved, and counts.
        {"a report that cannot be sent", false, true, "Recipients;Y;90;180;100;30;0;xxBob Baker",
         "IMessage::SubmitMessage", Summary(0, 5, "6.74 Kb", 1, "0.68 Kb")},
        // The Inbox's move fails, which ends that walk, and the purge cannot open Deleted
        // Items, which ends the run: nothing moved.
        {"a store without Deleted Items", true, false, "Recipients/Sales;t;90;180;100;30;0;xx", nullptr,
         Summary(0, 0, "0.00 Kb", 0, "0.00 Kb")},
        // The folder 52 levels down is mirrored by its nearest 50 levels, and its item moves.
        {"a folder deeper than the mirror", true, true, "Recipients/Sales;Y;90;180;100;30;0;xx", nullptr,
         Summary(1, 2, "3.00 Kb", 0, "0.00 Kb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto organisation = RunOrganisation();
        organisation["containers"][0]["containers"] = {{{"name", "Sales"}, {"recipients", {gina(c.fWithDeletedItems)}}}};
        LoadOrganisation(organisation);
        Configure({c.pszEntry});
        if (c.pszFault != nullptr) simhost::faults::inject(c.pszFault);
        RunMailboxCleanup();
        simhost::faults::clear();
        EXPECT_EQ(RunEvents().back(), Information(c.summary));
    }
    // The last run moved both of Gina's items.
    EXPECT_EQ(Subjects({"Inbox"}, "Gina Grey"), (Names{"Sorvane Report"}));
    EXPECT_EQ(Subjects(mirror, "Gina Grey"), Names{"Deep"});
    EXPECT_EQ(Subjects({"System Cleanup", "Inbox"}, "Gina Grey"), Names{"Shallow"});
}

// An item its owner deletes after the walk collected it and before the move is not
// moved, and neither the summary nor the report counts it: the move reports a partial
// completion and only what arrived in the target counts, in both modes.
TEST_F(MailboxRun, AnItemTakenAwayBeforeTheMoveIsNotCounted)
{
    struct Case {
        const char* pszEntry;
        std::string summary;
        std::vector<std::string> path;  // where the Inbox's items go
        const char* pszTarget;
    } cases[] = {
        {"Recipients;Y;90;180;100;30;0;xxBob Baker", Summary(2, 6, "6.75 Kb", 1, "0.68 Kb"), {"SYSTEM CLEANUP", "Inbox"},
         "System Cleanup"},
        // Items moved to Deleted Items are purged in the same run: the one taken away is
        // not among them either.
        {"Recipients;t;90;180;100;30;0;xxBob Baker", Summary(2, 6, "6.75 Kb", 7, "7.43 Kb"), {}, "Deleted Items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszEntry);
        // Alice's Inbox holds three old items: Bulk 0, Bulk 1 and Old inbox.
        LoadOrganisation(RunOrganisation(2));
        Configure({c.pszEntry});
        simhost::faults::before_call("IMAPIFolder::CopyMessages", [] {
            auto database = simhost::machine::Database::open_machine();
            database.run("DELETE FROM mail_messages WHERE id IN (SELECT message_id FROM mail_message_properties "
                         "WHERE tag = ? AND value = 'Bulk 0')",
                         int64_t{PR_SUBJECT});
        });
        RunMailboxCleanup();
        simhost::faults::clear();

        EXPECT_EQ(RunEvents().back(), Information(c.summary));
        if (!c.path.empty()) {
            EXPECT_EQ(Subjects(c.path), (Names{"Bulk 1", "Old inbox"}));
        }
        auto mails = ToolJson({"mail", "list"});
        ASSERT_FALSE(mails.empty());
        std::string body = mails.back()["body"];
        EXPECT_NE(body.find(szIntro + "2 items were moved from the Inbox folder to the " + c.pszTarget + " folder.\n"),
                  std::string::npos)
            << body;
    }
}

// Runs `action` when the call named `call` begins for the nth time from now.
void AtCall(const std::string& call, int n, std::function<void()> action)
{
    if (n <= 1) {
        simhost::faults::before_call(call, std::move(action));
        return;
    }
    simhost::faults::before_call(call, [=] { AtCall(call, n - 1, action); });
}

// Runs SQL on the machine, as another program would, with the subject of an item as its
// one parameter.
void OnItem(const char* pszSql, const char* pszSubject)
{
    auto database = simhost::machine::Database::open_machine();
    database.run(std::string(pszSql) + " WHERE id IN (SELECT message_id FROM mail_message_properties WHERE tag = " +
                     std::to_string(PR_SUBJECT) + " AND value = ?)",
                 std::string(pszSubject));
}

// After a partial completion a run counts the items its own call moved or deleted, known
// by the identity the store keeps across a move, and nothing else: not items of the same
// delivery time and size already in the target, not an item another agent moved first,
// not an item its owner deleted after the purge read it.
TEST_F(MailboxRun, AfterAPartialCompletionOnlyWhatThisRunDidCounts)
{
    const char szToMirror[] =
        "UPDATE mail_messages SET number = (SELECT MAX(number) + 1 FROM mail_messages), folder_id = (SELECT f.id FROM "
        "mail_folders f JOIN mail_folders p ON p.id = f.parent_id WHERE p.name = 'SYSTEM CLEANUP' AND f.name = 'Inbox')";
    const char szDelete[] = "DELETE FROM mail_messages";
    auto trash = nlohmann::json::array();
    // Sixty old items, oldest first, over two batches, and young ones after them.
    for (int i = 0; i < 60; i++) trash.push_back(Item(("Trash " + std::to_string(i)).c_str(), 105 - i, 1024));
    for (int i = 0; i < 3; i++) trash.push_back(Item("Young trash", 2, 4096));
    nlohmann::json hana = {{"display_name", "Hana Hill"}, {"alias", "HanaH"}, {"type", "mailuser"},
                           {"server", "SRV1"}, {"folders", {Folder("Deleted Items", trash)}}};
    struct Case {
        const char* what;
        const char* pszEntry;
        const char* pszCall;  // when the other program acts: the nth call of that name
        int n;
        const char* pszSql;
        const char* pszItem;
        std::string summary;
        const char* pszMoved;  // Alice's report line for her Inbox
    } cases[] = {
        {"an item its owner deleted, and items of its time and size in the target",
         "Recipients;Y;90;180;100;30;0;xxBob Baker", "IMAPIFolder::CopyMessages", 1, szDelete, "Bulk 0",
         Summary(2, 6, "6.75 Kb", 1, "0.68 Kb"), "2 items were moved from the Inbox folder"},
        {"an item another agent moved first", "Recipients;Y;90;180;100;30;0;xxBob Baker", "IMAPIFolder::CreateFolder", 1,
         szToMirror, "Bulk 0", Summary(2, 6, "6.75 Kb", 1, "0.68 Kb"), "2 items were moved from the Inbox folder"},
        // Hana's folders are read top, Inbox, Outbox, Sent Items, then her Deleted Items in
        // two batches: her first trash item goes before the second batch.
        {"an item its owner deleted during the purge", "Recipients/Sales;Y;90;180;100;30;0;xx",
         "IMAPITable::QueryRows", 6, szDelete, "Trash 0", Summary(1, 0, "0.00 Kb", 59, "59.00 Kb"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Alice's Inbox holds three old items, Bulk 0, Bulk 1 and Old inbox, and her
        // mirror of it three more of Bulk 0's delivery time and size.
        auto organisation = RunOrganisation(2);
        auto& folders = organisation["containers"][0]["recipients"][0]["folders"];
        for (auto& folder : folders) {
            if (folder["name"] == "SYSTEM CLEANUP")
                folder["folders"] = {Folder("Inbox", {Item("Earlier", 500, 10), Item("Earlier", 500, 10),
                                                      Item("Earlier", 500, 10)})};
        }
        organisation["containers"][0]["containers"] = {{{"name", "Sales"}, {"recipients", {hana}}}};
        LoadOrganisation(organisation);
        Configure({c.pszEntry});
        AtCall(c.pszCall, c.n, [&] { OnItem(c.pszSql, c.pszItem); });
        RunMailboxCleanup();
        simhost::faults::clear();

        EXPECT_EQ(RunEvents().back(), Information(c.summary));
        if (c.pszMoved == nullptr) continue;
        auto mails = ToolJson({"mail", "list"});
        ASSERT_FALSE(mails.empty());
        std::string body = mails.back()["body"];
        EXPECT_NE(body.find(szIntro + c.pszMoved + " to the System Cleanup folder.\n"), std::string::npos) << body;
    }
}

TEST_F(MailboxRun, AMailboxThatCannotBeOpenedEndsTheRun)
{
    // Bob's mailbox is on SRV2, not on the configured server; Frank comes after him.
    Configure({"Recipients;Y;90;180;100;30;0;xx"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(1, 5, "6.74 Kb", 1, "0.68 Kb")));
}

TEST_F(MailboxRun, WithoutConfigurationTheRunReportsAnInternalError)
{
    RunMailboxCleanup();
    auto events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], Error("Sorvane Agent internal error."));
    EXPECT_EQ(events[2], Information(Summary(0, 0, "0.00 Kb", 0, "0.00 Kb")));
}

TEST_F(MailboxRun, AFaultInASubfolderEndsOnlyThatSubfolder)
{
    Configure({"Recipients;Y;90;180;100;30;0;xxBob Baker"});
    // Contents tables are read top, Inbox, the target of the Inbox's move, then Projects:
    // Projects fails, and with it 2019.
    simhost::faults::inject("IMAPIFolder::GetContentsTable", {}, 3);
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(2, 3, "1.86 Kb", 1, "0.68 Kb")));
    EXPECT_EQ(Subjects({"Inbox", "Projects"}), (Names{"Old project"}));
    EXPECT_EQ(Subjects({"Inbox", "Projects", "2019"}), (Names{"Old contract"}));
    EXPECT_EQ(Subjects({"SYSTEM CLEANUP", "Calendar"}), (Names{"Old calendar"}));
}

TEST_F(MailboxRun, NestedContainerPathsAndSizesBeyondFourGigabytes)
{
    auto organisation = RunOrganisation();
    auto& recipients = organisation["containers"][0];
    nlohmann::json big = {{"display_name", "Gina Grey"}, {"alias", "GinaG"}, {"type", "mailuser"}, {"server", "SRV1"},
                          {"folders", {Folder("Inbox", {Item("Huge 1", 400, 2000000000), Item("Huge 2", 400, 2000000000),
                                                        Item("Huge 3", 400, 2000000000)}),
                                       Folder("Deleted Items", {Item("Million", 400, 1000000)})}}};
    recipients["containers"] = {{{"name", "Sales"}, {"containers", {{{"name", "West"}, {"recipients", {big}}}}}}};
    LoadOrganisation(organisation);
    Configure({"Recipients/Sales/West;t;90;180;100;500;0;xx"});
    RunMailboxCleanup();
    // Six billion bytes moved: more than a 32-bit sum holds. The purge keeps what is
    // younger than its limit of 500 days, and deletes nothing.
    EXPECT_EQ(RunEvents().back(), Information(Summary(1, 3, "6000.00 Mb", 0, "0.00 Kb")));

    Configure({"Recipients/Sales/West;t;90;180;100;30;0;xx"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(1, 0, "0.00 Kb", 4, "6001.00 Mb")));
}

TEST_F(MailboxRun, AnItemWithoutADeliveryTimeStaysAndOneWithoutASizeAddsNothing)
{
    auto organisation = RunOrganisation();
    nlohmann::json gina = {{"display_name", "Gina Grey"}, {"alias", "GinaG"}, {"type", "mailuser"}, {"server", "SRV1"},
                           {"folders", {Folder("Inbox", {{{"subject", "Undated"}, {"size", 5000}},
                                                         {{"subject", "Unsized"}, {"delivered", DeliveredDaysAgo(400)}},
                                                         Item("Sized", 300, 1024)}),
                                        Folder("Deleted Items", nlohmann::json::array())}}};
    organisation["containers"][0]["containers"] = {{{"name", "Sales"}, {"recipients", {gina}}}};
    LoadOrganisation(organisation);
    Configure({"Recipients/Sales;Y;90;180;100;30;0;xx"});
    RunMailboxCleanup();
    EXPECT_EQ(RunEvents().back(), Information(Summary(1, 2, "1.00 Kb", 0, "0.00 Kb")));
    auto mails = ToolJson({"mail", "list"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["body"],
              szIntro + "2 items were moved from the Inbox folder to the System Cleanup folder.\n" + szClosing);
}

TEST(ContainerEntries, ExclusionListsCompareWholeTokensWithoutRegardToCase)
{
    EXPECT_FALSE(FIsNameExcluded(nullptr, "Front Desk"));
    EXPECT_FALSE(FIsNameExcluded("", "Front Desk"));
    EXPECT_FALSE(FIsNameExcluded(",", ""));
    EXPECT_TRUE(FIsNameExcluded("front desk,Help Desk", "Front Desk"));
    EXPECT_TRUE(FIsNameExcluded("front desk,Help Desk", "HELP DESK"));
    EXPECT_FALSE(FIsNameExcluded("Front Desk, Help Desk", "Help Desk"));
    EXPECT_TRUE(FIsNameExcluded("a,,b", ""));
    EXPECT_FALSE(FIsNameExcluded("Front Desk", "Front"));
    // A token is compared whole however long it is: a mailbox listed by its full name is
    // never cleaned, and one whose name only begins like it is.
    const std::string strLong = "Reception desk of the " + std::string(90, 'n') + " office";
    EXPECT_TRUE(FIsNameExcluded(("Front Desk," + strLong).c_str(), strLong.c_str()));
    EXPECT_FALSE(FIsNameExcluded(strLong.c_str(), strLong.substr(0, 99).c_str()));
}

}  // namespace
