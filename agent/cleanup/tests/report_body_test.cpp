// The report body, byte for byte: folder lines in walk order, the deleted line only when
// the purge deleted something, the destination by mode, and the longest line whole.
#include "report_body.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every expected body starts with this text. It ends in a blank line, so the first folder line
// follows it directly.
const std::string szIntro =
    "Sorvane Agent has performed an automated cleanup of folders in your mailbox. The following items have been "
    "moved because their age is beyond the system age limit.\n\n";
// It starts with a newline and has none at its end, so each expected body ends exactly where this
// text ends. After the last folder line or the deleted line, it leaves one blank line.
const std::string szClosing =
    "\nYou can retrieve moved items except for those that have been deleted. Old items that you want to keep should "
    "be kept in a personal folders file. Otherwise these items will be moved or deleted again the next time the "
    "system cleanup is performed.";

// A run record whose current mailbox has the given report lines, linked as the walk adds them.
struct Mailbox {
    // Value-initialized, so every field the constructor does not set is zero.
    CleanupStats stats{};
    // Owns the report lines. Their pPrev and pNext links, and the head and tail in stats, point
    // into this storage, so it must not grow or be reallocated once the constructor has linked it.
    std::vector<ReportLine> lines;

    Mailbox(ULONG ulMode, std::vector<std::pair<ULONG, std::string>> folders, ULONG cDeleted)
    {
        stats.ulMode = ulMode;
        stats.cDeletedMailbox = cDeleted;
        // Sized once before any address is taken, so the links stored below stay valid.
        lines.resize(folders.size());
        for (size_t i = 0; i < folders.size(); i++) {
            lines[i] = ReportLine{};
            lines[i].cItems = folders[i].first;
            // Copies at most cchReportName - 1 characters onto a zeroed record, so the last byte
            // stays the terminator even when the name fills the field.
            std::strncpy(lines[i].szFolder, folders[i].second.c_str(), cchReportName - 1);
            // Links each line to its neighbours in vector order. That is the walk order in which
            // the expected bodies list the folders.
            lines[i].pPrev = i > 0 ? &lines[i - 1] : nullptr;
            lines[i].pNext = i + 1 < folders.size() ? &lines[i + 1] : nullptr;
        }
        // An empty folder list gives a count of zero with a null head and a null tail.
        stats.cReportLines = static_cast<ULONG>(lines.size());
        stats.pReportHead = lines.empty() ? nullptr : &lines.front();
        stats.pReportTail = lines.empty() ? nullptr : &lines.back();
    }

    // Composes the body from stats, takes the returned buffer and releases it with free. The
    // composer's allocation must therefore be one that free can release.
    std::string Body()
    {
        LPSTR pszBody = nullptr;
        EXPECT_EQ(HrComposeReportBody(&stats, &pszBody), S_OK);
        // A null result becomes an empty string, so the comparison fails instead of building a
        // string from a null pointer.
        std::string body = pszBody == nullptr ? "" : pszBody;
        free(pszBody);
        return body;
    }
};

TEST(ReportBody, OneFolderAndSomeDeleted)
{
    // Mode 1 names the System Cleanup folder as the destination. The 5 deleted items add a blank
    // line and the deleted line before the closing text.
    Mailbox mailbox(1, {{12, "Inbox"}}, 5);
    EXPECT_EQ(mailbox.Body(), szIntro + "12 items were moved from the Inbox folder to the System Cleanup folder.\n"
                                        "\n5 items were deleted.\n" +
                                  szClosing);
}

TEST(ReportBody, SeveralFoldersInWalkOrderWithTheirDestination)
{
    Mailbox cleanupTree(1, {{12, "Inbox"}, {3, "Sent Items"}, {1, "2019"}}, 5);
    EXPECT_EQ(cleanupTree.Body(), szIntro +
                                      "12 items were moved from the Inbox folder to the System Cleanup folder.\n"
                                      "3 items were moved from the Sent Items folder to the System Cleanup folder.\n"
                                      "1 items were moved from the 2019 folder to the System Cleanup folder.\n"
                                      "\n5 items were deleted.\n" +
                                      szClosing);

    // Mode 0 names the Deleted Items folder instead. The folder lines are otherwise the same, in
    // the same order.
    Mailbox deletedItems(0, {{12, "Inbox"}, {3, "Sent Items"}}, 15);
    EXPECT_EQ(deletedItems.Body(), szIntro +
                                       "12 items were moved from the Inbox folder to the Deleted Items folder.\n"
                                       "3 items were moved from the Sent Items folder to the Deleted Items folder.\n"
                                       "\n15 items were deleted.\n" +
                                       szClosing);
}

TEST(ReportBody, NothingDeletedLeavesOutTheDeletedLine)
{
    // With a deleted count of zero, the last folder line runs straight into the closing text's
    // leading newline.
    Mailbox mailbox(0, {{2, "Calendar"}, {7, "Projects"}}, 0);
    EXPECT_EQ(mailbox.Body(), szIntro + "2 items were moved from the Calendar folder to the Deleted Items folder.\n"
                                        "7 items were moved from the Projects folder to the Deleted Items folder.\n" +
                                  szClosing);
}

TEST(ReportBody, TheLongestLineIsWhole)
{
    std::string name(59, 'F');
    // Both counts are the largest ULONG, which has ten digits. The second folder shows that the
    // text after the longest line comes through intact.
    Mailbox mailbox(1, {{4294967295u, name}, {1, "Inbox"}}, 4294967295u);
    std::string line = "4294967295 items were moved from the " + name + " folder to the System Cleanup folder.\n";
    // The line's length is 10 digits, plus 27 characters up to the name, plus the 59-character
    // name, plus 38 characters through the newline, which makes 134. The body must hold this line
    // whole.
    EXPECT_EQ(line.size(), 134u);
    EXPECT_EQ(mailbox.Body(), szIntro + line + "1 items were moved from the Inbox folder to the System Cleanup folder.\n" +
                                  "\n4294967295 items were deleted.\n" + szClosing);
}

}  // namespace
