// The row work of one cleanup run done with plain SQLite statements, the yardstick the
// benchmark holds the agent's run against.
#pragma once

#include <cstdint>
#include <filesystem>

// On the machine database file `database` (a copy made before the agent's run): for every
// mailbox "User N", moves the items of its Inbox, Sent Items and Projects delivered before
// `oldBefore` (a file time) into the folder of the same name below "System Cleanup", and
// deletes those of its Deleted Items; oldest first, each folder in one transaction, with
// the store's own statements, each prepared once. Writes the other rows of a run as well:
// the folders below "System Cleanup", each mailbox's report (saved in the agent's Outbox,
// delivered to the mailbox's Inbox, recorded as sent, taken out of the Outbox) in one
// transaction, and an event at the start and the end. Gives the items moved and deleted.
struct RawCleanupFigures {
    int64_t moved = 0;
    int64_t deleted = 0;
};
RawCleanupFigures run_raw_cleanup(const std::filesystem::path& database, int64_t oldBefore);
