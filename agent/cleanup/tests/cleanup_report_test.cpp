// The report on the organisation's stores: lines named after the folders, the mail that
// reaches the owner by entry ID, and an Outbox left empty whichever step fails.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "agent_org.h"
#include "cleanup_report.h"
#include "mapi_list_utils.h"
#include "report_body.h"
#include "simhost/faults.h"

namespace {

// Each test works on Alice's mailbox, opened through the agent session, with Inbox and Sent Items
// open for changes and owner holding Alice's resolved entry ID. stats starts zeroed and collects
// the report lines a test adds, and TearDown frees whatever lines the test left.
class CleanupReport : public cleanup_testing::AgentOrgTest {
protected:
    void SetUp() override
    {
        AgentOrgTest::SetUp();
        OpenAgentStoreAndOutbox();
        // The recipient DN given here is the address the renamed-owner test expects on the
        // delivered report.
        mailbox = std::make_unique<CMailboxStore>(g_lpAgentSession, g_lpAgentStore, cleanup_testing::szSrv1StoreDN,
                                                  "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
        // A fatal assertion in SetUp stops it, and gtest then skips the test body, so no test runs
        // on a half-opened mailbox.
        ASSERT_EQ(mailbox->HrOpenStore(MAPI_BEST_ACCESS), S_OK);
        inbox = std::make_unique<CInboxFolder>(mailbox.get());
        ASSERT_EQ(inbox->HrOpen(MAPI_MODIFY), S_OK);
        sent = std::make_unique<CSentItemsFolder>(mailbox.get());
        ASSERT_EQ(sent->HrOpen(MAPI_MODIFY), S_OK);
        // owner already holds an empty CMapiEntryId from its member initializer, so it can be
        // filled here.
        OwnerEntryId("Alice Archer", *owner);
    }
    void TearDown() override
    {
        // A test may already have freed the list itself, so a second FreeReportLines on the
        // emptied list has to be harmless. The folder wrappers are reset before mailbox because
        // they were built on mailbox.get().
        FreeReportLines(&stats);
        owner.reset();
        sent.reset();
        inbox.reset();
        mailbox.reset();
        AgentOrgTest::TearDown();
    }

    // The owner's address-book entry ID, as the container's contents table gives it.
    void OwnerEntryId(const char* pszName, CMapiEntryId& entryId)
    {
        // The address list carries only the display name; ResolveName fills in the entry's
        // properties, PR_ENTRYID among them.
        SPropValue name{};
        name.ulPropTag = PR_DISPLAY_NAME;
        name.Value.lpszA = const_cast<LPSTR>(pszName);
        LPADRLIST lpList = nullptr;
        ASSERT_EQ(HrMakeOneEntryAdrList(1, &name, &lpList), S_OK);
        ASSERT_EQ(g_lpAgentAddrBook->ResolveName(0, 0, nullptr, lpList), S_OK);
        // If several PR_ENTRYID values came back, the last one set wins; if none did, entryId
        // stays empty and the check below fails.
        for (ULONG i = 0; i < lpList->aEntries[0].cValues; i++)
            if (lpList->aEntries[0].rgPropVals[i].ulPropTag == PR_ENTRYID) {
                EXPECT_EQ(entryId.HrSetEntryIdFromProp(&lpList->aEntries[0].rgPropVals[i]), S_OK);
            }
        FreePadrlist(lpList);
        ASSERT_NE(entryId.lpEntryId, nullptr);
    }

    // Alice's mailbox after moves from Inbox (12) and Sent Items (3) and 5 deletions.
    void RecordMoves(ULONG ulMode)
    {
        // The mode picks the destination folder each report sentence names, System Cleanup or
        // Deleted Items, as the send tests show.
        stats.ulMode = ulMode;
        std::strcpy(stats.szDisplayName, "Alice Archer");
        ASSERT_EQ(HrAddReportLine(12, inbox.get(), &stats), S_OK);
        ASSERT_EQ(HrAddReportLine(3, sent.get(), &stats), S_OK);
        stats.ulMode = ulModeDelete;
        ASSERT_EQ(HrAddReportLine(5, inbox.get(), &stats), S_OK);  // deletions get no line
        // Restored so the report is written in the caller's mode, not the delete mode used for the
        // third call.
        stats.ulMode = ulMode;
        // The totals match the calls above: 20 items = 12 + 3 + 5, and the 5 deleted appear in the
        // body as the deletion sentence.
        stats.cDeletedMailbox = 5;
        stats.cItemsMailbox = 20;
    }

    ULONG OutboxCount()
    {
        LPMAPITABLE lpTable = nullptr;
        EXPECT_EQ(g_lpAgentOutbox->lpFolder->GetContentsTable(0, &lpTable), S_OK);
        // Starts at 99 so a GetRowCount that fails without writing cannot pass as an empty Outbox.
        ULONG cRows = 99;
        EXPECT_EQ(lpTable->GetRowCount(0, &cRows), S_OK);
        lpTable->Release();
        return cRows;
    }

    CleanupStats stats{};
    std::unique_ptr<CMapiEntryId> owner = std::make_unique<CMapiEntryId>();
    std::unique_ptr<CMailboxStore> mailbox;
    std::unique_ptr<CInboxFolder> inbox;
    std::unique_ptr<CSentItemsFolder> sent;
};

// The expected body is szIntro, then one sentence per report line, then a blank line with the
// deletion count, then szClosing.
const std::string szIntro =
    "Sorvane Agent has performed an automated cleanup of folders in your mailbox. The following items have been "
    "moved because their age is beyond the system age limit.\n\n";
const std::string szClosing =
    "\nYou can retrieve moved items except for those that have been deleted. Old items that you want to keep should "
    "be kept in a personal folders file. Otherwise these items will be moved or deleted again the next time the "
    "system cleanup is performed.";

TEST_F(CleanupReport, LinesAreAddedInWalkOrderWithTheFolderNames)
{
    RecordMoves(ulModeSystemCleanup);
    EXPECT_EQ(stats.cReportLines, 2u);
    ASSERT_NE(stats.pReportHead, nullptr);
    EXPECT_STREQ(stats.pReportHead->szFolder, "Inbox");
    EXPECT_EQ(stats.pReportHead->cItems, 12u);
    // The lines form a doubly linked list, head to tail in the order HrAddReportLine was called.
    EXPECT_EQ(stats.pReportHead->pPrev, nullptr);
    EXPECT_EQ(stats.pReportHead->pNext, stats.pReportTail);
    EXPECT_STREQ(stats.pReportTail->szFolder, "Sent Items");
    EXPECT_EQ(stats.pReportTail->pPrev, stats.pReportHead);
    EXPECT_EQ(stats.pReportTail->pNext, nullptr);

    FreeReportLines(&stats);
    EXPECT_EQ(stats.pReportHead, nullptr);
    EXPECT_EQ(stats.cReportLines, 0u);
}

TEST_F(CleanupReport, ALongFolderNameIsCutTo59Characters)
{
    std::string name(100, 'L');
    LPMAPIFOLDER lpLong = nullptr;
    ASSERT_EQ(inbox->lpFolder->CreateFolder(FOLDER_GENERIC, name.data(), nullptr, nullptr, 0, &lpLong), S_OK);
    // The wrapper is handed the already-open subfolder, so HrAddReportLine reads the 100-character
    // name from it.
    CEntryIdFolder folder(mailbox.get());
    folder.lpFolder = lpLong;
    ASSERT_EQ(HrAddReportLine(7, &folder, &stats), S_OK);
    EXPECT_EQ(std::string(stats.pReportHead->szFolder), name.substr(0, 59));
}

TEST_F(CleanupReport, AFailedNameReadIsReturnedAndAddsNoLine)
{
    // With GetProps failing, the Inbox name cannot be read; HrAddReportLine must return that
    // failure and leave stats with no line and a zero count.
    simhost::faults::inject("IMAPIFolder::GetProps");
    EXPECT_TRUE(FAILED(HrAddReportLine(4, inbox.get(), &stats)));
    EXPECT_EQ(stats.pReportHead, nullptr);
    EXPECT_EQ(stats.cReportLines, 0u);
}

TEST_F(CleanupReport, TheReportReachesTheOwnerAndLeavesNothingInTheAgentMailbox)
{
    RecordMoves(ulModeSystemCleanup);
    ASSERT_EQ(HrSendCleanupReport(owner.get(), &stats), S_OK);

    // Traced from RecordMoves: 12 from Inbox and 3 from Sent Items give one sentence each, and
    // cDeletedMailbox 5 gives the deletion sentence after a blank line.
    std::string body = szIntro + "12 items were moved from the Inbox folder to the System Cleanup folder.\n" +
                       "3 items were moved from the Sent Items folder to the System Cleanup folder.\n" +
                       "\n5 items were deleted.\n" + szClosing;
    auto mails = ToolJson({"mail", "list"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "Sorvane Report");
    EXPECT_EQ(mails[0]["body"], body);
    ASSERT_EQ(mails[0]["recipients"].size(), 1u);
    EXPECT_EQ(mails[0]["recipients"][0]["name"], "Alice Archer");
    EXPECT_EQ(mails[0]["recipients"][0]["delivered"], true);
    EXPECT_EQ(OutboxCount(), 0u);

    // The report must be found among the items of Alice's Inbox.
    auto tree = ToolJson({"mailbox", "show", "Alice Archer"});
    bool fFound = false;
    for (const auto& folder : tree["folders"])
        if (folder["name"] == "Inbox")
            for (const auto& item : folder["items"]) fFound = fFound || item["subject"] == "Sorvane Report";
    EXPECT_TRUE(fFound) << tree.dump(2);
    // Every folder of the Tarnwick mailbox must be empty, so no copy of the report stays there.
    auto agentTree = ToolJson({"mailbox", "show", "Tarnwick"});
    for (const auto& folder : agentTree["folders"]) EXPECT_TRUE(folder["items"].empty()) << folder["name"];
}

TEST_F(CleanupReport, TheOwnerIsReachedByEntryIdWhenTheNameNoLongerMatches)
{
    RecordMoves(ulModeDeletedItems);
    // The display name no longer matches Alice, so delivery can only succeed through owner's entry
    // ID; the address checked below is the DN Alice's mailbox was opened with.
    std::strcpy(stats.szDisplayName, "Alice (renamed)");
    ASSERT_EQ(HrSendCleanupReport(owner.get(), &stats), S_OK);
    auto mails = ToolJson({"mail", "list"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["recipients"][0]["delivered"], true);
    EXPECT_EQ(mails[0]["recipients"][0]["address"], "/o=Org/ou=Site/cn=Recipients/cn=AliceA");
    // ulModeDeletedItems makes each moved-items sentence name the Deleted Items folder.
    EXPECT_NE(mails[0]["body"].get<std::string>().find("to the Deleted Items folder.\n"), std::string::npos);
}

TEST_F(CleanupReport, NoReportWithoutMoves)
{
    stats.cItemsMailbox = 5;  // deletions only: no line
    stats.cDeletedMailbox = 5;
    EXPECT_EQ(HrSendCleanupReport(owner.get(), &stats), S_OK);
    // Now there are two lines but cItemsMailbox is 0, and still no report goes out; with the first
    // call this shows both lines and a non-zero item count are needed.
    RecordMoves(ulModeSystemCleanup);
    stats.cItemsMailbox = 0;
    EXPECT_EQ(HrSendCleanupReport(owner.get(), &stats), S_OK);
    EXPECT_TRUE(ToolJson({"mail", "list"}).empty());
}

TEST_F(CleanupReport, AFailureAtEachSendingStepLeavesTheOutboxEmpty)
{
    RecordMoves(ulModeSystemCleanup);
    // Each sending step fails in turn, and the injected MAPI_E_CALL_FAILED must come back
    // unchanged from HrSendCleanupReport.
    const char* rgpszSteps[] = {"IMAPIFolder::CreateMessage", "IMessage::SetProps",     "IAddrBook::ResolveName",
                                "IMessage::ModifyRecipients", "IMessage::SaveChanges", "IMessage::SubmitMessage"};
    for (const char* pszStep : rgpszSteps) {
        SCOPED_TRACE(pszStep);
        simhost::faults::inject(pszStep);
        EXPECT_EQ(HrSendCleanupReport(owner.get(), &stats), MAPI_E_CALL_FAILED);
        // Cleared before OutboxCount so its own table calls are not failed; any message created
        // before the failing step must be gone by now.
        simhost::faults::clear();
        EXPECT_EQ(OutboxCount(), 0u);
    }
    // The list for the recipient cannot be made.
    simhost::faults::inject("MAPIAllocateBuffer", {}, 1);
    // Only FAILED is checked, since the code is whatever the allocation failure gives.
    EXPECT_TRUE(FAILED(HrSendCleanupReport(owner.get(), &stats)));
    simhost::faults::clear();
    EXPECT_EQ(OutboxCount(), 0u);
    EXPECT_TRUE(ToolJson({"mail", "list"}).empty());
}

}  // namespace
